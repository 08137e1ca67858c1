#pragma once
// The panel's combo box as the drive scan and the selection see their drive list.

#include <string>

#include "discovery/drive_list.h"
#include "presentation/win32/controls.h"

namespace fennow {

class DriveListCombo final : public win::CComboBox, public DriveList {
 public:
  void ResetContent() override { win::CComboBox::ResetContent(); }
  void AddString(const std::wstring& text) override { win::CComboBox::AddString(text); }
  void SetCurSel(int index) override { win::CComboBox::SetCurSel(index); }
  int GetCurSel() const override { return win::CComboBox::GetCurSel(); }
};

}  // namespace fennow
