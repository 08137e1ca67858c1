#pragma once
// The maker's product identifications, the model codes they stand for and their list labels.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace fennow {

inline constexpr std::size_t kModelRows = 117;
inline constexpr std::size_t kCodeCounters = 104;
inline constexpr std::size_t kProductIdSize = 16;
// Each row yields base, base + 1 and base + 2: three drives of one model in one scan.
inline constexpr std::int32_t kDrivesPerCounter = 3;

// How many drives each counter has numbered in the current scan; all 0 at its start.
using CodeCounters = std::array<std::int32_t, kCodeCounters>;

struct ModelMatch {
  std::int32_t modelCode;
  std::wstring_view listLabel;
};

// Matches the 16-character product identification exactly and advances the row's counter. A
// fourth drive on one counter gets no match: base + 3 would be another row's code.
std::optional<ModelMatch> LookupModel(std::string_view productId, CodeCounters& counters);

// The list label of a model code, empty for a code of no model.
std::wstring_view LabelOfCode(std::int32_t modelCode);

}  // namespace fennow
