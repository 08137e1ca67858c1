#pragma once
// A fresh install directory for one test, with the SimDrives.ini the test writes into it.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace fennow {

class SimDir {
 public:
  // Random suffix: test programs of several checkouts may run side by side in one temp folder.
  explicit SimDir(std::filesystem::path name = "fennow-sim") {
    name += "-";
    name += std::to_string(std::random_device{}());
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(path_);
  }
  ~SimDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  SimDir(const SimDir&) = delete;
  SimDir& operator=(const SimDir&) = delete;

  void Write(std::string_view text) const {
    std::ofstream(path_ / "SimDrives.ini", std::ios::binary) << text;
  }
  const std::filesystem::path& path() const { return path_; }
  // As the program names its install directory: with a final separator.
  std::wstring directory() const {
    const std::filesystem::path folder = path_ / "";
    if constexpr (sizeof(wchar_t) == sizeof(char32_t)) {
      // Linux: the locale cannot be trusted to convert, UTF-8 to UTF-32 always can.
      const std::u32string units = folder.u32string();
      return std::wstring(units.begin(), units.end());
    } else {
      return folder.wstring();
    }
  }

 private:
  std::filesystem::path path_;
};

}  // namespace fennow
