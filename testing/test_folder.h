#pragma once
// A fresh folder in the system's temporary folder for one test, removed with all it holds.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fennow {

class TestFolder {
 public:
  TestFolder() {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int serial = 0;; ++serial) {
      path_ = std::filesystem::temp_directory_path() /
              ("fennow-test-" + std::to_string(stamp) + "-" + std::to_string(serial));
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
    return (folder / "").wstring();
  }

  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary).write(bytes.data(), std::ssize(bytes));
  }

  std::string Read(const std::string& name) const {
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

}  // namespace fennow
