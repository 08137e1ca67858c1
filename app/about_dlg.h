#pragma once
// The about box: maker line, product name and copyright line in the language texts, and the
// version of the dialog template.

#include <string>

#include "presentation/win32/window.h"

namespace fennow {

// The three program-wide texts of the about box (language keys A005 to A007).
struct AboutTexts {
  std::wstring maker;
  std::wstring product;
  std::wstring copyright;
};

class CAboutDlg : public win::CDialog {
 public:
  explicit CAboutDlg(const AboutTexts& texts);

 protected:
  void DoDataExchange() override;
  BOOL OnInitDialog() override;

 private:
  const AboutTexts& texts_;
  win::CWindow maker_;
  win::CWindow product_;
  win::CWindow copyright_;
};

}  // namespace fennow
