// Every double, written with 0 to 20 decimals, must come out as the library's std::to_chars
// writes it: the input is the double's eight bytes and one byte for the decimals.

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/fixed_decimal.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(double) + 1) return 0;
  double value;
  std::memcpy(&value, data, sizeof value);
  const int decimals = data[sizeof value] % 21;
  std::array<char, 2048> text;
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value,
                                 std::chars_format::fixed, decimals)
                       .ptr;
  FUZZ_CHECK(fennow::FormatFixed(value, decimals) == std::string(text.data(), end));
  return 0;
}
