#include "testing/win32/child_process.h"

#include <utility>

namespace fennow::test {
namespace {

// A terminated process is gone within milliseconds; the bound only keeps a stuck one from
// holding up the whole run.
constexpr DWORD kEndBound = 5000;

// The program's own path is quoted as it stands: argv[0] knows no escapes. An argument is quoted
// only where it must be, with the backslashes before a quote doubled, so that a program that reads
// its command line itself (the setup's /S and /D=) finds its plain words as they were given.
std::wstring CommandLine(const std::wstring& program, const std::vector<std::wstring>& arguments) {
  std::wstring line = L"\"" + program + L"\"";
  for (const std::wstring& argument : arguments) {
    line += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
      line += argument;
      continue;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
      if (c == L'\\') {
        ++backslashes;
        continue;
      }
      line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
      line += c;
      backslashes = 0;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
  }
  return line;
}

HANDLE Inheritable(const std::filesystem::path& file) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ChildProcess::ChildProcess(const std::wstring& program, const std::vector<std::wstring>& arguments,
                           const std::wstring& folder) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  Start(program, arguments, folder.empty() ? nullptr : folder.c_str(), startup, false);
}

ChildProcess::ChildProcess(const std::wstring& program, const std::vector<std::wstring>& arguments,
                           const std::filesystem::path& output,
                           const std::filesystem::path& errors) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = Inheritable(output);
  startup.hStdError = Inheritable(errors);
  if (startup.hStdOutput == INVALID_HANDLE_VALUE || startup.hStdError == INVALID_HANDLE_VALUE) {
    error_ = ::GetLastError();
  } else {
    Start(program, arguments, nullptr, startup, true);
  }
  for (const HANDLE file : {startup.hStdOutput, startup.hStdError}) {
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  }
}

void ChildProcess::Start(const std::wstring& program, const std::vector<std::wstring>& arguments,
                         const wchar_t* folder, STARTUPINFOW& startup, bool inherit) {
  std::wstring line = CommandLine(program, arguments);
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, inherit ? TRUE : FALSE, 0,
                        nullptr, folder, &startup, &info)) {
    error_ = ::GetLastError();
    return;
  }
  ::CloseHandle(info.hThread);
  process_ = info.hProcess;
  id_ = info.dwProcessId;
}

ChildProcess ChildProcess::Open(DWORD id) {
  ChildProcess opened;
  opened.process_ =
      ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (opened.process_ == nullptr) {
    opened.error_ = ::GetLastError();
  } else {
    opened.id_ = id;
  }
  return opened;
}

ChildProcess::~ChildProcess() { End(); }

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : process_(std::exchange(other.process_, nullptr)),
      id_(std::exchange(other.id_, 0)),
      error_(std::exchange(other.error_, 0)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    End();
    process_ = std::exchange(other.process_, nullptr);
    id_ = std::exchange(other.id_, 0);
    error_ = std::exchange(other.error_, 0);
  }
  return *this;
}

void ChildProcess::End() {
  if (process_ == nullptr) return;
  if (Running()) {
    ::TerminateProcess(process_, 1);
    ::WaitForSingleObject(process_, kEndBound);
  }
  ::CloseHandle(process_);
  process_ = nullptr;
}

bool ChildProcess::Running() const {
  return process_ != nullptr && ::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

bool ChildProcess::Ended(DWORD milliseconds) const {
  return process_ != nullptr && ::WaitForSingleObject(process_, milliseconds) == WAIT_OBJECT_0;
}

std::optional<DWORD> ChildProcess::ExitCode() const {
  DWORD code = 0;
  // Asked of its state, not of the code: a program may end with STILL_ACTIVE's 259.
  if (!Ended(0) || !::GetExitCodeProcess(process_, &code)) return std::nullopt;
  return code;
}

}  // namespace fennow::test
