/*
 * Turns the product text of a drive into a model code and a list label, and a model code back into
 * a label, by searching one constant table from the top. A lookup compares the text with the row
 * ids, finds the matching row's counter through an index built at compile time, and adds the count
 * so far to the row's base. The counts belong to the caller, who passes the same CodeCounters for
 * each drive of a scan, so the codes depend on the order of the lookups. The way back from code to
 * label needs no counts.
 */
#include "discovery/model_table.h"

namespace fennow {
namespace {

// Base and counter are independent: rows 19 and 49 share base 55 but count separately, while row
// 55 counts with row 49 and has base 163. A row's position is part of its data, because
// sharesCounterOf names rows by position; a row put in the middle would shift those targets.
struct ModelRow {
  std::string_view id;  // without the blanks that pad it to 16 characters
  // The code of the first drive on a fresh counter. Different bases lie at least three apart, so
  // the ranges of two rows are either the same or do not meet.
  std::int32_t baseCode;
  int sharesCounterOf;  // 0: a counter of its own; else the (1-based) row whose counter it uses
  std::wstring_view label;
};

// The codes are stored on disk as section names, so rows, bases and counters never change.
constexpr std::array<ModelRow, kModelRows> kRows{{
    {"QOR-T407H7", 1, 0, L"DVD"},          // 1
    {"QOR-T407H7V", 4, 0, L"DVD"},         // 2
    {"MTX-51N4R", 7, 0, L"MTX"},           // 3
    {"MTX-51N4RV", 10, 0, L"MTX"},         // 4
    {"QOR-T407H8", 13, 0, L"DVD"},         // 5
    {"QOR-T407H8V", 16, 0, L"DVD"},        // 6
    {"MTX-51N4K", 19, 0, L"MTX"},          // 7
    {"MTX-51N4KV", 22, 0, L"MTX"},         // 8
    {"MTX-53N4R", 25, 0, L"MTX"},          // 9
    {"MTX-53N4RV", 28, 0, L"MTX"},         // 10
    {"MTX-53N4K", 31, 0, L"MTX"},          // 11
    {"MTX-53N4KV", 34, 0, L"MTX"},         // 12
    {"PK-35N4KV", 37, 0, L"BD"},           // 13
    {"PK-35N4RV", 40, 0, L"BD"},           // 14
    {"QOR-T407H9", 43, 0, L"DVD"},         // 15
    {"QOR-T407H9V", 46, 0, L"DVD"},        // 16
    {"MTX-53N6K", 49, 0, L"MTX"},          // 17
    {"MTX-53N6R", 52, 0, L"MTX"},          // 18
    {"VMTX-39G4K-X", 55, 0, L"VMTX"},      // 19
    {"MTX-53N6KV", 58, 0, L"MTX"},         // 20
    {"VMTX-39Y4J-X", 61, 0, L"VMTX"},      // 21
    {"ZUY-MTX39Y4J-X", 64, 0, L"VMTX"},    // 22
    {"VPK-33G4K-X", 67, 0, L"VBD"},        // 23
    {"ZUY-PK33G4K-X", 70, 0, L"VBD"},      // 24
    {"VPK-31Y4J-X", 73, 0, L"VBD"},        // 25
    {"ZUY-PK31Y4J-X", 76, 0, L"VBD"},      // 26
    {"QOR-T407H1", 79, 0, L"DVD"},         // 27
    {"QOR-T407H1V", 82, 0, L"DVD"},        // 28
    {"MTX-57N4RV", 85, 0, L"MTX"},         // 29
    {"MTX-57N4KV", 88, 0, L"MTX"},         // 30
    {"PK-39N4KV", 91, 0, L"BD"},           // 31
    {"MTX-53G4K", 94, 0, L"MTX"},          // 32
    {"PH-33N6V", 97, 0, L"BD"},            // 33
    {"VMT-39N4-X", 97, 0, L"VMT"},         // 34
    {"VPK-35G4K-X", 103, 0, L"VBD"},       // 35
    {"PK-39N4RV", 106, 0, L"BD"},          // 36
    {"MTX-57G4KV", 109, 0, L"MTX"},        // 37
    {"PJ-71N4RV", 112, 0, L"PJ"},          // 38
    {"PJ-71N4RV-X", 115, 0, L"PJ"},        // 39
    {"PJ-71N4KV", 118, 0, L"PJ"},          // 40
    {"PJ-71N4KV-X", 121, 0, L"PJ"},        // 41
    {"MTX-57N7RV", 124, 0, L"MTX"},        // 42
    {"MTX-57N7KV", 127, 0, L"MTX"},        // 43
    {"MTX-53N7K", 130, 0, L"MTX"},         // 44
    {"MTX-53N7R", 133, 0, L"MTX"},         // 45
    {"PK-71N4KV", 136, 0, L"BD"},          // 46
    {"PK-71N4RV", 139, 0, L"BD"},          // 47
    {"MTX-57N8KV", 142, 0, L"MTX"},        // 48
    {"VMTX-39G6K-X", 55, 0, L"VMTX"},      // 49
    {"QOR-T407H2V", 148, 0, L"DVD"},       // 50
    {"QOR-T407H2VE", 148, 50, L"DVD"},     // 51
    {"MTX-57N4KV   A", 154, 0, L"MTX"},    // 52
    {"MTX-57N4KV   a", 157, 0, L"MTX"},    // 53
    {"MTX-57N8RV", 142, 48, L"MTX"},       // 54
    {"VMTX-39H4K-X", 163, 49, L"VMTX"},    // 55
    {"QOR-T407H5V", 166, 50, L"DVD"},      // 56
    {"MTX-57G4KV   a", 169, 52, L"MTX"},   // 57
    {"MTX-57N4KV   d", 172, 53, L"MTX"},   // 58
    {"MTX-57N7KV   d", 175, 0, L"MTX"},    // 59
    {"MTX-57N4KV   c", 178, 0, L"MTX"},    // 60
    {"MTX-57N4KV   e", 181, 0, L"MTX"},    // 61
    {"MTX-57N4KV   f", 184, 0, L"MTX"},    // 62
    {"MTX-57N7KV   c", 187, 0, L"MTX"},    // 63
    {"MTX-57N7KV   e", 190, 0, L"MTX"},    // 64
    {"MTX-57N7KV   f", 193, 0, L"MTX"},    // 65
    {"MTX-57N8KV   a", 196, 0, L"MTX"},    // 66
    {"MTX-57N8KV   b", 196, 0, L"MTX"},    // 67
    {"MTX-57N9KV", 202, 0, L"MTX"},        // 68
    {"VMTX-39G7K-X", 205, 0, L"VMTX"},     // 69
    {"PJ-73G4FV", 208, 0, L"PJ"},          // 70
    {"PJ-73G4QV", 211, 0, L"PJ"},          // 71
    {"VMTX-39C8K-X", 214, 0, L"VMTX"},     // 72
    {"QOR-T407H5V   b", 217, 0, L"DVD"},   // 73
    {"MTX-57G7KV", 220, 0, L"MTX"},        // 74
    {"MTX-57W4KV", 223, 0, L"MTX"},        // 75
    {"MTX-57N7KV   h", 229, 0, L"MTX"},    // 76
    {"MTX-57N4KV   h", 226, 0, L"MTX"},    // 77
    {"QOR-T407H5V   c", 232, 0, L"DVD"},   // 78
    {"QOR-T407HNV", 237, 0, L"DVD"},       // 79
    {"PJ-75G4FV", 240, 0, L"PJ"},          // 80
    {"PJ-75G6FV", 240, 80, L"PJ"},         // 81
    {"PK-71G4KV", 243, 0, L"BD"},          // 82
    {"PK-71N4KV   a", 246, 0, L"BD"},      // 83
    {"MTX-57W4KV   a", 249, 0, L"MTX"},    // 84
    {"MTX-57W6KV", 252, 0, L"MTX"},        // 85
    {"MTX-57N4KV   j", 255, 0, L"MTX"},    // 86
    {"MTX-57G7KV   e", 258, 0, L"MTX"},    // 87
    {"PJ-71N4KV   a", 261, 0, L"BD"},      // 88
    {"PJ-71G4KV", 267, 0, L"BD"},          // 89
    {"PJ-75G4QV", 264, 0, L"BD"},          // 90
    {"QOR-T407HNV   a", 270, 0, L"DVD"},   // 91
    {"MTX-57N2KV", 279, 0, L"MTX"},        // 92
    {"PK-71N4KV   b", 273, 0, L"BD"},      // 93
    {"PK-71G6FV", 276, 0, L"BD"},          // 94
    {"MTX-57N7KV   g", 285, 0, L"MTX"},    // 95
    {"MTX-57N4KV   g", 282, 0, L"MTX"},    // 96
    {"MTX-57W4KV   b", 288, 0, L"MTX"},    // 97
    {"MTX-57N7KV   j", 294, 0, L"MTX"},    // 98
    {"MTX-57N3KV", 291, 0, L"MTX"},        // 99
    {"MTX-57W4KV   c", 297, 0, L"MTX"},    // 100
    {"MTX-57W7KV", 300, 0, L"MTX"},        // 101
    {"MTX-57N4KV   k", 303, 0, L"MTX"},    // 102
    {"MTX-57G7KV   f", 306, 0, L"MTX"},    // 103
    {"MTX-57G8ZV", 309, 0, L"MTX"},        // 104
    {"MTX-57W4ZV", 312, 0, L"MTX"},        // 105
    {"MTX-57N4KV   l", 315, 0, L"MTX"},    // 106
    {"VMTX-39C2Z-X", 318, 0, L"VMTX"},     // 107
    {"VMTX-39C3Z-X", 318, 107, L"VMTX"},   // 108
    {"VMTX-39C5Z-X", 318, 107, L"VMTX"},   // 109
    {"MTX-57W6ZV", 333, 0, L"MTX"},        // 110
    {"MTX-57W4KV   e", 333, 110, L"MTX"},  // 111
    {"MTX-57N4KV   m", 333, 110, L"MTX"},  // 112
    {"MTX-57W4ZV   a", 333, 110, L"MTX"},  // 113
    {"MTX-57W4ZV   b", 333, 110, L"MTX"},  // 114
    {"MTX-57W4KV   d", 321, 0, L"MTX"},    // 115
    {"VMTX-39C4ZV", 339, 0, L"VMTX"},      // 116
    {"MTX-57G7ZV", 342, 0, L"MTX"},        // 117
}};

// Counter of each row: own counters are numbered in row order, shared ones point back.
constexpr std::array<std::size_t, kModelRows> MakeCounterIndex() {
  std::array<std::size_t, kModelRows> index{};
  std::size_t next = 0;
  for (std::size_t r = 0; r < kModelRows; ++r) {
    // A sharing row copies the entry already written for the row it names, so that row must come
    // earlier; a later one would still read 0 and quietly count with row 1. Row 50 gets index 49,
    // row 51 names row 50 and gets 49 too, and row 52 goes on with 50.
    index[r] = kRows[r].sharesCounterOf == 0
                   ? next++
                   : index[static_cast<std::size_t>(kRows[r].sharesCounterOf) - 1];
  }
  return index;
}
constexpr std::array<std::size_t, kModelRows> kCounterIndex = MakeCounterIndex();
// The last row has a counter of its own, so its index is the highest: 117 rows less the 13 that
// share make 104 counters, 0 to 103. If the last row shared a counter, this comparison would no
// longer measure the total.
static_assert(kCounterIndex[kModelRows - 1] == kCodeCounters - 1, "the table uses 104 counters");

bool SameId(std::string_view productId, std::string_view rowId) {
  // Text that still lacks its padding, or runs past 16 characters, matches no row.
  if (productId.size() != kProductIdSize || rowId.size() > kProductIdSize) return false;
  if (productId.substr(0, rowId.size()) != rowId) return false;
  // Only blanks may follow the id. "MTX-57N4KV   a" also begins with the id of row 30, and its
  // letter is what turns that row down, so the search goes on to row 53.
  return productId.find_first_not_of(' ', rowId.size()) == std::string_view::npos;
}

}  // namespace

// The first row whose range holds the code decides. Rows with equal bases have equal labels except
// 33 and 34: codes 97 to 99 give BD here, although LookupModel labels a drive of row 34 VMT.
std::wstring_view LabelOfCode(std::int32_t modelCode) {
  for (const ModelRow& row : kRows) {
    if (modelCode >= row.baseCode && modelCode < row.baseCode + kDrivesPerCounter) return row.label;
  }
  // Reached by codes below 1 or above 344, and by the gaps between ranges, such as 100 to 102.
  return {};
}

std::optional<ModelMatch> LookupModel(std::string_view productId, CodeCounters& counters) {
  for (std::size_t r = 0; r < kModelRows; ++r) {
    if (!SameId(productId, kRows[r].id)) continue;
    // A reference, so that the increment below stays in the caller's array for the next drive.
    std::int32_t& counter = counters[kCounterIndex[r]];
    // The limit is per counter, not per row: three drives spread over rows 110 to 114 use it up
    // for all five. A refused drive leaves the count at 3.
    if (counter >= kDrivesPerCounter) return std::nullopt;
    // The count before the increment goes into the code. A drive of row 49 and then one of row 55
    // get 55 + 0 and 163 + 1 = 164.
    return ModelMatch{kRows[r].baseCode + counter++, kRows[r].label};
  }
  return std::nullopt;
}

}  // namespace fennow
