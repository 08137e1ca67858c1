#include "app/about_dlg.h"

#include "app/program.h"
#include "res/resource.h"

namespace fennow {

CAboutDlg::CAboutDlg() : CDialogSK(IDD_ABOUTBOX) {}

void CAboutDlg::DoDataExchange() {
  maker_.Attach(GetDlgItem(IDC_ABOUT_MAKER));
  product_.Attach(GetDlgItem(IDC_ABOUT_PRODUCT));
  copyright_.Attach(GetDlgItem(IDC_ABOUT_COPYRIGHT));
}

BOOL CAboutDlg::OnInitDialog() {
  CDialogSK::OnInitDialog();
  const AboutTexts& texts = TheProgram().about;
  maker_.SetWindowText(texts.maker.c_str());
  product_.SetWindowText(texts.product.c_str());
  copyright_.SetWindowText(texts.copyright.c_str());
  return TRUE;
}

}  // namespace fennow
