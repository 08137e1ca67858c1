#pragma once
// A fresh folder for one test (or one fuzz run), removed with all it holds.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fennow::test {

class TestFolder {
 public:
  // Made in base, the system's temporary folder unless given, as name-<stamp>-<serial>: the test
  // programs of several checkouts may run side by side in one temporary folder.
  explicit TestFolder(const std::filesystem::path& name = "fennow-test",
                      const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int serial = 0;; ++serial) {
      std::filesystem::path leaf = name;
      for (const auto number : {static_cast<long long>(stamp), static_cast<long long>(serial)}) {
        leaf += "-";
        leaf += std::to_string(number);
      }
      path_ = base / leaf;
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;
  ~TestFolder() {
    // Write-protected files first get their write permission back: Windows removes none without.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
  }

  const std::filesystem::path& Path() const { return path_; }

  // The folder as the program names its install directory: with a final separator.
  std::wstring Directory() const { return Directory(path_); }
  static std::wstring Directory(const std::filesystem::path& folder) {
    const std::filesystem::path withSeparator = folder / "";
    if constexpr (sizeof(wchar_t) == sizeof(char32_t)) {
      // Linux: the locale cannot be trusted to convert, UTF-8 to UTF-32 always can.
      const std::u32string units = withSeparator.u32string();
      return std::wstring(units.begin(), units.end());
    } else {
      return withSeparator.wstring();
    }
  }

  void Write(const std::filesystem::path& name, std::string_view bytes) const {
    std::ofstream(path_ / name, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::ssize(bytes));
  }

  std::string Read(const std::filesystem::path& name) const {
    std::ifstream in(path_ / name, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0).read(bytes.data(), std::ssize(bytes));
    return bytes;
  }

  // What the folder holds, sorted: shows a temporary file that was left behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace fennow::test
