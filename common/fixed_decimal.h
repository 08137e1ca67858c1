#pragma once
// Fixed-point text of a double, as printf's "%.*f" writes it in the "C" locale: every digit of
// the exact binary value, rounded to the decimals asked for, an exact half to the even digit.

#include <cstdint>
#include <string>

namespace fennow {

// "inf", "-inf", "nan" and "-nan" for what is no number. decimals is 0 or more.
std::string FormatFixed(double value, int decimals);

// A whole number of hundredths with two decimals, exactly: 1.67, -0.05.
std::string FormatHundredths(std::int64_t hundredths);

}  // namespace fennow
