#pragma once
// The about box: maker line, product name, copyright line and version, on the skinned base.

#include "presentation/win32/controls.h"
#include "presentation/win32/dialog_sk.h"

namespace fennow {

class CAboutDlg : public win::CDialogSK {
 public:
  CAboutDlg();

 protected:
  void DoDataExchange() override;
  BOOL OnInitDialog() override;

 private:
  win::CStatic maker_;
  win::CStatic product_;
  win::CStatic copyright_;
};

}  // namespace fennow
