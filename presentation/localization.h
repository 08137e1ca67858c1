#pragma once
// Where the program is installed, in which language, and that language's texts: read once at start
// from the registry and the language file, each behind a small interface.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/whole_file.h"

namespace fennow {

// A registry string value is read into 512 bytes: 255 UTF-16 units and the terminator.
inline constexpr std::size_t kRegistryValueBytes = 512;

// The program's registry key under HKEY_LOCAL_MACHINE, opened for reading: the product's
// "SOFTWARE\KIVO Fennow", or the simulator's own.
class InstallKey {
 public:
  virtual ~InstallKey() = default;
  // The units of a string value as stored, whether or not a terminator ends them; none when the key
  // or the value is missing, the value is no string, or it takes more than kRegistryValueBytes.
  virtual std::optional<std::wstring> QueryString(const wchar_t* name) = 0;
};

struct InstallInfo {
  std::wstring installDirectory;    // "install"
  std::wstring languageIdentifier;  // "Installer Langurage", such as "1033"
  // "TextfileDirectory": the folder of an exporter's textfile collector that gets the metrics
  // after every cycle; none are written without it.
  std::wstring textfileDirectory;
};

// Each value stays empty when it is missing or does not fit in kRegistryValueBytes.
InstallInfo ReadInstallInfo(InstallKey& key);

class CurrentDirectory {
 public:
  virtual ~CurrentDirectory() = default;
  virtual std::optional<std::wstring> Read() = 0;
};

// The directory every file beside the program is found in: the registry's, else the current
// directory, else the root of the current drive; always with one final backslash.
std::wstring CompleteInstallDirectory(std::wstring installDirectory, CurrentDirectory& current);

// The platform's profile-string reader, for the language file.
class ProfileStringReader {
 public:
  virtual ~ProfileStringReader() = default;
  virtual bool CanOpen(const std::wstring& path) = 0;
  // The key's text; empty when the section or the key is missing or the value is empty.
  virtual std::wstring Read(const std::wstring& path, const std::wstring& section,
                            const wchar_t* key) = 0;
};

// Every text the program itself puts on the screen, keys A000 to A017 of the language file.
struct LanguageTexts {
  std::wstring minimizeTip = L"Minimize";                          // A000
  std::wstring closeTip = L"Close";                                // A001
  std::wstring exitItem = L"Exit";                                 // A002
  std::wstring aboutItem = L"About";                               // A003
  std::wstring noDriveMessage = L"No KIVO Drive is active !";      // A004
  std::wstring aboutMaker = L"KIVO _ Optical Storage";             // A005
  std::wstring aboutProduct = L"Fennow";                           // A006
  std::wstring aboutCopyright = L"Copyright (C) 2026 KIVO Corp.";  // A007
  std::wstring helpItem = L"Help";                                 // A008
  // The warning while the accumulation file cannot be written: a title, why, and what goes on.
  std::wstring saveFailedTitle = L"The totals cannot be saved";          // A009
  std::wstring readOnlyReason = L"Fennow.ini is read-only.";             // A010
  std::wstring accessDeniedReason = L"Access to Fennow.ini is denied.";  // A011
  std::wstring diskFullReason = L"The disk is full.";                    // A012
  std::wstring writeFailedReason = L"Fennow.ini cannot be written.";     // A013
  std::wstring keepCountingNote =
      L"Counting goes on; the totals are saved once the file can be written.";  // A014
  // Fennow.ini is there but cannot be read: it may hold totals, so it is not replaced until it can.
  std::wstring unreadableReason =
      L"Fennow.ini cannot be read; another program may hold it. It is left as it is.";  // A015
  // A Fennow.ini without any totals in it was kept under another name, which follows on a line of
  // its own, before a new one was written.
  std::wstring keptAsideNote = L"Fennow.ini held no totals. It was kept as:";  // A016
  // The question of an Exit that would lose minutes; <MINUTES> and <FILE> stand for the minutes
  // and the file's full path.
  std::wstring exitQuestion =
      L"Exit anyway? The power-saving time counted since the last save, <MINUTES> min, is not in "
      L"<FILE> and will be lost.";  // A017
};

// The texts that the section of the language ("1033" when none is installed) sets in
// "language.ini" in the install directory; every other text keeps its default. A text is shown as
// it stands: a percent sign in it is no format.
LanguageTexts LoadLanguageTexts(ProfileStringReader& file, const InstallInfo& info);

struct SaveWarning {
  std::wstring title;
  std::wstring text;  // why, then on a line of its own what goes on
};

// The warning for a save that did not land (outcome other than kWritten).
SaveWarning SaveWarningFor(const LanguageTexts& texts, WriteOutcome outcome);

// Why the save failed, then on a line of its own the question with the file and the minutes in
// their places. Neither placeholder can come out of a path, which has no angle brackets, and
// what is put in is never searched again.
std::wstring ExitQuestionFor(const LanguageTexts& texts, WriteOutcome outcome,
                             const std::wstring& file, std::int64_t minutes);

}  // namespace fennow
