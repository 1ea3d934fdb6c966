// The fields of the forms a view's pages posted last, kept for the POST navigations that take
// their bodies later (a navigation decided before the fields come, a redirect, a resubmission).
#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "engine/form_encoding.h"
#include "lib/messaging/form_body_message.h"

namespace duvo3 {

// What a field costs a view besides its texts: its record, so that a form of many empty fields
// weighs what it holds.
inline constexpr std::size_t kToldFieldBytes = sizeof(FormField);

// What a view keeps of its told forms: room for one form as large as the web extension tells
// (kFormFieldsBound characters are at most three times as many bytes in UTF-8, and a field's
// record is less than three times its kFormFieldCost) and then some.
inline constexpr std::size_t kToldFormsBytes = std::size_t{4} << 20;
static_assert(kToldFieldBytes < 3 * kFormFieldCost && 3 * std::size_t{kFormFieldsBound} < kToldFormsBytes);

// By action URL, the newest form of a URL replacing the one before; at most `count` forms and
// `bytes` bytes of their texts (action, names, values, file names and types) and their fields'
// records together, the form told longest ago forgotten first. A form that alone has more is
// kept as over the bound, so that its POST does not take an older form's body.
class ToldForms {
 public:
  ToldForms(std::size_t count, std::size_t bytes) : count_(count), bytes_(bytes) {}

  void Put(PostedFormFields form);
  // The form last told for `action`; null when none is kept.
  const PostedFormFields* Find(const std::string& action) const;
  // The bytes of the texts and field records kept.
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
