#pragma once
// The drop-down list as a combo box behaves for the scan: selecting past the end selects nothing.

#include <string>
#include <vector>

#include "discovery/drive_list.h"

namespace fennow::test {

struct FakeDriveList final : DriveList {
  std::vector<std::wstring> entries;
  int selected = -1;
  int setCurSelCalls = 0;

  void ResetContent() override {
    entries.clear();
    selected = -1;
  }
  void AddString(const std::wstring& text) override { entries.push_back(text); }
  void SetCurSel(int index) override {
    ++setCurSelCalls;
    selected = index >= 0 && index < static_cast<int>(entries.size()) ? index : -1;
  }
  int GetCurSel() const override { return selected; }
};

}  // namespace fennow::test
