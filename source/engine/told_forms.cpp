#include "engine/told_forms.h"

#include <utility>

namespace duvo3 {

namespace {

std::size_t BytesOf(const PostedFormFields& form) {
  std::size_t bytes = form.action.size() + form.enctype.size();
  for (const FormField& field : form.fields) {
    bytes += kToldFieldBytes + field.name.size() + field.value.size() + field.type.size();
  }
  return bytes;
}

}  // namespace

void ToldForms::Put(PostedFormFields form) {
  for (auto it = forms_.begin(); it != forms_.end(); ++it) {
    if (it->form.action == form.action) {
      kept_ -= it->bytes;
      forms_.erase(it);
      break;
    }
  }
  std::size_t bytes = BytesOf(form);
  if (bytes > bytes_) {
    // Its records go, not only its texts: a vector keeps its room when cleared.
    form.fields = std::vector<FormField>();
    form.overBound = true;
    bytes = BytesOf(form);
  }
  // (An action URL longer than the bound is not kept at all: its POST finds no form.)
  if (count_ == 0 || bytes > bytes_) return;
  while (!forms_.empty() && (forms_.size() >= count_ || kept_ + bytes > bytes_)) {
    kept_ -= forms_.front().bytes;
    forms_.pop_front();
  }
  kept_ += bytes;
  forms_.push_back({std::move(form), bytes});
}

const PostedFormFields* ToldForms::Find(const std::string& action) const {
  for (const Told& told : forms_) {
    if (told.form.action == action) return &told.form;
  }
  return nullptr;
}

}  // namespace duvo3
