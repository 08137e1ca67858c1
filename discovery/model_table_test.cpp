/*
 * Pins the codes and labels that product identifications get, the exactness of the match and the
 * sharing of counters. Where a single identification is checked, the counters start at zero, so
 * that other drives cannot shift its code; the counting cases keep one set for a whole list of
 * drives, since the order is what they test. The last test runs each row by itself, records which
 * rows can produce each code, and then accepts an overlap only within the listed groups.
 */
#include "discovery/model_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fennow {
namespace {

std::string Pad(std::string id) {
  id.resize(kProductSize, ' ');
  return id;
}

// The counters of one scan. Each call of Code that finds a match moves them, so a result depends
// on the calls before it; a new Scan starts from zero.
struct Scan {
  CodeCounters counters{};
  // The code the next drive of this identification gets, or 0 for no match.
  std::int32_t Code(const std::string& id) {
    const auto m = LookupModel(Pad(id), counters);
    // Zero is free to mean no match because the lowest base is 1.
    return m ? m->modelCode : 0;
  }
};

// Several cases are rows whose base does not follow from their position. Three codes per row would
// give row 76 the base 3 * 75 + 1 = 226, but it has 229 and row 77 has 226; likewise row 34 has 97
// instead of 100.
TEST(ModelTable, RowsGiveTheirBaseCodeAndLabel) {
  struct Case {
    const char* id;
    std::int32_t code;
    const wchar_t* label;
  } cases[] = {
      {"QOR-T407H7", 1, L"DVD"},       {"MTX-51N4R", 7, L"MTX"},
      {"PK-35N4KV", 37, L"BD"},        {"VMTX-39G4K-X", 55, L"VMTX"},
      {"VPK-33G4K-X", 67, L"VBD"},     {"MTX-57N4KV", 88, L"MTX"},
      {"PH-33N6V", 97, L"BD"},         {"VMT-39N4-X", 97, L"VMT"},
      {"PJ-71N4RV", 112, L"PJ"},       {"MTX-57N4KV   A", 154, L"MTX"},
      {"MTX-57N4KV   a", 157, L"MTX"}, {"MTX-57N7KV   h", 229, L"MTX"},
      {"MTX-57N4KV   h", 226, L"MTX"}, {"PJ-71N4KV   a", 261, L"BD"},
      {"PJ-75G4QV", 264, L"BD"},       {"MTX-57N2KV", 279, L"MTX"},
      {"MTX-57W4KV   d", 321, L"MTX"}, {"VMTX-39C4ZV", 339, L"VMTX"},
      {"MTX-57G7ZV", 342, L"MTX"},
  };
  for (const Case& c : cases) {
    // With all counts at zero the code is the base itself.
    CodeCounters counters{};
    const auto m = LookupModel(Pad(c.id), counters);
    // Ends the test on a miss, because the next lines read through m.
    ASSERT_TRUE(m) << c.id;
    EXPECT_EQ(m->modelCode, c.code) << c.id;
    EXPECT_EQ(m->listLabel, c.label) << c.id;
  }
}

TEST(ModelTable, LabelOfACodeIsThatOfTheRowWhoseDrivesGetIt) {
  // 3 and 90 are the last codes of rows 1 and 30. 99 lies in the range that rows 33 and 34 share,
  // where the earlier row's BD counts. 346 is above the highest code, 344.
  const std::pair<std::int32_t, const wchar_t*> cases[] = {
      {1, L"DVD"},  {3, L"DVD"}, {7, L"MTX"}, {88, L"MTX"},  {90, L"MTX"},
      {91, L"BD"},  {97, L"BD"}, {99, L"BD"}, {55, L"VMTX"}, {318, L"VMTX"},
      {261, L"BD"}, {0, L""},    {-1, L""},   {346, L""},    {999, L""},
  };
  for (const auto& [code, label] : cases) EXPECT_EQ(ModelLabel(code), label) << code;
  // Every drive a scan numbers gets the label its row has, but for the maker's pair on base 97.
  for (const char* id : {"MTX-57N4KV", "QOR-T407H2VE", "VMTX-39C5Z-X", "MTX-57W4KV   e"}) {
    // Zero counts for each identification let its row hand out all three codes, for example 148 to
    // 150 for row 51.
    CodeCounters counters{};
    for (int k = 0; k < kDrivesPerCounter; ++k) {
      const auto m = LookupModel(Pad(id), counters);
      ASSERT_TRUE(m) << id;
      EXPECT_EQ(ModelLabel(m->modelCode), m->listLabel) << id << " " << m->modelCode;
    }
  }
}

TEST(ModelTable, ComparesAllSixteenCharactersExactly) {
  // These are padded before the lookup, so they fail on their content and not on their length. The
  // revision letter belongs in the 14th place; one blank fewer or more moves it to the 13th or
  // 15th.
  const char* misses[] = {
      "mtx-57N4KV",       // case of one letter
      "MTX-57N4KV  a",    // two blanks before the revision letter
      "MTX-57N4KV    a",  // four blanks
      " MTX-57N4KV",      // leading blank
      "MTX-57N4K",        // the row is "MTX-51N4K" / "MTX-53N4K", not this
      "X",                // what a failed INQUIRY leaves
      "",
  };
  for (const char* id : misses) {
    Scan s;
    EXPECT_EQ(s.Code(id), 0) << '"' << id << '"';
  }
  // One set serves the three lookups below, so that the loop at the end sees a count moved by any
  // of them.
  CodeCounters counters{};
  EXPECT_FALSE(LookupModel("MTX-57N4KV", counters)) << "unpadded text is not a 16-character id";
  EXPECT_FALSE(LookupModel(Pad("MTX-57N4KV") + " ", counters));
  // The explicit length keeps the zero byte and the five blanks after it. The text therefore has
  // the right 16 characters, and is turned down only because a zero byte is not a blank.
  EXPECT_FALSE(LookupModel(std::string("MTX-57N4KV\0     ", 16), counters));
  for (std::int32_t c : counters) EXPECT_EQ(c, 0) << "a miss moved a counter";
}

// The expected codes are base plus the count at that moment. In the case of rows 57 and 58 the
// drives use the counters of rows 52, 52, 53 and 53, so the counts are 0, 1, 0, 1 and the codes
// 154, 169 + 1, 172 and 157 + 1.
TEST(ModelTable, CountersNumberDrivesWithinOneScan) {
  struct Case {
    const char* what;
    std::vector<std::string> drives;  // in letter order
    // One for each drive, in the same order, with 0 for a drive that gets no match.
    std::vector<std::int32_t> codes;
  } cases[] = {
      {"three of one row", {"MTX-57N4KV", "MTX-57N4KV", "MTX-57N4KV"}, {88, 89, 90}},
      {"different rows, own counters", {"MTX-57N4KV", "MTX-57N4KV   a"}, {88, 157}},
      {"shared counter and base", {"MTX-57N8KV", "MTX-57N8RV"}, {142, 143}},
      {"shared counter, own bases", {"VMTX-39G6K-X", "VMTX-39H4K-X"}, {55, 164}},
      {"second row of a shared counter alone", {"VMTX-39H4K-X"}, {163}},
      {"row 50 then row 56", {"QOR-T407H2V", "QOR-T407H5V"}, {148, 167}},
      {"row 56 alone", {"QOR-T407H5V"}, {166}},
      {"rows 33 and 34 share a base only", {"PH-33N6V", "VMT-39N4-X"}, {97, 97}},
      {"rows 19 and 49 share a base only", {"VMTX-39G4K-X", "VMTX-39G6K-X"}, {55, 55}},
      {"rows 66 and 67 share a base only", {"MTX-57N8KV   a", "MTX-57N8KV   b"}, {196, 196}},
      {"three rows on one counter",
       {"VMTX-39C2Z-X", "VMTX-39C5Z-X", "VMTX-39C3Z-X"},
       {318, 319, 320}},
      {"five rows on one counter",
       {"MTX-57W6ZV", "MTX-57W4KV   e", "MTX-57N4KV   m", "MTX-57W4ZV   a", "MTX-57W4ZV   b"},
       {333, 334, 335, 0, 0}},
      {"rows 57 and 58 use the counters of 52 and 53",
       {"MTX-57N4KV   A", "MTX-57G4KV   a", "MTX-57N4KV   d", "MTX-57N4KV   a"},
       {154, 170, 172, 158}},
      {"highest code", {"MTX-57G7ZV", "MTX-57G7ZV", "MTX-57G7ZV"}, {342, 343, 344}},
      {"a fourth drive of one model gets no code",
       {"QOR-T407H7", "QOR-T407H7", "QOR-T407H7", "QOR-T407H7"},
       {1, 2, 3, 0}},
  };
  for (const Case& c : cases) {
    // Made anew for each case and kept for all its drives, so counts build up within a case but
    // not from one case to the next.
    Scan s;
    std::vector<std::int32_t> got;
    for (const std::string& id : c.drives) got.push_back(s.Code(id));
    EXPECT_EQ(got, c.codes) << c.what;
  }
}

// Every code the table hands out belongs to one row only, however many drives are attached, so no
// drive can ever be filed under another model's totals.
TEST(ModelTable, NoTwoRowsCanShareACodeExceptTheMakersPairs) {
  // In table order, because the position here becomes the row number that the groups below refer
  // to.
  const char* ids[] = {
      "QOR-T407H7",      "QOR-T407H7V",    "MTX-51N4R",       "MTX-51N4RV",     "QOR-T407H8",
      "QOR-T407H8V",     "MTX-51N4K",      "MTX-51N4KV",      "MTX-53N4R",      "MTX-53N4RV",
      "MTX-53N4K",       "MTX-53N4KV",     "PK-35N4KV",       "PK-35N4RV",      "QOR-T407H9",
      "QOR-T407H9V",     "MTX-53N6K",      "MTX-53N6R",       "VMTX-39G4K-X",   "MTX-53N6KV",
      "VMTX-39Y4J-X",    "ZUY-MTX39Y4J-X", "VPK-33G4K-X",     "ZUY-PK33G4K-X",  "VPK-31Y4J-X",
      "ZUY-PK31Y4J-X",   "QOR-T407H1",     "QOR-T407H1V",     "MTX-57N4RV",     "MTX-57N4KV",
      "PK-39N4KV",       "MTX-53G4K",      "PH-33N6V",        "VMT-39N4-X",     "VPK-35G4K-X",
      "PK-39N4RV",       "MTX-57G4KV",     "PJ-71N4RV",       "PJ-71N4RV-X",    "PJ-71N4KV",
      "PJ-71N4KV-X",     "MTX-57N7RV",     "MTX-57N7KV",      "MTX-53N7K",      "MTX-53N7R",
      "PK-71N4KV",       "PK-71N4RV",      "MTX-57N8KV",      "VMTX-39G6K-X",   "QOR-T407H2V",
      "QOR-T407H2VE",    "MTX-57N4KV   A", "MTX-57N4KV   a",  "MTX-57N8RV",     "VMTX-39H4K-X",
      "QOR-T407H5V",     "MTX-57G4KV   a", "MTX-57N4KV   d",  "MTX-57N7KV   d", "MTX-57N4KV   c",
      "MTX-57N4KV   e",  "MTX-57N4KV   f", "MTX-57N7KV   c",  "MTX-57N7KV   e", "MTX-57N7KV   f",
      "MTX-57N8KV   a",  "MTX-57N8KV   b", "MTX-57N9KV",      "VMTX-39G7K-X",   "PJ-73G4FV",
      "PJ-73G4QV",       "VMTX-39C8K-X",   "QOR-T407H5V   b", "MTX-57G7KV",     "MTX-57W4KV",
      "MTX-57N7KV   h",  "MTX-57N4KV   h", "QOR-T407H5V   c", "QOR-T407HNV",    "PJ-75G4FV",
      "PJ-75G6FV",       "PK-71G4KV",      "PK-71N4KV   a",   "MTX-57W4KV   a", "MTX-57W6KV",
      "MTX-57N4KV   j",  "MTX-57G7KV   e", "PJ-71N4KV   a",   "PJ-71G4KV",      "PJ-75G4QV",
      "QOR-T407HNV   a", "MTX-57N2KV",     "PK-71N4KV   b",   "PK-71G6FV",      "MTX-57N7KV   g",
      "MTX-57N4KV   g",  "MTX-57W4KV   b", "MTX-57N7KV   j",  "MTX-57N3KV",     "MTX-57W4KV   c",
      "MTX-57W7KV",      "MTX-57N4KV   k", "MTX-57G7KV   f",  "MTX-57G8ZV",     "MTX-57W4ZV",
      "MTX-57N4KV   l",  "VMTX-39C2Z-X",   "VMTX-39C3Z-X",    "VMTX-39C5Z-X",   "MTX-57W6ZV",
      "MTX-57W4KV   e",  "MTX-57N4KV   m", "MTX-57W4ZV   a",  "MTX-57W4ZV   b", "MTX-57W4KV   d",
      "VMTX-39C4ZV",     "MTX-57G7ZV",
  };
  // The loop below indexes ids up to kModelRows, so a list of another length has to end the test
  // first.
  ASSERT_EQ(std::size(ids), kModelRows);
  std::vector<std::vector<int>> owners(400);  // code -> rows that can produce it
  for (std::size_t row = 0; row < kModelRows; ++row) {
    // Five drives go two past the limit, so refusals are covered too. Running each row alone is
    // enough: a shared counter changes which of its three codes a row gives, never the range from
    // base to base + 2.
    for (int drives = 1; drives <= 5; ++drives) {
      CodeCounters counters{};
      for (int k = 0; k < drives; ++k) {
        const auto m = LookupModel(Pad(ids[row]), counters);
        if (!m) continue;
        ASSERT_GE(m->modelCode, 1);
        // The last row has the highest base, 342, and its third drive gets 344. The two bounds
        // also keep the index into owners valid.
        ASSERT_LE(m->modelCode, 344);
        auto& o = owners[m->modelCode];
        // The same code comes up again for each larger number of drives. A row entered twice would
        // make the list longer than one and look like a clash.
        if (std::find(o.begin(), o.end(), row + 1) == o.end())
          o.push_back(static_cast<int>(row + 1));
      }
    }
  }
  // Same model, same counter and base: one model under several identifications.
  const std::vector<std::vector<int>> oneModel = {
      {48, 54}, {50, 51}, {80, 81}, {107, 108, 109}, {110, 111, 112, 113, 114}};
  // The maker's pairs that share a base on counters of their own.
  const std::vector<std::vector<int>> sharedBase = {{19, 49}, {33, 34}, {66, 67}};
  for (int code = 1; code < 400; ++code) {
    const auto& o = owners[code];
    if (o.size() <= 1) continue;
    bool allowed = false;
    // Part of a group is accepted as well. std::includes needs both lists sorted, which holds for
    // o because the rows are visited in ascending order.
    for (const auto& group : oneModel)
      allowed |= std::includes(group.begin(), group.end(), o.begin(), o.end());
    // Here the owners must be exactly the pair: code 97 comes from rows 33 and 34 and equals the
    // second one.
    for (const auto& group : sharedBase) allowed |= o == group;
    EXPECT_TRUE(allowed) << "code " << code << " comes from " << o.size() << " rows, first "
                         << o[0];
  }
}

}  // namespace
}  // namespace fennow
