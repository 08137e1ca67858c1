// The setup as a user runs it, in a Wine prefix that installer/setup_test.sh makes fresh for each
// run: the language page, a silent install, the installed program, silent updates over a running
// copy, the silent uninstall over one in the tray, a reinstall, an interactive update and its
// Finish page, and an uninstall that takes the totals along. The tests follow one another in this
// order. The running copies are the product, Fennow.exe, on which nothing but the setup wakes the
// panel's message loop.
//
// FENNOW_SETUP names the setup, FENNOW_LANGUAGE_INI the language file it packs, and
// FENNOW_SCREENSHOTS the folder for pictures of its first pages, FENNOW_TEXTFILE an empty folder
// for the metrics of the installed panel, which setup_test.sh gives to promtool (Windows paths).

#include <gtest/gtest.h>
#include <windows.h>

// These need windows.h before them.
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "res/resource.h"
#include "testing/win32/child_process.h"
#include "testing/win32/desktop.h"

namespace fennow {
namespace {

namespace fs = std::filesystem;
using test::ChildProcess;
using test::ClassName;
using test::TextOf;

constexpr DWORD kPatience = 20000;  // milliseconds a program gets to show what is awaited
constexpr wchar_t kSettingsKey[] = L"SOFTWARE\\KIVO Fennow";
constexpr wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KIVO Fennow";
// One model's totals as the program stores them, in hundredths.
constexpr char kTotals[] =
    "[Accumulative Data1]\r\nPower Saving=11150\r\nReduce CO2=6857\r\nDay=4\r\nHour=4\r\n"
    "Minute=0\r\n";
// What an uninstall that keeps the totals leaves: them, and the journal a run of the program
// began for them.
const std::vector<std::wstring> kTotalsAndHistory = {L"Fennow.ini", L"Fennow.journal"};

std::wstring Environment(const wchar_t* name) {
  wchar_t value[1024] = L"";
  ::GetEnvironmentVariableW(name, value, static_cast<DWORD>(std::size(value)));
  return value;
}

const fs::path& InstallFolder() {
  static const fs::path folder = [] {
    wchar_t programFiles[MAX_PATH] = L"";
    ::ExpandEnvironmentStringsW(L"%ProgramFiles%", programFiles, MAX_PATH);
    return fs::path(programFiles) / L"KIVO Fennow";
  }();
  return folder;
}

const fs::path kTaskFile = L"C:\\windows\\system32\\tasks\\KIVO Fennow";
const fs::path kShortcut =
    L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\KIVO Fennow.lnk";

bool Eventually(const std::function<bool()>& condition, DWORD milliseconds = kPatience) {
  const DWORD start = ::GetTickCount();
  while (!condition()) {
    if (::GetTickCount() - start > milliseconds) return false;
    ::Sleep(50);
  }
  return true;
}

// The visible top-level windows of a process.
std::vector<HWND> Windows(const ChildProcess& process) {
  std::vector<HWND> visible;
  for (HWND w : test::TopLevelWindows(process.id())) {
    if (::IsWindowVisible(w)) visible.push_back(w);
  }
  return visible;
}

// A visible dialog of the process with the given caption.
HWND Dialog(const ChildProcess& process, const std::wstring& caption) {
  for (HWND w : Windows(process)) {
    if (ClassName(w) == L"#32770" && TextOf(w) == caption) return w;
  }
  return nullptr;
}

// The exit code once it has ended within the patience.
std::optional<DWORD> ExitCodeOnceEnded(const ChildProcess& process) {
  process.Ended(kPatience);
  return process.ExitCode();
}

// The setup reads its command line itself and takes /D= to the end of it unquoted, blanks and
// all: handed over as words, which go as they stand, the arguments make up the very line.
std::vector<std::wstring> Words(const std::wstring& arguments) {
  std::wistringstream in(arguments);
  return {std::istream_iterator<std::wstring, wchar_t>(in),
          std::istream_iterator<std::wstring, wchar_t>()};
}

std::optional<DWORD> RunSetup(const std::wstring& arguments) {
  return ExitCodeOnceEnded(ChildProcess(Environment(L"FENNOW_SETUP"), Words(arguments)));
}

// A string value in the 64-bit or the 32-bit view of HKLM; none when the key or value is missing.
std::optional<std::wstring> RegistryString(const wchar_t* key, const wchar_t* name,
                                           REGSAM view = KEY_WOW64_64KEY) {
  wchar_t value[1024];
  DWORD size = sizeof value;
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ | view, nullptr, value, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(value);
}

std::optional<DWORD> RegistryNumber(const wchar_t* key, const wchar_t* name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_DWORD | KEY_WOW64_64KEY, nullptr,
                     &value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

bool KeyExists(const wchar_t* key, REGSAM view = KEY_WOW64_64KEY) {
  HKEY handle = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | view, &handle) != ERROR_SUCCESS) {
    return false;
  }
  ::RegCloseKey(handle);
  return true;
}

std::vector<std::wstring> FolderContents(const fs::path& folder) {
  std::vector<std::wstring> names;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    names.push_back(fs::relative(entry.path(), folder).wstring());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The sections of the packed language file: the languages the setup must offer.
std::vector<DWORD> LanguagesOfTheFile() {
  std::vector<wchar_t> names(4096);
  const DWORD length = ::GetPrivateProfileSectionNamesW(
      names.data(), static_cast<DWORD>(names.size()), Environment(L"FENNOW_LANGUAGE_INI").c_str());
  std::vector<DWORD> ids;
  for (const wchar_t* name = names.data(); name < names.data() + length && *name != L'\0';
       name += std::wcslen(name) + 1) {
    ids.push_back(static_cast<DWORD>(std::wcstoul(name, nullptr, 10)));
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

// A picture of what the screen shows in rect, as a 24-bit bitmap file.
void SaveScreenshot(const RECT& rect, const std::wstring& name) {
  const test::ScreenGrab grab(rect);
  const int stride = (grab.width() * 3 + 3) & ~3;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = grab.width();
  info.biHeight = grab.height();
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biSizeImage = static_cast<DWORD>(stride) * static_cast<DWORD>(grab.height());
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + info.biSizeImage;
  std::string bits(info.biSizeImage, '\0');
  for (int y = 0; y < grab.height(); ++y) {
    char* row = bits.data() + static_cast<std::size_t>(stride) * (grab.height() - 1 - y);
    for (int x = 0; x < grab.width(); ++x) {
      const COLORREF c = grab.At(x, y);
      row[3 * x] = static_cast<char>(GetBValue(c));
      row[3 * x + 1] = static_cast<char>(GetGValue(c));
      row[3 * x + 2] = static_cast<char>(GetRValue(c));
    }
  }
  std::ofstream out(fs::path(Environment(L"FENNOW_SCREENSHOTS")) / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info), sizeof info);
  out << bits;
}

void SaveScreenshot(HWND window, const std::wstring& name) {
  RECT rect;
  ::GetWindowRect(window, &rect);
  SaveScreenshot(rect, name);
}

HWND ChildOfClass(HWND parent, const wchar_t* className) {
  return ::FindWindowExW(parent, nullptr, className, nullptr);
}

// A visible window of the class inside parent, at any depth, with the text when one is given.
HWND DescendantOfClass(HWND parent, const std::wstring& className,
                       const std::optional<std::wstring>& text = std::nullopt) {
  struct Search {
    const std::wstring& className;
    const std::optional<std::wstring>& text;
    HWND found = nullptr;
  } search{className, text};
  ::EnumChildWindows(
      parent,
      [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        if (ClassName(window) != s->className || !::IsWindowVisible(window) ||
            (s->text && TextOf(window) != *s->text)) {
          return TRUE;
        }
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The installed program's panel: the window that carries its instance marker.
HWND PanelOf(const ChildProcess& program) {
  const HWND panel = test::PanelOf(program.id(), L"Fennow");
  return panel != nullptr && ::IsWindowVisible(panel) ? panel : nullptr;
}

// What the installed program shows without a drive, as under Wine: its message, which is then
// confirmed, and its panel.
struct Started {
  std::wstring message;
  HWND panel = nullptr;
};
Started PassTheMessage(const ChildProcess& fennow) {
  Started started;
  HWND box = nullptr;
  if (!Eventually([&] { return (box = Dialog(fennow, L"Fennow")) != nullptr; })) return started;
  started.message = TextOf(::GetDlgItem(box, 0xFFFF));
  ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  Eventually([&] { return (started.panel = PanelOf(fennow)) != nullptr; });
  return started;
}

// The process of the installed program's copy that runs, whoever started it: the one whose window
// carries the instance marker.
std::optional<DWORD> RunningCopy() {
  std::optional<DWORD> found;
  ::EnumWindows(
      [](HWND w, LPARAM param) -> BOOL {
        if (::GetPropW(w, L"Fennow") == nullptr) return TRUE;
        DWORD id = 0;
        ::GetWindowThreadProcessId(w, &id);
        *reinterpret_cast<std::optional<DWORD>*>(param) = id;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Starts the installed program, confirms its no-drive message and waits for its panel; hidden,
// the panel is in the tray only.
HWND StartWithPanel(const ChildProcess& fennow, bool inTheTray) {
  const HWND panel = PassTheMessage(fennow).panel;
  if (panel == nullptr || !inTheTray) return panel;
  ::PostMessageW(panel, WM_COMMAND, MAKEWPARAM(IDC_MINIMIZE_BUTTON, BN_CLICKED), 0);
  return Eventually([&] { return !::IsWindowVisible(panel); }) ? panel : nullptr;
}

// How long a setup took, from its start, to end the running copy; none when it was not ended.
std::optional<DWORD> TimeToEnd(const ChildProcess& fennow, DWORD startedAt) {
  if (!fennow.Ended(kPatience)) return std::nullopt;
  return ::GetTickCount() - startedAt;
}

// Ends a copy that the setup started, after its message, as the tray menu's Exit does.
void EndStartedCopy(const ChildProcess& fennow) {
  const HWND panel = PassTheMessage(fennow).panel;
  ASSERT_NE(panel, nullptr) << "the started copy shows no panel";
  ::PostMessageW(panel, WM_COMMAND, IDM_EXIT, 0);
  EXPECT_TRUE(fennow.Ended(kPatience));
}

HWND OpenAboutBox(HWND panel) {
  ::PostMessageW(panel, WM_COMMAND, IDM_ABOUT, 0);
  HWND about = nullptr;
  Eventually([&] {
    about = ::GetLastActivePopup(panel);
    return about != panel && ::GetDlgItem(about, IDC_ABOUT_MAKER) != nullptr;
  });
  return about != panel ? about : nullptr;
}

std::wstring LanguageText(const std::wstring& language, const wchar_t* key) {
  wchar_t text[512] = L"";
  ::GetPrivateProfileStringW(language.c_str(), key, L"", text, static_cast<DWORD>(std::size(text)),
                             Environment(L"FENNOW_LANGUAGE_INI").c_str());
  return text;
}

// How wide a text comes out in the about box's font, 9-point "新細明體".
int TextWidth(const std::wstring& text) {
  HDC screen = ::GetDC(nullptr);
  LOGFONTW face{};
  face.lfHeight = -::MulDiv(9, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
  face.lfWeight = FW_NORMAL;
  face.lfCharSet = CHINESEBIG5_CHARSET;
  std::wcscpy(face.lfFaceName, L"新細明體");
  HFONT font = ::CreateFontIndirectW(&face);
  HGDIOBJ old = ::SelectObject(screen, font);
  SIZE size{};
  ::GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
  ::SelectObject(screen, old);
  ::DeleteObject(font);
  ::ReleaseDC(nullptr, screen);
  return size.cx;
}

TEST(Setup, FirstOffersExactlyTheLanguagesOfItsLanguageFileAndCancelsCleanly) {
  // The names under which the setup's language page lists the languages.
  const std::map<DWORD, std::wstring> names = {
      {1033, L"English"},    {1031, L"Deutsch"},
      {1036, L"Français"},   {3082, L"Español (Alfabetización Internacional)"},
      {1041, L"日本語"},     {1042, L"한국어"},
      {1028, L"中文(繁體)"}, {2052, L"中文(简体)"},
  };
  std::vector<std::wstring> expected;
  for (DWORD id : LanguagesOfTheFile()) {
    ASSERT_TRUE(names.contains(id)) << "no name known for language " << id;
    expected.push_back(names.at(id));
  }
  std::sort(expected.begin(), expected.end());
  ASSERT_GE(expected.size(), 8u);

  ChildProcess setup(Environment(L"FENNOW_SETUP"));
  ASSERT_TRUE(setup.started());
  HWND page = nullptr;
  ASSERT_TRUE(Eventually([&] { return (page = Dialog(setup, L"Installer Language")) != nullptr; }))
      << "no language page";
  HWND list = ChildOfClass(page, L"ComboBox");
  ASSERT_NE(list, nullptr);
  std::vector<std::wstring> offered;
  const LRESULT count = ::SendMessageW(list, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t name[128] = L"";
    if (::SendMessageW(list, CB_GETLBTEXTLEN, i, 0) < LRESULT{std::size(name)}) {
      ::SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(name));
    }
    offered.push_back(name);
  }
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ(offered, expected);
  ::Sleep(300);  // painted
  SaveScreenshot(page, L"setup-language-page.bmp");
  // And with its list open: the page and the list below it.
  ::SendMessageW(list, CB_SHOWDROPDOWN, TRUE, 0);
  HWND dropped = nullptr;
  ASSERT_TRUE(Eventually([&] {
    for (HWND w : Windows(setup)) {
      if (ClassName(w) == L"ComboLBox") dropped = w;
    }
    return dropped != nullptr;
  }));
  ::Sleep(300);
  RECT shown, listed;
  ::GetWindowRect(page, &shown);
  ::GetWindowRect(dropped, &listed);
  ::UnionRect(&shown, &shown, &listed);
  SaveScreenshot(shown, L"setup-language-list.bmp");
  ::SendMessageW(list, CB_SHOWDROPDOWN, FALSE, 0);

  ::PostMessageW(page, WM_COMMAND, IDOK, 0);
  HWND wizard = nullptr;
  ASSERT_TRUE(Eventually([&] { return (wizard = Dialog(setup, L"KIVO Fennow Setup")) != nullptr; }))
      << "no welcome page after the language page";
  ::Sleep(500);
  SaveScreenshot(wizard, L"setup-welcome-page.bmp");
  // Before anything starts, the page says what the setup does to a running copy.
  std::vector<std::wstring> texts;
  ::EnumChildWindows(
      wizard,
      [](HWND w, LPARAM all) -> BOOL {
        if (::IsWindowVisible(w))
          reinterpret_cast<std::vector<std::wstring>*>(all)->push_back(TextOf(w));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  EXPECT_TRUE(std::ranges::any_of(texts, [](const std::wstring& text) {
    return text.ends_with(L"\r\n\r\nA running Fennow will be closed and started again.");
  })) << "no word of the running copy on the welcome page";

  ::PostMessageW(wizard, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(setup.Ended(kPatience));
  EXPECT_FALSE(KeyExists(kSettingsKey));
  EXPECT_FALSE(fs::exists(InstallFolder()));
}

TEST(Setup, SilentInstallWritesTheSettingsTheFilesTheEntryAndTheTask) {
  ASSERT_EQ(RunSetup(L"/S /LANG=1031"), 0u);

  const std::wstring folder = InstallFolder().wstring();
  EXPECT_EQ(RegistryString(kSettingsKey, L"install"), folder);
  EXPECT_EQ(RegistryString(kSettingsKey, L"Installer Langurage"), L"1031");
  EXPECT_FALSE(KeyExists(kSettingsKey, KEY_WOW64_32KEY)) << "the program reads the 64-bit view";

  const std::vector<std::wstring> files = {L"Fennow.exe",    L"Help",         L"Help\\help.mht",
                                           L"fennowctl.exe", L"language.ini", L"uninstall.exe"};
  EXPECT_EQ(FolderContents(InstallFolder()), files);
  EXPECT_EQ(ReadFile(InstallFolder() / L"language.ini"),
            ReadFile(Environment(L"FENNOW_LANGUAGE_INI")));

  const std::wstring uninstaller = L"\"" + folder + L"\\uninstall.exe\"";
  struct Value {
    const wchar_t* name;
    std::wstring data;
  };
  for (const Value& v :
       {Value{L"DisplayName", L"KIVO Fennow"}, Value{L"DisplayVersion", L"1.01.55"},
        Value{L"Publisher", L"KIVO Corp."}, Value{L"DisplayIcon", folder + L"\\Fennow.exe,0"},
        Value{L"InstallLocation", folder}, Value{L"UninstallString", uninstaller},
        Value{L"QuietUninstallString", uninstaller + L" /S"}}) {
    EXPECT_EQ(RegistryString(kUninstallKey, v.name), v.data) << v.name;
  }
  EXPECT_EQ(RegistryNumber(kUninstallKey, L"NoModify"), 1u);
  EXPECT_EQ(RegistryNumber(kUninstallKey, L"NoRepair"), 1u);
  const std::uintmax_t kilobytes = fs::file_size(InstallFolder() / L"Fennow.exe") / 1024;
  EXPECT_GE(RegistryNumber(kUninstallKey, L"EstimatedSize").value_or(0), kilobytes);

  EXPECT_TRUE(fs::exists(kShortcut));
  EXPECT_TRUE(fs::exists(kTaskFile));
}

TEST(Setup, TheInstalledProgramStartedElsewhereUsesItsFolderAndTheInstalledLanguage) {
  ASSERT_TRUE(fs::exists(InstallFolder() / L"Fennow.exe"));
  fs::remove(InstallFolder() / L"Fennow.ini");
  ChildProcess fennow((InstallFolder() / L"Fennow.exe").wstring(), {}, L"C:\\windows");
  ASSERT_TRUE(fennow.started());

  // No drive under Wine: the message, in German.
  const Started started = PassTheMessage(fennow);
  EXPECT_EQ(started.message, L"Es ist kein KIVO-Laufwerk aktiv!");
  HWND panel = started.panel;
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(Eventually([] { return fs::exists(InstallFolder() / L"Fennow.ini"); }))
      << "the totals were not saved beside the program";
  EXPECT_FALSE(fs::exists(L"C:\\windows\\Fennow.ini"));

  // The about box's first line, in German too.
  HWND about = OpenAboutBox(panel);
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(TextOf(::GetDlgItem(about, IDC_ABOUT_MAKER)), L"KIVO _ Optische Speicher");
  ::PostMessageW(about, WM_COMMAND, IDCANCEL, 0);
  ::PostMessageW(panel, WM_COMMAND, IDM_EXIT, 0);
  EXPECT_TRUE(fennow.Ended(kPatience));
}

// /TEXTFILE= as a fleet's silent install gives it; an update without it keeps the folder.
TEST(Setup, TextfileNamesTheFolderWhereTheInstalledPanelWritesTheMetricsOfItsTotals) {
  const fs::path folder = Environment(L"FENNOW_TEXTFILE");
  ASSERT_EQ(RunSetup(L"/S /LANG=1031 /NOAUTOSTART /TEXTFILE=" + folder.wstring()), 0u);
  EXPECT_EQ(RegistryString(kSettingsKey, L"TextfileDirectory"), folder.wstring());
  WriteFile(InstallFolder() / L"Fennow.ini", kTotals);
  ChildProcess fennow((InstallFolder() / L"Fennow.exe").wstring(), {}, L"C:\\windows");
  const HWND panel = StartWithPanel(fennow, false);
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(Eventually([&] { return fs::exists(folder / L"fennow.prom"); }));
  const std::string metrics = ReadFile(folder / L"fennow.prom");
  // 111.50 Wh, 68.57 g, 4 d 4 h, as Fennow.ini holds them.
  for (const char* sample :
       {"\nfennow_saved_energy_joules_total{model_code=\"1\",model=\"DVD\"} 401400\n",
        "\nfennow_avoided_co2_grams_total{model_code=\"1\",model=\"DVD\"} 68.57\n",
        "\nfennow_power_saving_seconds_total{model_code=\"1\",model=\"DVD\"} 360000\n"}) {
    EXPECT_NE(metrics.find(sample), std::string::npos) << sample << metrics;
  }
  EXPECT_EQ(metrics.find("fennow_drive_info{"), std::string::npos) << "Wine has no KIVO drive";
  EXPECT_EQ(metrics.find('\r'), std::string::npos);
  ::PostMessageW(panel, WM_COMMAND, IDM_EXIT, 0);
  EXPECT_TRUE(fennow.Ended(kPatience));
  // For setup_test.sh's promtool: the uninstall takes fennow.prom away.
  WriteFile(folder / L"installed-panel.prom.txt", metrics);

  ASSERT_EQ(RunSetup(L"/S /LANG=1031 /NOAUTOSTART"), 0u);
  EXPECT_EQ(RegistryString(kSettingsKey, L"TextfileDirectory"), folder.wstring());
}

// Runs the setup with its command line exactly as given, quotes and all.
std::optional<DWORD> RunSetupLine(const std::wstring& arguments) {
  std::wstring line = L"\"" + Environment(L"FENNOW_SETUP") + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
    return std::nullopt;
  }
  const ChildProcess setup = ChildProcess::Open(started.dwProcessId);
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
  return ExitCodeOnceEnded(setup);
}

// The three ways a script passes a folder with blanks, each taken; a value that is no absolute
// folder path ends the setup with exit code 2 before it writes anything.
TEST(Setup, TextfileTakesTheFolderAsScriptsPassItAndRefusesWhatIsNoFolderPath) {
  const std::wstring folder = Environment(L"FENNOW_TEXTFILE");
  ASSERT_NE(folder.find(L' '), std::wstring::npos) << "the test's folder needs a blank";
  struct Form {
    std::wstring arguments;
    std::wstring taken;
  };
  for (const Form& form : {
           Form{L"/TEXTFILE=" + folder + L"\\plain one", folder + L"\\plain one"},
           Form{L"\"/TEXTFILE=" + folder + L"\\whole option\"", folder + L"\\whole option"},
           Form{L"/TEXTFILE=\"" + folder + L"\\value only\"", folder + L"\\value only"},
           Form{L"\"/TEXTFILE=\\\\server\\share\\textfile inputs\"",
                L"\\\\server\\share\\textfile inputs"},
       }) {
    EXPECT_EQ(RunSetupLine(L"/S /LANG=1031 /NOAUTOSTART " + form.arguments), 0u) << form.arguments;
    EXPECT_EQ(RegistryString(kSettingsKey, L"TextfileDirectory"), form.taken) << form.arguments;
  }

  const fs::path program = InstallFolder() / L"Fennow.exe";
  // Marked a year back, as the file system keeps it.
  fs::last_write_time(program, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
  const auto marked = fs::last_write_time(program);
  for (const std::wstring& refused : {
           std::wstring(L"/TEXTFILE=textfile_inputs"),
           std::wstring(L"\"/TEXTFILE=windows_exporter\\textfile inputs\""),
           std::wstring(L"/TEXTFILE="),
           std::wstring(L"/TEXTFILE=\"\""),
           std::wstring(L"/TEXTFILE=C:textfile"),
           std::wstring(L"/TEXTFILE=\\textfile"),
           std::wstring(L"/TEXTFILE=1:\\textfile"),
           std::wstring(L"/TEXTFILE=C:\\text|file"),
           std::wstring(L"/TEXTFILE=C:\\textfile\\*"),
           std::wstring(L"/TEXTFILE=C:\\a:b"),
       }) {
    EXPECT_EQ(RunSetupLine(L"/S /LANG=1033 " + refused), 2u) << refused;
    EXPECT_EQ(RegistryString(kSettingsKey, L"TextfileDirectory"),
              L"\\\\server\\share\\textfile inputs")
        << refused;
    EXPECT_EQ(RegistryString(kSettingsKey, L"Installer Langurage"), L"1031") << refused;
    EXPECT_EQ(fs::last_write_time(program), marked) << refused << ": the program was replaced";
  }

  // The folder the panel wrote to, for the tests that follow.
  ASSERT_EQ(RunSetup(L"/S /LANG=1031 /NOAUTOSTART /TEXTFILE=" + folder), 0u);
  EXPECT_EQ(RegistryString(kSettingsKey, L"TextfileDirectory"), folder);
}

TEST(Setup, AnUpdateEndsTheRunningCopyKeepsTheTotalsAndCanDropTheStartAtLogon) {
  WriteFile(InstallFolder() / L"Fennow.ini", kTotals);
  ChildProcess fennow((InstallFolder() / L"Fennow.exe").wstring(), {}, L"C:\\windows");
  // Still showing its message, which holds the panel's start open.
  ASSERT_TRUE(Eventually([&] { return Dialog(fennow, L"Fennow") != nullptr; }));

  ASSERT_EQ(RunSetup(L"/S /LANG=1031 /NOAUTOSTART"), 0u);
  EXPECT_TRUE(fennow.Ended(kPatience)) << "the running copy was not ended";
  EXPECT_NE(ReadFile(InstallFolder() / L"Fennow.ini").find(kTotals), std::string::npos);
  EXPECT_FALSE(fs::exists(kTaskFile));
  EXPECT_EQ(RegistryString(kSettingsKey, L"Installer Langurage"), L"1031");
  // Without the option a copy shows within a second or two (the next test).
  EXPECT_FALSE(Eventually([] { return RunningCopy().has_value(); }, 3000))
      << "started again despite /NOAUTOSTART";
}

// The panel shown, its message answered: nothing but the setup's exit command reaches it.
TEST(Setup, ASilentUpdateEndsTheShownPanelReplacesTheProgramAndStartsItAgain) {
  const fs::path program = InstallFolder() / L"Fennow.exe";
  WriteFile(InstallFolder() / L"Fennow.ini", kTotals);
  // The setup writes the program with the time of the packed file.
  const auto marked = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  std::error_code marking;
  fs::last_write_time(program, marked, marking);
  ASSERT_FALSE(marking) << "the installed program cannot be marked: " << marking.message();
  ChildProcess fennow(program.wstring(), {}, L"C:\\windows");
  ASSERT_NE(StartWithPanel(fennow, false), nullptr);

  const DWORD startedAt = ::GetTickCount();
  ChildProcess setup(Environment(L"FENNOW_SETUP"), {L"/S", L"/LANG=1031"});
  ASSERT_TRUE(setup.started());
  const std::optional<DWORD> took = TimeToEnd(fennow, startedAt);
  ASSERT_TRUE(took.has_value()) << "the running copy was not ended";
  std::cout << "the update ended the shown panel's copy " << *took << " ms after its start\n";
  ASSERT_EQ(ExitCodeOnceEnded(setup), 0u);
  EXPECT_NE(fs::last_write_time(program), marked) << "the program was not replaced";
  EXPECT_NE(ReadFile(InstallFolder() / L"Fennow.ini").find(kTotals), std::string::npos);

  std::optional<DWORD> again;
  ASSERT_TRUE(Eventually([&] { return (again = RunningCopy()).has_value(); }))
      << "the ended copy was not started again";
  EXPECT_NE(*again, fennow.id());
  const ChildProcess restarted = ChildProcess::Open(*again);
  ASSERT_TRUE(restarted.started());
  EndStartedCopy(restarted);
}

// The metrics file the installed panel writes into the folder of /TEXTFILE=.
fs::path Metrics() { return fs::path(Environment(L"FENNOW_TEXTFILE")) / L"fennow.prom"; }

TEST(Setup, SilentUninstallEndsTheCopyInTheTrayLeavesOnlyTheTotalsAndAReinstallCarriesOn) {
  ASSERT_TRUE(RunSetup(L"/S /LANG=1031").has_value());
  ASSERT_TRUE(fs::exists(kTaskFile));
  ChildProcess inTheTray((InstallFolder() / L"Fennow.exe").wstring(), {}, L"C:\\windows");
  ASSERT_NE(StartWithPanel(inTheTray, true), nullptr);
  ASSERT_TRUE(Eventually([] { return fs::exists(Metrics()); }))
      << "the copy in the tray wrote none";
  const std::wstring command = *RegistryString(kUninstallKey, L"QuietUninstallString");
  int argc = 0;
  LPWSTR* argv = ::CommandLineToArgvW(command.c_str(), &argc);
  ASSERT_EQ(argc, 2);
  {
    // It copies itself to the temporary folder and goes on from there.
    const DWORD startedAt = ::GetTickCount();
    ChildProcess uninstall(argv[0], {argv[1]});
    ASSERT_TRUE(uninstall.started());
    ::LocalFree(argv);
    const std::optional<DWORD> took = TimeToEnd(inTheTray, startedAt);
    ASSERT_TRUE(took.has_value()) << "the copy in the tray was not ended";
    std::cout << "the uninstall ended the copy in the tray " << *took << " ms after its start\n";
    EXPECT_TRUE(Eventually([] { return !fs::exists(InstallFolder() / L"uninstall.exe"); }));
  }
  EXPECT_TRUE(Eventually([] { return !fs::exists(Metrics()); }))
      << "the exporter would serve the last totals for ever";
  EXPECT_TRUE(Eventually([] { return !KeyExists(kUninstallKey); }));
  EXPECT_EQ(FolderContents(InstallFolder()), kTotalsAndHistory);
  EXPECT_FALSE(KeyExists(kSettingsKey));
  EXPECT_FALSE(fs::exists(kShortcut));
  EXPECT_FALSE(fs::exists(kTaskFile));
  EXPECT_NE(ReadFile(InstallFolder() / L"Fennow.ini").find(kTotals), std::string::npos);

  ASSERT_EQ(RunSetup(L"/S /LANG=1031"), 0u);
  ChildProcess fennow((InstallFolder() / L"Fennow.exe").wstring());
  HWND panel = PassTheMessage(fennow).panel;
  ASSERT_NE(panel, nullptr);
  ::PostMessageW(panel, WM_COMMAND, IDM_EXIT, 0);
  EXPECT_TRUE(fennow.Ended(kPatience));
  // Read and written again by the reinstalled program: had it not found them, it would have
  // written empty totals.
  EXPECT_NE(ReadFile(InstallFolder() / L"Fennow.ini").find(kTotals), std::string::npos);
}

// As a fleet script removes it: the setup waits for the uninstaller, and everything it removes
// is gone the moment the setup has ended.
TEST(Setup, TheSetupsUninstallEndsOnlyOnceEverythingIsRemoved) {
  ASSERT_EQ(RunSetup(L"/S /LANG=1031 /TEXTFILE=" + Environment(L"FENNOW_TEXTFILE")), 0u);
  ChildProcess inTheTray((InstallFolder() / L"Fennow.exe").wstring(), {}, L"C:\\windows");
  ASSERT_NE(StartWithPanel(inTheTray, true), nullptr);
  ASSERT_TRUE(Eventually([] { return fs::exists(Metrics()); }))
      << "the copy in the tray wrote none";

  EXPECT_EQ(RunSetup(L"/S /UNINSTALL"), 0u);
  EXPECT_EQ(FolderContents(InstallFolder()), kTotalsAndHistory);
  EXPECT_FALSE(KeyExists(kUninstallKey));
  EXPECT_FALSE(KeyExists(kSettingsKey));
  EXPECT_FALSE(fs::exists(kShortcut));
  EXPECT_FALSE(fs::exists(kTaskFile));
  EXPECT_FALSE(fs::exists(Metrics()));
  EXPECT_TRUE(inTheTray.Ended(kPatience)) << "the copy in the tray was not ended";
  EXPECT_NE(ReadFile(InstallFolder() / L"Fennow.ini").find(kTotals), std::string::npos);

  // Nothing installed: nothing to do, and done.
  EXPECT_EQ(RunSetup(L"/S /UNINSTALL"), 0u);
  EXPECT_EQ(FolderContents(InstallFolder()), kTotalsAndHistory);
  ASSERT_EQ(RunSetup(L"/S /LANG=1031"), 0u);
}

// For each language: the id the program gets, and its texts as the program shows them, the about
// box's lines within their fields.
TEST(Setup, EveryLanguageOfTheFileIsWrittenForTheProgramAndShowsAsItStands) {
  for (DWORD id : LanguagesOfTheFile()) {
    const std::wstring language = std::to_wstring(id);
    SCOPED_TRACE(testing::Message() << "language " << id);
    ASSERT_EQ(RunSetup(L"/S /NOAUTOSTART /LANG=" + language), 0u);
    EXPECT_EQ(RegistryString(kSettingsKey, L"Installer Langurage"), language);

    ChildProcess fennow((InstallFolder() / L"Fennow.exe").wstring());
    const Started started = PassTheMessage(fennow);
    EXPECT_EQ(started.message, LanguageText(language, L"A004"));
    ASSERT_NE(started.panel, nullptr);
    HWND about = OpenAboutBox(started.panel);
    ASSERT_NE(about, nullptr);
    for (auto [control, key] :
         {std::pair{IDC_ABOUT_MAKER, L"A005"}, std::pair{IDC_ABOUT_PRODUCT, L"A006"},
          std::pair{IDC_ABOUT_COPYRIGHT, L"A007"}}) {
      HWND field = ::GetDlgItem(about, control);
      const std::wstring text = TextOf(field);
      EXPECT_EQ(text, LanguageText(language, key)) << key;
      RECT place;
      ::GetClientRect(field, &place);
      EXPECT_LE(TextWidth(text), place.right) << key << " does not fit its field";
    }
    ::PostMessageW(about, WM_COMMAND, IDCANCEL, 0);
    ::PostMessageW(started.panel, WM_COMMAND, IDM_EXIT, 0);
    EXPECT_TRUE(fennow.Ended(kPatience));
  }
  // Not a language of the setup: the first one.
  ASSERT_EQ(RunSetup(L"/S /NOAUTOSTART /LANG=1049"), 0u);
  EXPECT_EQ(RegistryString(kSettingsKey, L"Installer Langurage"), L"1033");
}

TEST(Setup, InstallsWhereDSaysAndUpdatesGoWhereTheLastInstallWent) {
  const fs::path elsewhere = L"C:\\Fennow elsewhere";
  ASSERT_EQ(RunSetup(L"/S /NOAUTOSTART /D=" + elsewhere.wstring()), 0u);
  EXPECT_EQ(RegistryString(kSettingsKey, L"install"), elsewhere.wstring());
  EXPECT_TRUE(fs::exists(elsewhere / L"Fennow.exe"));
  fs::remove(elsewhere / L"Fennow.exe");
  ASSERT_EQ(RunSetup(L"/S /NOAUTOSTART"), 0u);
  EXPECT_TRUE(fs::exists(elsewhere / L"Fennow.exe"));
  EXPECT_EQ(RegistryString(kSettingsKey, L"install"), elsewhere.wstring());
}

// Over a copy in the tray, clicked through as a user does: English, then Next to the end.
TEST(Setup, AnInteractiveUpdateEndsTheCopyInTheTrayAndItsFinishPageRunsTheProgram) {
  const std::optional<std::wstring> folder = RegistryString(kSettingsKey, L"install");
  ASSERT_TRUE(folder.has_value());
  ChildProcess fennow(*folder + L"\\Fennow.exe", {}, L"C:\\windows");
  ASSERT_NE(StartWithPanel(fennow, true), nullptr);

  const DWORD startedAt = ::GetTickCount();
  ChildProcess setup(Environment(L"FENNOW_SETUP"));
  ASSERT_TRUE(setup.started());
  HWND page = nullptr;
  ASSERT_TRUE(Eventually([&] { return (page = Dialog(setup, L"Installer Language")) != nullptr; }));
  HWND list = ChildOfClass(page, L"ComboBox");
  const LRESULT english = ::SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(L"English"));
  ASSERT_NE(english, CB_ERR);
  ::SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(english), 0);
  ::PostMessageW(page, WM_COMMAND, IDOK, 0);
  HWND wizard = nullptr;
  ASSERT_TRUE(
      Eventually([&] { return (wizard = Dialog(setup, L"KIVO Fennow Setup")) != nullptr; }));
  // Welcome, components, folder: each Next replaces the page inside the wizard.
  for (int next = 0; next < 3; ++next) {
    HWND shown = nullptr;
    ASSERT_TRUE(Eventually([&] { return (shown = ChildOfClass(wizard, L"#32770")) != nullptr; }));
    ::PostMessageW(wizard, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(Eventually([&] { return ChildOfClass(wizard, L"#32770") != shown; }))
        << "page " << next << " did not move on";
  }
  HWND run = nullptr;
  ASSERT_TRUE(Eventually([&] {
    return (run = DescendantOfClass(wizard, L"Button", L"&Run KIVO Fennow")) != nullptr;
  })) << "no Finish page offering to run the program";
  const std::optional<DWORD> took = TimeToEnd(fennow, startedAt);
  ASSERT_TRUE(took.has_value()) << "the copy in the tray was not ended";
  std::cout << "the interactive update, clicked through, ended the copy in the tray " << *took
            << " ms after its start\n";
  EXPECT_EQ(::SendMessageW(run, BM_GETCHECK, 0, 0), BST_CHECKED);
  ::Sleep(300);  // painted
  SaveScreenshot(wizard, L"setup-finish-page.bmp");

  ::PostMessageW(wizard, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(ExitCodeOnceEnded(setup), 0u);
  std::optional<DWORD> started;
  ASSERT_TRUE(Eventually([&] { return (started = RunningCopy()).has_value(); }))
      << "Finish did not run the program";
  const ChildProcess ran = ChildProcess::Open(*started);
  ASSERT_TRUE(ran.started());
  EndStartedCopy(ran);
}

TEST(Setup, TheUninstallerRemovesTheTotalsTooWhenTheUserTicksThat) {
  const std::optional<std::wstring> folder = RegistryString(kSettingsKey, L"install");
  ASSERT_TRUE(folder.has_value());
  WriteFile(fs::path(*folder) / L"Fennow.ini", kTotals);
  WriteFile(fs::path(*folder) / L"Fennow.journal", "FNJ1");
  ChildProcess uninstall(*folder + L"\\uninstall.exe");
  ASSERT_TRUE(uninstall.started());
  // It goes on as a copy of itself in the temporary folder.
  HWND wizard = nullptr;
  ASSERT_TRUE(Eventually([&] {
    ::EnumWindows(
        [](HWND w, LPARAM found) -> BOOL {
          // The caption ends in a blank.
          if (ClassName(w) != L"#32770" || !::IsWindowVisible(w) ||
              !TextOf(w).starts_with(L"KIVO Fennow Uninstall")) {
            return TRUE;
          }
          *reinterpret_cast<HWND*>(found) = w;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&wizard));
    return wizard != nullptr;
  }));
  ::PostMessageW(wizard, WM_COMMAND, IDOK, 0);  // past the confirmation
  HWND tree = nullptr;
  ASSERT_TRUE(
      Eventually([&] { return (tree = DescendantOfClass(wizard, L"SysTreeView32")) != nullptr; }));
  const auto item = [&](UINT which, HTREEITEM from) {
    return reinterpret_cast<HTREEITEM>(
        ::SendMessageW(tree, TVM_GETNEXTITEM, which, reinterpret_cast<LPARAM>(from)));
  };
  const HTREEITEM totals = item(TVGN_NEXT, item(TVGN_ROOT, nullptr));
  ASSERT_NE(totals, nullptr) << "no second item on the components page";
  const auto state = [&] {
    return ::SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(totals),
                          TVIS_STATEIMAGEMASK);
  };
  const LRESULT untouched = state();
  ::SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(totals));
  ::PostMessageW(tree, WM_KEYDOWN, VK_SPACE, 0);
  ASSERT_TRUE(Eventually([&] { return state() != untouched; })) << "the box did not take the tick";
  ::Sleep(300);  // painted
  SaveScreenshot(wizard, L"uninstall-components-page.bmp");

  ::PostMessageW(wizard, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(Eventually([&] { return !fs::exists(*folder); })) << "the folder stayed";
  EXPECT_FALSE(KeyExists(kSettingsKey));
  EXPECT_TRUE(Eventually([&] {
    ::PostMessageW(wizard, WM_COMMAND, IDOK, 0);  // Close, once it has finished
    return !::IsWindow(wizard);
  }));
}

}  // namespace
}  // namespace fennow
