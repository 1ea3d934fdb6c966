// The fields of the forms a view's pages posted last, kept for the POST navigations that take
// their bodies later (a navigation decided before the fields come, a redirect, a resubmission).
#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "engine/form_encoding.h"

namespace duvo3 {

// What a view keeps of its told forms: room for one form as large as the web extension tells
// (kFormFieldsBound characters are at most three times as many bytes in UTF-8) and then some.
inline constexpr std::size_t kToldFormsBytes = std::size_t{4} << 20;

// By action URL, the newest form of a URL replacing the one before; at most `count` forms and
// `bytes` bytes of their texts (action, names, values, file names and types) together, the form
// told longest ago forgotten first. A form that alone has more is kept as over the bound, so that
// its POST does not take an older form's body.
class ToldForms {
 public:
  ToldForms(std::size_t count, std::size_t bytes) : count_(count), bytes_(bytes) {}

  void Put(PostedFormFields form);
  // The form last told for `action`; null when none is kept.
  const PostedFormFields* Find(const std::string& action) const;
  // The bytes of the texts kept.
  std::size_t bytes() const { return kept_; }

 private:
  struct Told {
    PostedFormFields form;
    std::size_t bytes;
  };
  std::size_t count_;
  std::size_t bytes_;
  std::size_t kept_ = 0;
  std::deque<Told> forms_;
};

}  // namespace duvo3
