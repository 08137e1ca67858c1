#pragma once
// The profile-string reader behind localization.

#include <windows.h>

#include "presentation/localization.h"

namespace fennow {

class PrivateProfileReader final : public ProfileStringReader {
 public:
  bool CanOpen(const std::wstring& path) override;
  std::wstring Read(const std::wstring& path, const std::wstring& section,
                    const wchar_t* key) override;
};

}  // namespace fennow
