// What the registry and the language file may hand the program at start: values of any length
// with or without terminators, a current directory or none, a language file that opens or not and
// any text under each key. The parsing of the file is the platform's; this is what we make of it.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "presentation/localization.h"

namespace {

std::wstring Units(FuzzedDataProvider& in, std::size_t most) {
  std::wstring units;
  for (std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, most); n > 0; --n) {
    // Mostly printable, with terminators and backslashes among them.
    const std::uint8_t pick = in.ConsumeIntegral<std::uint8_t>();
    units += pick < 16 ? L'\0' : pick < 48 ? L'\\' : static_cast<wchar_t>(pick);
  }
  return units;
}

std::optional<std::wstring> Maybe(FuzzedDataProvider& in, std::size_t most) {
  if (in.ConsumeBool()) return std::nullopt;
  return Units(in, most);
}

// The text a registry value gives when it fits in 512 bytes with its terminator, else none.
std::wstring Fitting(const std::optional<std::wstring>& stored) {
  if (!stored) return {};
  const std::wstring text = stored->substr(0, stored->find(L'\0'));
  return text.size() <= 255 ? text : std::wstring();
}

struct Key final : fennow::InstallKey {
  std::optional<std::wstring> install, language;
  std::optional<std::wstring> QueryString(const wchar_t* name) override {
    return std::wstring(name) == L"install" ? install : language;
  }
};

struct Current final : fennow::CurrentDirectory {
  std::optional<std::wstring> directory;
  std::optional<std::wstring> Read() override { return directory; }
};

constexpr int kTexts = static_cast<int>(fennow::kLanguageKeyCount);

struct LanguageFile final : fennow::ProfileStringReader {
  bool opens = false;
  std::vector<std::wstring> values;  // in the order of the keys
  std::wstring path, section;
  int reads = 0;
  bool CanOpen(const std::wstring& p) override {
    path = p;
    return opens;
  }
  std::wstring Read(const std::wstring& p, const std::wstring& s, const wchar_t* key) override {
    FUZZ_CHECK(p == path && reads < kTexts);
    FUZZ_CHECK(std::wstring(key) == fennow::kLanguageKeys[static_cast<std::size_t>(reads)].key);
    if (reads > 0) FUZZ_CHECK(s == section);
    section = s;
    return values[static_cast<std::size_t>(reads++)];
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  Key key;
  key.install = Maybe(in, 300);
  key.language = Maybe(in, 300);
  Current current;
  current.directory = Maybe(in, 300);
  LanguageFile file;
  file.opens = in.ConsumeBool();
  for (int i = 0; i < kTexts; ++i) file.values.push_back(Units(in, 40));

  const fennow::InstallInfo info = fennow::ReadInstallInfo(key);
  FUZZ_CHECK(info.installDirectory == Fitting(key.install));
  FUZZ_CHECK(info.languageIdentifier == Fitting(key.language));

  const std::wstring directory = fennow::CompleteInstallDirectory(info.installDirectory, current);
  const std::wstring base =
      !info.installDirectory.empty() ? info.installDirectory : current.directory.value_or(L"");
  FUZZ_CHECK(!directory.empty() && directory.back() == L'\\');
  FUZZ_CHECK(directory == base || directory == base + L'\\');

  const fennow::LanguageTexts texts =
      fennow::LoadLanguageTexts(file, {directory, info.languageIdentifier, {}});
  const fennow::LanguageTexts defaults;
  FUZZ_CHECK(file.path == directory + L"language.ini");
  FUZZ_CHECK(file.reads == (file.opens ? kTexts : 0));
  if (file.opens) {
    FUZZ_CHECK(file.section ==
               (info.languageIdentifier.empty() ? L"1033" : info.languageIdentifier));
  }
  for (std::size_t i = 0; i < fennow::kLanguageKeys.size(); ++i) {
    const auto text = fennow::kLanguageKeys[i].text;
    const std::wstring& read = file.values[i];
    const std::wstring& want = file.opens && !read.empty() ? read : defaults.*text;
    FUZZ_CHECK(texts.*text == want);
  }
  return 0;
}
