// Helpers every API handler uses.

#include <gtest/gtest.h>

#include <cstdint>

#include "server/api_outils.h"

namespace velmor::test {
namespace {

// Each case pairs milliseconds since the epoch with the expected text: -5 must still give the
// epoch itself rather than the last millisecond before it, and two leap days plus the last
// millisecond of the largest four-digit year are checked.
TEST(Horodatage, IsUtcWithMillisecondsAndAFinalZ) {
  struct Cas {
    std::int64_t ms;
    const char* texte;
  } cas[] = {{0, "1970-01-01T00:00:00.000Z"},
             {-5, "1970-01-01T00:00:00.000Z"},
             {951782400000, "2000-02-29T00:00:00.000Z"},
             {1709251199999, "2024-02-29T23:59:59.999Z"},
             {1735689599001, "2024-12-31T23:59:59.001Z"},
             {253402300799999, "9999-12-31T23:59:59.999Z"}};
  for (const Cas& c : cas) EXPECT_EQ(horodatage_iso(c.ms), c.texte) << c.ms;
}

}  // namespace
}  // namespace velmor::test
