#pragma once
// The application object: start-up and the single-instance rule.

#include <windows.h>

#include <string>

namespace fennow {

class CPowerSavingApp {
 public:
  CPowerSavingApp();

  // Runs the panel, or raises the copy that already runs; the program ends when it returns.
  BOOL InitInstance();

  // The executable's base name: names the single-instance marker and titles every message box.
  const std::wstring& InstanceName() const { return instanceName_; }

 private:
  std::wstring instanceName_;
};

// The one application object, made before the program's entry runs.
CPowerSavingApp& TheApp();

// A message box owned by the panel, with the application title as caption.
int AppMessageBox(const std::wstring& text, UINT type);

}  // namespace fennow
