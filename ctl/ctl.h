#pragma once
// fennowctl: the maker's drives and the stored totals on a command line (status), and the refresh
// cycle without a panel (watch). The system's part (drives, rights, the store's lock, the stop
// signal) sits behind CtlSystem; everything else is here.

#include <chrono>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/journal.h"
#include "common/utf8.h"
#include "driveaccess/device.h"

namespace fennow {

enum CtlExit : int {
  kCtlDone = 0,
  kCtlNoDrive = 1,
  kCtlCannotRun = 2,  // bad usage, an unreadable or held store, or drives the system refuses us
  kCtlUnsaved = 3,    // a watch stopped with minutes that its store could not take
};

class CtlSystem {
 public:
  virtual ~CtlSystem() = default;
  // This system's drives; they tell when the system refuses them for want of rights.
  virtual DriveBus& Drives() = 0;
  // The accumulation file when --store names none.
  virtual std::wstring DefaultStore() = 0;
  // Takes the store for this watch, against every other watch, for the rest of the process, and
  // takes the stop request (SIGTERM, Ctrl+C) from here on. Empty on success, else why the store
  // cannot be had.
  virtual std::string StartWatch(const std::wstring& store) = 0;
  // Why the panel, which keeps the totals itself, is taken to be running; empty when it is not.
  virtual std::string PanelRunning() = 0;
  // Waits out the interval; false when a stop was asked for before or during it.
  virtual bool Wait(std::chrono::milliseconds interval) = 0;
  // Tells a running watch's trouble at once, one line on standard error.
  virtual void Report(const std::string& line) = 0;
  // Tells a running watch's progress at once, one line on standard output.
  virtual void Print(const std::string& line) = 0;
  // The time of day here, for the watch's lines.
  virtual std::tm LocalTime() = 0;
  // Now, with the offset of the time zone here, for the days of history.
  virtual JournalTime Now() = 0;
};

// args are the command line after the program's name. out and err get what the program prints,
// err one line per error, also for a failure such as running out of memory. Returns the exit code.
int RunFennowCtl(const std::vector<std::wstring>& args, CtlSystem& system, std::string& out,
                 std::string& err);

// A path in a few letters, for the name of what stands for it elsewhere: 16 hex digits of its
// FNV-1a hash, 64 bits.
std::string PathDigest(std::string_view path);

}  // namespace fennow
