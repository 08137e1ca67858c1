#pragma once
// Stand-in for the localization and the accumulation store until they land: the registry's
// install directory, the built-in texts, and no accumulation file.

#include <string>

#include "accounting/refresh_cycle.h"

namespace fennow {

struct LanguageTexts {
  std::wstring minimize = L"Minimize";
  std::wstring close = L"Close";
  std::wstring exit = L"Exit";
  std::wstring about = L"About";
  std::wstring noDrive = L"No KIVO Drive is active !";
  std::wstring maker = L"KIVO _ Optical Storage";
  std::wstring product = L"Fennow";
  std::wstring copyright = L"Copyright (C) 2026 KIVO Corp.";
  std::wstring help = L"Help";
};

long ReadInstallInfo(std::wstring& installDirectory, std::wstring& languageId);
std::wstring CompleteInstallDirectory(std::wstring installDirectory);
LanguageTexts LoadLanguageTexts(const std::wstring& installDirectory, std::wstring& languageId);

class NoAccumulationStore final : public AccumulationStore {
 public:
  void LoadAccumulation(SavingsLedger&) override {}
  void SaveAccumulation(const SavingsLedger&) override {}
};

}  // namespace fennow
