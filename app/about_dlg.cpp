#include "app/about_dlg.h"

#include "res/resource.h"

namespace fennow {

CAboutDlg::CAboutDlg(const AboutTexts& texts) : win::CDialog(IDD_ABOUTBOX), texts_(texts) {}

void CAboutDlg::DoDataExchange() {
  maker_.Attach(GetDlgItem(IDC_ABOUT_MAKER));
  product_.Attach(GetDlgItem(IDC_ABOUT_PRODUCT));
  copyright_.Attach(GetDlgItem(IDC_ABOUT_COPYRIGHT));
}

BOOL CAboutDlg::OnInitDialog() {
  win::CDialog::OnInitDialog();
  maker_.SetWindowText(texts_.maker.c_str());
  product_.SetWindowText(texts_.product.c_str());
  copyright_.SetWindowText(texts_.copyright.c_str());
  return TRUE;
}

}  // namespace fennow
