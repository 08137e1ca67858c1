#pragma once
// One folder for a fuzz target's whole run, in memory where the system offers it: the targets
// that read files write every input there.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace fennow::fuzz {

class FuzzFolder {
 public:
  explicit FuzzFolder(const std::string& name) {
    const std::filesystem::path shm = "/dev/shm";
    std::error_code error;
    const auto base =
        std::filesystem::is_directory(shm, error) ? shm : std::filesystem::temp_directory_path();
    path_ = base / ("fennow-" + name + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(path_);
  }
  ~FuzzFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  FuzzFolder(const FuzzFolder&) = delete;
  FuzzFolder& operator=(const FuzzFolder&) = delete;

  void Write(const std::string& file, std::string_view bytes) const {
    std::ofstream(path_ / file, std::ios::binary | std::ios::trunc) << bytes;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace fennow::fuzz
