#pragma once
// The panel's drop-down list of drives, as the scan and the selection see it: entry k stands for
// slot k.

#include <string>

namespace fennow {

class DriveList {
 public:
  virtual ~DriveList() = default;
  virtual void ResetContent() = 0;
  virtual void AddString(const std::wstring& text) = 0;
  virtual void SetCurSel(int index) = 0;
  // The selected entry, or -1 when nothing is selected.
  virtual int GetCurSel() const = 0;
};

}  // namespace fennow
