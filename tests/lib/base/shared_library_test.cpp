// Libraries opened on first use: every slot filled from the library, or none at all.
#include "lib/base/shared_library.h"

#include <gtest/gtest.h>

#include <cmath>

namespace duvo3 {
namespace {

// Two functions of the C maths library, which every test program has loaded already.
struct Maths {
  double (*cos)(double) = nullptr;
  double (*sqrt)(double) = nullptr;
};

TEST(SharedLibraryTest, FillsEverySlotOrNone) {
  struct Case {
    const char* library;
    const char* second;  // the name looked up for `sqrt`
    bool opened;
  };
  const Case cases[] = {
      {"libm.so.6", "sqrt", true},
      // One name missing leaves the slots of the names found empty too.
      {"libm.so.6", "duvo3_no_such_function", false},
      {"libduvo3-no-such-library.so.1", "sqrt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.library) + " " + c.second);
    Maths maths;
    EXPECT_EQ(OpenLibraryFunctions(c.library, {{"cos", FunctionSlot(maths.cos)},
                                               {c.second, FunctionSlot(maths.sqrt)}}),
              c.opened);
    if (c.opened) {
      ASSERT_NE(maths.cos, nullptr);
      ASSERT_NE(maths.sqrt, nullptr);
      EXPECT_EQ(maths.cos(0.0), 1.0);
      EXPECT_EQ(maths.sqrt(16.0), 4.0);
    } else {
      EXPECT_EQ(maths.cos, nullptr);
      EXPECT_EQ(maths.sqrt, nullptr);
    }
  }
}

}  // namespace
}  // namespace duvo3
