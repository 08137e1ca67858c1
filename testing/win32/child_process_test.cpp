// The launcher of the tests and benchmarks, on programs Wine brings (cmd.exe, ping.exe) and on the
// help tests' stand-in browser, which writes down the command line it got.

#include "testing/win32/child_process.h"

#include <gtest/gtest.h>
#include <windows.h>
// shellapi.h needs windows.h before it.
#include <shellapi.h>

#include <list>
#include <string>
#include <vector>

#include "testing/test_folder.h"
#include "testing/win32/desktop.h"

namespace fennow::test {
namespace {

constexpr DWORD kPatience = 20000;  // milliseconds a short program gets to end

std::wstring SystemProgram(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = L"";
  ::GetSystemDirectoryW(folder, MAX_PATH);
  return std::wstring(folder) + L"\\" + name;
}

// Two minutes of pinging: a child that runs on until it is ended.
ChildProcess LongRunning() {
  return ChildProcess(SystemProgram(L"ping.exe"), {L"-n", L"120", L"127.0.0.1"});
}

// Whether the process behind id has ended, seen through a handle of its own, which stays valid
// after the child's object has closed its handle.
class Watched {
 public:
  explicit Watched(DWORD id) : id_(id), handle_(::OpenProcess(SYNCHRONIZE, FALSE, id)) {}
  ~Watched() {
    if (handle_ != nullptr) ::CloseHandle(handle_);
  }
  Watched(const Watched&) = delete;
  Watched& operator=(const Watched&) = delete;
  DWORD id() const { return id_; }
  bool open() const { return handle_ != nullptr; }
  bool ended() const { return ::WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0; }

 private:
  DWORD id_;
  HANDLE handle_;
};

TEST(ChildProcess, TellsTheExitCodeOnceEnded) {
  // 259 is STILL_ACTIVE's value, which a program may end with too.
  for (const DWORD code : {0UL, 7UL, 259UL}) {
    SCOPED_TRACE(code);
    const ChildProcess cmd(SystemProgram(L"cmd.exe"), {L"/c", L"exit " + std::to_wstring(code)});
    ASSERT_TRUE(cmd.started()) << cmd.error();
    ASSERT_TRUE(cmd.Ended(kPatience));
    EXPECT_FALSE(cmd.Running());
    EXPECT_EQ(cmd.ExitCode(), code);
  }
}

TEST(ChildProcess, HandsEachArgumentOverAsItIs) {
  const TestFolder dir;
  const std::wstring log = dir.Directory() + L"command line.txt";
  ::SetEnvironmentVariableW(L"FENNOW_TEST_BROWSER_LOG", log.c_str());
  const std::vector<std::wstring> arguments = {
      L"plain",      L"two words",  L"C:\\Some folder\\", L"",
      L"say \"hi\"", L"back\\\\\"", L"tab\there",         L"\\\\server\\share"};
  const std::wstring program = ProgramDirectory() + L"tray_program\\iexplore.exe";
  const ChildProcess browser(program, arguments);
  ::SetEnvironmentVariableW(L"FENNOW_TEST_BROWSER_LOG", nullptr);
  ASSERT_TRUE(browser.started()) << browser.error();
  ASSERT_TRUE(browser.Ended(kPatience));
  ASSERT_EQ(browser.ExitCode(), 0u);

  const std::string bytes = dir.Read(L"command line.txt");
  const std::wstring line(reinterpret_cast<const wchar_t*>(bytes.data()),
                          bytes.size() / sizeof(wchar_t));
  int count = 0;
  LPWSTR* argv = ::CommandLineToArgvW(line.c_str(), &count);
  ASSERT_NE(argv, nullptr);
  const std::vector<std::wstring> parsed(argv, argv + count);
  ::LocalFree(argv);
  ASSERT_FALSE(parsed.empty());
  EXPECT_EQ(parsed.front(), program);
  EXPECT_EQ(std::vector<std::wstring>(parsed.begin() + 1, parsed.end()), arguments) << line;
}

TEST(ChildProcess, WritesStandardOutputAndErrorToNewFiles) {
  const TestFolder dir;
  dir.Write(L"out.txt", "what an earlier run left, longer than the new output");
  const ChildProcess cmd(SystemProgram(L"cmd.exe"), {L"/c", L"echo out&>&2 echo err"},
                         dir.Path() / L"out.txt", dir.Path() / L"err.txt");
  ASSERT_TRUE(cmd.started()) << cmd.error();
  ASSERT_TRUE(cmd.Ended(kPatience));
  EXPECT_EQ(cmd.ExitCode(), 0u);
  EXPECT_EQ(dir.Read(L"out.txt"), "out\r\n");
  EXPECT_EQ(dir.Read(L"err.txt"), "err\r\n");
}

TEST(ChildProcess, OneStillRunningIsEndedWithItsObject) {
  // Held until the end: a process whose last handle is closed may lend its id to another.
  std::list<Watched> watched;
  {
    const ChildProcess child = LongRunning();
    ASSERT_TRUE(child.Running()) << child.error();
    EXPECT_EQ(child.ExitCode(), std::nullopt);
    EXPECT_FALSE(child.Ended(0));
    watched.emplace_back(child.id());
  }
  {
    // Moved, it lives on in its new object; one that takes another in ends what it held.
    ChildProcess first = LongRunning();
    ChildProcess second = LongRunning();
    ASSERT_TRUE(first.Running() && second.Running());
    const Watched& replaced = watched.emplace_back(first.id());
    watched.emplace_back(second.id());
    ChildProcess moved(std::move(first));
    EXPECT_FALSE(first.started());  // NOLINT(bugprone-use-after-move): what a move leaves
    EXPECT_TRUE(moved.Running());
    moved = std::move(second);
    EXPECT_TRUE(replaced.ended()) << "the process it held before runs on";
    EXPECT_TRUE(moved.Running());
  }
  {
    // One that another process started, opened by its id.
    const ChildProcess started = LongRunning();
    ASSERT_TRUE(started.Running());
    { const ChildProcess opened = ChildProcess::Open(started.id()); }
    EXPECT_TRUE(started.Ended(0)) << "the opened one did not end it";
  }
  for (const Watched& process : watched) {
    ASSERT_TRUE(process.open());
    EXPECT_TRUE(process.ended()) << "process " << process.id() << " runs on";
  }
}

TEST(ChildProcess, OneThatCannotStartSaysWhyAndEndsNothing) {
  const TestFolder dir;
  const std::wstring missing = dir.Directory() + L"no such program.exe";
  const ChildProcess cases[] = {
      ChildProcess(missing),
      ChildProcess(missing, {}, dir.Path() / L"out.txt", dir.Path() / L"err.txt"),
      // Its output cannot be written.
      ChildProcess(SystemProgram(L"cmd.exe"), {L"/c", L"exit 0"}, dir.Path() / L"none" / L"out",
                   dir.Path() / L"none" / L"err"),
      ChildProcess::Open(0),
  };
  for (const ChildProcess& c : cases) {
    EXPECT_FALSE(c.started());
    EXPECT_NE(c.error(), 0u);
    EXPECT_FALSE(c.Running());
    EXPECT_FALSE(c.Ended(0));
    EXPECT_EQ(c.ExitCode(), std::nullopt);
  }
}

}  // namespace
}  // namespace fennow::test
