/*
 * Compares two names case-insensitively by lower-casing each character after both texts have been
 * made valid UTF-8.
 */
#include "platform/names/names_equal.h"

#include <glib.h>

#include <memory>

#include "lib/script/gchar_ptr.h"

namespace duvo3 {

bool NamesEqualIgnoringCase(const std::string& a, const std::string& b) {
  GCharPtr left(g_utf8_make_valid(a.data(), static_cast<gssize>(a.size())));
  GCharPtr right(g_utf8_make_valid(b.data(), static_cast<gssize>(b.size())));
  const char* p = left.get();
  const char* q = right.get();
  while (*p != '\0' && *q != '\0') {
    if (g_unichar_tolower(g_utf8_get_char(p)) != g_unichar_tolower(g_utf8_get_char(q))) {
      return false;
    }
    p = g_utf8_next_char(p);
    q = g_utf8_next_char(q);
  }
  // The names match only when both walks end together, so a name that is a prefix of the other
  // compares unequal.
  return *p == '\0' && *q == '\0';
}

}  // namespace duvo3
