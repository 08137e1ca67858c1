/*
 * Runs shared tables of file layouts and written values through the whole reading path, from raw
 * bytes to integer, and checks separately where Find puts each value.
 */
#include "common/ini_file.h"

#include <gtest/gtest.h>

#include "testing/profile_cases.h"

namespace fennow {
namespace {

std::int32_t ReadInt(const std::string& bytes, std::string_view section, std::string_view key) {
  const std::string text = ProfileText(bytes);
  const ProfileQuery query({std::string(section)}, {std::string(key)});
  return ProfileInt(query.Find(text)[0]);
}

TEST(ProfileReader, FindsKeysAsTheProfileFunctionsDo) {
  for (const test::cases::LayoutCase& c : test::cases::LayoutCases()) {
    for (const test::cases::Query& q : c.queries) {
      EXPECT_EQ(ReadInt(c.bytes, q.section, q.key), q.value)
          << c.name << ": [" << q.section << "] " << q.key;
    }
  }
}

TEST(ProfileReader, ConvertsValuesAsGetPrivateProfileIntDoes) {
  for (const test::cases::ValueCase& c : test::cases::ValueCases()) {
    EXPECT_EQ(ReadInt(test::cases::ValueFile(c), "S", "k"), c.value) << "k=" << c.written;
  }
}

TEST(ProfileReader, GivesEachAskedForValueItsOwnSlot) {
  const std::string text = "[B]\r\ny=4\r\n[A]\r\nx=1\r\ny= two words \r\nz\r\n[C]\r\nx=9\r\n";
  const ProfileQuery query({"A", "B"}, {"x", "y", "z"});
  const std::vector<std::string_view> values = query.Find(text);
  // Slots follow the order of the query, not of the file: B is section 1 and y is key 1, so y=4
  // lands in 1 * 3 + 1 = 4. The z without "=" stays empty, and x=9 is ignored because C was not
  // asked for.
  const std::vector<std::string_view> expected = {"1", "two words", "", "", "4", ""};
  EXPECT_EQ(values, expected);
}

}  // namespace
}  // namespace fennow
