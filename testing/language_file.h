#pragma once
// The language file of the sources, res/language.ini (UTF-8), as the tests that check every
// language read it: whole, or by section. FENNOW_SOURCE_DIR names the repository's root.

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/utf8.h"

namespace fennow::test {

inline std::wstring SourceLanguageText() {
#ifdef _WIN32
  // The tests of the Windows build run under Wine, whose drive Z: is the host's root.
  std::ifstream file("Z:" FENNOW_SOURCE_DIR "/res/language.ini", std::ios::binary);
#else
  std::ifstream file(FENNOW_SOURCE_DIR "/res/language.ini", std::ios::binary);
#endif
  return Wide(std::string(std::istreambuf_iterator<char>(file), {}));
}

struct LanguageSection {
  std::wstring id;                             // "1033"
  std::map<std::wstring, std::wstring> texts;  // by key, as written
};

// The sections in file order; comments and blank lines are no text.
inline std::vector<LanguageSection> SourceLanguageSections() {
  const std::wstring text = SourceLanguageText();
  std::vector<LanguageSection> sections;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find(L'\n', at);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    const std::size_t equals = line.find(L'=');
    if (line.starts_with(L"[")) {
      sections.push_back({line.substr(1, line.find(L']') - 1), {}});
    } else if (!sections.empty() && !line.starts_with(L";") && equals != std::wstring::npos) {
      sections.back().texts[line.substr(0, equals)] = line.substr(equals + 1);
    }
  }
  return sections;
}

}  // namespace fennow::test
