#pragma once
// A program that a test or a benchmark starts and watches from outside. It is ended with the
// object that holds it, so that a failed check leaves no copy running into the next test.

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fennow::test {

class ChildProcess {
 public:
  // Starts program with arguments, each reaching the program's argv as given (one without
  // blanks or quotes goes into the command line as it stands), in folder (this process's current
  // folder when empty).
  explicit ChildProcess(const std::wstring& program,
                        const std::vector<std::wstring>& arguments = {},
                        const std::wstring& folder = {});
  // The same in this process's current folder, its standard output and standard error written to
  // files made new: the only case in which it inherits this process's inheritable handles.
  ChildProcess(const std::wstring& program, const std::vector<std::wstring>& arguments,
               const std::filesystem::path& output, const std::filesystem::path& errors);
  // A process that another one started, such as a copy the setup ran, watched and ended as one
  // of ours; not started() when it cannot be opened.
  static ChildProcess Open(DWORD id);

  // Ends it if it still runs, and waits a bounded while for its end.
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return process_ != nullptr; }
  // The system's error code of a start that failed.
  DWORD error() const { return error_; }
  DWORD id() const { return id_; }
  HANDLE handle() const { return process_; }

  bool Running() const;
  // Whether it has ended, waiting up to milliseconds for that.
  bool Ended(DWORD milliseconds) const;
  // How it ended; none while it runs or when it never started.
  std::optional<DWORD> ExitCode() const;

 private:
  ChildProcess() = default;
  void Start(const std::wstring& program, const std::vector<std::wstring>& arguments,
             const wchar_t* folder, STARTUPINFOW& startup, bool inherit);
  void End();

  HANDLE process_ = nullptr;
  DWORD id_ = 0;
  DWORD error_ = 0;
};

}  // namespace fennow::test
