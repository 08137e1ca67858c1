#pragma once
// Where the fuzz targets that read files make their one test folder for the whole run: in memory
// where the system offers it, for they write every input there.

#include <filesystem>
#include <system_error>

namespace fennow::fuzz {

inline std::filesystem::path FuzzFolderBase() {
  const std::filesystem::path shm = "/dev/shm";
  std::error_code error;
  return std::filesystem::is_directory(shm, error) ? shm : std::filesystem::temp_directory_path();
}

}  // namespace fennow::fuzz
