#pragma once
// The program's wide text (UTF-16 on Windows, UTF-32 elsewhere) and UTF-8, the text of consoles,
// Linux file names and the drives' identifications, turned into each other.

#include <string>
#include <string_view>

namespace fennow {

// A lone surrogate (Windows lets file names hold one) becomes U+FFFD.
std::string Utf8(std::wstring_view text);

// Every byte that starts no well-formed sequence (overlong forms and encoded surrogates included)
// becomes U+FFFD, as a converter that is not told to fail does; only well-formed text comes back
// unchanged through Utf8.
std::wstring Wide(std::string_view utf8);

}  // namespace fennow
