#include "common/fixed_decimal.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Written out here rather than taken from std::to_chars: the library's version brings 170 KB of
// tables into each program, while the program needs no more than a few hundred bits of
// arithmetic, and every figure it shows or stores goes through here.

namespace fennow {
namespace {

// A non-negative integer of any size, in 32-bit limbs, the least significant first.
using Big = std::vector<std::uint32_t>;

void MultiplyBy(Big& n, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (std::uint32_t& limb : n) {
    const std::uint64_t product = std::uint64_t{limb} * factor + carry;
    limb = static_cast<std::uint32_t>(product);
    carry = product >> 32;
  }
  if (carry != 0) n.push_back(static_cast<std::uint32_t>(carry));
}

void ShiftLeft(Big& n, int bits) {
  n.insert(n.begin(), static_cast<std::size_t>(bits / 32), 0);
  const int rest = bits % 32;
  if (rest == 0) return;
  std::uint32_t carry = 0;
  for (std::uint32_t& limb : n) {
    const std::uint32_t next = limb >> (32 - rest);
    limb = limb << rest | carry;
    carry = next;
  }
  if (carry != 0) n.push_back(carry);
}

void ShiftRight(Big& n, int bits) {
  const auto limbs = static_cast<std::size_t>(bits / 32);
  if (limbs >= n.size()) {
    n.clear();
    return;
  }
  n.erase(n.begin(), n.begin() + static_cast<std::ptrdiff_t>(limbs));
  const int rest = bits % 32;
  if (rest == 0) return;
  for (std::size_t i = 0; i < n.size(); ++i) {
    const std::uint32_t high = i + 1 < n.size() ? n[i + 1] << (32 - rest) : 0;
    n[i] = n[i] >> rest | high;
  }
}

bool Bit(const Big& n, int index) {
  const auto limb = static_cast<std::size_t>(index / 32);
  return limb < n.size() && (n[limb] >> (index % 32) & 1) != 0;
}

bool AnyBitBelow(const Big& n, int index) {
  for (int i = 0; i < index; ++i) {
    if (Bit(n, i)) return true;
  }
  return false;
}

void AddOne(Big& n) {
  for (std::uint32_t& limb : n) {
    if (++limb != 0) return;
  }
  n.push_back(1);
}

std::string Digits(Big n) {
  std::string digits;
  while (!n.empty()) {
    // Divides by 10^9 and writes the nine digits of the remainder.
    std::uint64_t remainder = 0;
    for (std::size_t i = n.size(); i-- > 0;) {
      const std::uint64_t part = remainder << 32 | n[i];
      n[i] = static_cast<std::uint32_t>(part / 1000000000);
      remainder = part % 1000000000;
    }
    while (!n.empty() && n.back() == 0) n.pop_back();
    for (int d = 0; d < 9; ++d, remainder /= 10) {
      digits.insert(digits.begin(), static_cast<char>('0' + remainder % 10));
    }
  }
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? "0" : digits.substr(first);
}

}  // namespace

std::string FormatFixed(double value, int decimals) {
  const std::string sign = std::signbit(value) ? "-" : "";
  if (std::isnan(value)) return sign + "nan";
  if (std::isinf(value)) return sign + "inf";

  // The exact value: a 53-bit integer times a power of two.
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  Big n{static_cast<std::uint32_t>(mantissa), static_cast<std::uint32_t>(mantissa >> 32)};
  for (int d = 0; d < decimals; ++d) MultiplyBy(n, 10);
  const int shift = exponent - 53;
  if (shift >= 0) {
    ShiftLeft(n, shift);
  } else {
    const int dropped = -shift;
    const bool half = Bit(n, dropped - 1);
    const bool overHalf = half && AnyBitBelow(n, dropped - 1);
    ShiftRight(n, dropped);
    if (overHalf || (half && Bit(n, 0))) AddOne(n);
  }

  std::string text = Digits(std::move(n));
  const auto places = static_cast<std::size_t>(decimals);
  if (text.size() <= places) text.insert(0, places + 1 - text.size(), '0');
  if (places > 0) text.insert(text.size() - places, 1, '.');
  return sign + text;
}

std::string FormatHundredths(std::int64_t hundredths) {
  // Unsigned, so that the smallest 64-bit value has a magnitude too.
  const std::uint64_t whole = hundredths < 0 ? 0 - static_cast<std::uint64_t>(hundredths)
                                             : static_cast<std::uint64_t>(hundredths);
  const std::uint64_t cents = whole % 100;
  // Appended piece by piece: a concatenated temporary trips GCC 12's -Wrestrict at -O3.
  std::string text = hundredths < 0 ? "-" : "";
  text += std::to_string(whole / 100);
  text += cents < 10 ? ".0" : ".";
  text += std::to_string(cents);
  return text;
}

}  // namespace fennow
