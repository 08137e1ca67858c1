/*
 * Parses fennowctl's arguments, runs one of three commands and turns the outcome into text and an
 * exit code. RunFennowCtl wraps RunCommand, which finds the command, has Parse fill an Options
 * from the kOptions table and hands it to Status, Watch or History. Status and Watch both read
 * drives through EveryDriveCycle, the first over a store it never writes, the second over the
 * accumulation file and its journal. History touches no drive and sums the journal beside the
 * store. Output gathers in out and failures in err, while a watch prints and reports through
 * CtlSystem as it goes.
 */
#include "ctl/ctl.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>

#include "accounting/accumulation_file.h"
#include "accounting/history.h"
#include "accounting/journal.h"
#include "accounting/refresh_cycle.h"
#include "accounting/savings.h"
#include "common/fixed_decimal.h"
#include "common/install.h"
#include "common/whole_file.h"
#include "discovery/drive_list.h"
#include "discovery/drive_scanner.h"
#include "discovery/model_table.h"
#include "driveaccess/drive_queries.h"
#include "driveaccess/pass_through.h"
#include "driveaccess/simulated_bus.h"
#include "fennow_version.h"
#include "fleet/metrics_file.h"
#include "presentation/display_rules.h"
#include "presentation/history_csv.h"
#include "presentation/localization.h"

namespace fennow {
namespace {

constexpr char kCommandsHelp[] =
    "  status               lists the KIVO drives with their counters, then the stored totals\n"
    "  watch                files every drive's readings into the store each interval, until\n"
    "                       Ctrl+C (or SIGTERM on Linux); one line on standard output per cycle\n"
    "  history              the savings of each day and model from the journal beside the store\n";
constexpr char kHelpEnd[] =
    "  An option's value may also follow an equals sign: --store=FILE.\n"
    "exit codes: 0 done; 1 no KIVO drive found; 2 bad usage, a store that cannot be read or is\n"
    "held, or drives the system refuses for want of rights; 3 a watch stopped with minutes that\n"
    "its store could not take\n";
constexpr double kDefaultIntervalMinutes = 30;
constexpr int kDefaultHistoryDays = 30;
constexpr int kLongestHistoryDays = 100 * 366;
// This floor keeps Watch from rounding the interval to a wait of zero: 1/60000 of a minute becomes
// 1 ms.
constexpr double kShortestIntervalMinutes = 1.0 / 60'000;  // a millisecond
constexpr double kLongestIntervalMinutes = 366 * 24 * 60;

// The scan lists no drive for anyone here; it only fills the slots.
struct NoDriveList final : DriveList {
  void ResetContent() override {}
  void AddString(const std::wstring&) override {}
  void SetCurSel(int) override {}
  int GetCurSel() const override { return -1; }
};

struct NoDisplay final : Display {
  void UpdateDisplay(std::int32_t, const LedgerEntry&) override {}
};

// What status gives the cycle: the store it read beforehand, and never writes.
struct StoreAlreadyRead final : AccumulationStore {
  // Does nothing, so the cycle keeps the totals that Status has already put into the ledger.
  void LoadAccumulation(SavingsLedger&) override {}
  StoreSave SaveAccumulation(const SavingsLedger&) override { return {}; }
  std::optional<StoredTotals> Stored() const override { return std::nullopt; }
};

// The panel's cycle for every drive the scan keeps, on the fennowctl side of things.
class EveryDriveCycle {
 public:
  // The store and the journal are held by reference and pointer, not owned, so both must outlive
  // this object. Status passes no journal.
  EveryDriveCycle(DriveBus& bus, AccumulationStore& store, Journal* journal = nullptr)
      : scanner_(bus, list_, ledger_.listFillingFlag()),
        counter_(bus),
        store_(store),
        journal_(journal) {
    ledger_.SetFirstReadingFlags(true);  // the first reading of each code only sets its baseline
  }
  // The ledger and the current drive carry over from one run to the next, so a watch must use one
  // object for all its cycles: a new one would take every reading as a first one again.
  CycleResult Run(CycleExport* exporter = nullptr) {
    return RunRefreshCycle(
        {scanner_, counter_, store_, display_, CycleReads::kEveryKeptDrive, journal_, exporter},
        ledger_, current_);
  }
  // Open to the callers because Status fills it from the store before the run, and Watch saves it
  // once more after its loop.
  SavingsLedger& ledger() { return ledger_; }
  const SlotTable& slots() const { return scanner_.slots(); }

 private:
  // Members are built in the order they stand here: the ledger and the list must come before
  // scanner_, whose constructor is given the list and the ledger's flag.
  SavingsLedger ledger_;
  NoDriveList list_;
  DriveScanner scanner_;
  BusCounterReader counter_;
  AccumulationStore& store_;
  Journal* journal_;
  NoDisplay display_;
  CurrentDrive current_;
};

// One bit each, so that an option can name several commands: kStatus | kHistory is 5, and 5 &
// kWatch is 0.
enum Command : unsigned { kStatus = 1, kWatch = 2, kHistory = 4 };

constexpr std::pair<std::wstring_view, Command> kCommands[] = {
    {L"status", kStatus}, {L"watch", kWatch}, {L"history", kHistory}};

// The defaults stand for options not given. No store means the system's default one, no simulate
// the system's own drives, and no textfile that a watch exports no metrics.
struct Options {
  bool help = false;
  bool json = false;
  bool prom = false;
  bool csv = false;
  int days = kDefaultHistoryDays;
  std::optional<std::wstring> store;
  std::optional<std::wstring> textfile;
  std::optional<std::wstring> simulate;
  double intervalMinutes = kDefaultIntervalMinutes;
};

struct UsageError {
  std::string message;
};

// The whole text has to be a number: "30x" stops the parse before the end and gives nothing.
// from_chars ignores the locale, so the decimal sign is a point everywhere.
std::optional<double> Minutes(const std::wstring& text) {
  const std::string narrow = Utf8(text);
  double value = 0;
  const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
  if (narrow.empty() || error != std::errc{} || end != narrow.data() + narrow.size()) return {};
  // Written as a negated range so that "nan", which from_chars accepts, is refused too: every
  // comparison with it is false.
  if (!(value >= kShortestIntervalMinutes && value <= kLongestIntervalMinutes)) return {};
  return value;
}

// What an option does with its value (empty for a flag): the error when the value is wrong.
using TakeOption = std::optional<std::string> (*)(Options&, const std::wstring&);

// An option's name, its value's name in the usage (empty: a flag), the commands that take it,
// whether it is one of the output forms (of which one at most is given), its help, and what it
// does. Usage and help list them in this order; <STORE> stands for the default store.
struct OptionSpec {
  std::wstring_view name;
  std::string_view value;
  unsigned commands;
  bool form;
  std::string_view help;
  TakeOption take;
};

// A path option's value; an empty one is refused with the words of what it names.
std::optional<std::string> TakePath(std::optional<std::wstring>& into, const std::wstring& value,
                                    std::string_view what, std::string_view needs) {
  // An empty value comes from --store= or from an empty argument.
  if (value.empty()) return std::string(what) + " needs " + std::string(needs);
  into = value;
  return {};
}

// Parse, UsageOf and Help all work from this table, so a new option needs a row here and a field
// in Options. The output forms of one command must follow each other without another of its
// options between them, because UsageOf joins a form only to the form shown just before it.
constexpr OptionSpec kOptions[] = {
    {L"--days", "N", kHistory, false, "history of the last N days, today included; 30 unless told",
     [](Options& o, const std::wstring& value) -> std::optional<std::string> {
       // The number is parsed straight into o.days. A refused one, such as 0, may stay there, but
       // Parse then returns the error and not the options.
       const std::string narrow = Utf8(value);
       const auto [end, error] =
           std::from_chars(narrow.data(), narrow.data() + narrow.size(), o.days);
       // The end is compared so that "7d" is refused instead of being read as 7.
       if (narrow.empty() || error != std::errc{} || end != narrow.data() + narrow.size() ||
           o.days < 1 || o.days > kLongestHistoryDays) {
         return "--days takes a whole number of days from 1 to " +
                std::to_string(kLongestHistoryDays);
       }
       return {};
     }},
    {L"--interval", "MINUTES", kWatch, false,
     "the time between two cycles, 30 unless told; decimals allowed",
     [](Options& o, const std::wstring& value) -> std::optional<std::string> {
       const auto minutes = Minutes(value);
       if (!minutes) {
         return "--interval takes minutes, from a millisecond's worth up to a year, such as 30 or "
                "0.5";
       }
       o.intervalMinutes = *minutes;
       return {};
     }},
    {L"--textfile", "DIR", kWatch, false,
     "the watch replaces DIR/fennow.prom, those metrics, after each cycle",
     [](Options& o, const std::wstring& value) {
       return TakePath(o.textfile, value, "--textfile", "a folder");
     }},
    {L"--json", "", kStatus | kHistory, true, "status or history as one JSON object",
     [](Options& o, const std::wstring&) -> std::optional<std::string> {
       o.json = true;
       return {};
     }},
    {L"--prom", "", kStatus, true, "status as Prometheus metrics (text format 0.0.4)",
     [](Options& o, const std::wstring&) -> std::optional<std::string> {
       o.prom = true;
       return {};
     }},
    {L"--csv", "", kHistory, true, "history as a header line and one row per day and model",
     [](Options& o, const std::wstring&) -> std::optional<std::string> {
       o.csv = true;
       return {};
     }},
    {L"--store", "FILE", kStatus | kWatch | kHistory, false,
     "the accumulation file instead of <STORE>",
     [](Options& o, const std::wstring& value) {
       return TakePath(o.store, value, "--store", "a file name");
     }},
    {L"--simulate", "DIR", kStatus | kWatch, false,
     "the drives of DIR/SimDrives.ini instead of the system's",
     [](Options& o, const std::wstring& value) {
       return TakePath(o.simulate, value, "--simulate", "a folder");
     }},
};

// A value cannot start as an option does; a negative number is a value, if a wrong one.
bool LooksLikeOption(const std::wstring& arg) {
  // "--json" and "-x" look like options; "-5", "-.5" and a lone "-" do not. A negative number thus
  // reaches the option's own check, which names the range it takes.
  return arg.size() > 1 && arg[0] == L'-' && arg[1] != L'.' && (arg[1] < L'0' || arg[1] > L'9');
}

// An option as the usage and the help show it: --store FILE.
std::string Shown(const OptionSpec& option) {
  std::string shown = Utf8(std::wstring(option.name));
  if (!option.value.empty()) shown.append(" ").append(option.value);
  return shown;
}

// Builds one command's part of the usage from the rows that carry its bit, with the output forms
// together in one pair of brackets.
std::string UsageOf(std::wstring_view name, Command command) {
  std::string usage = "fennowctl " + Utf8(std::wstring(name));
  bool inForms = false;
  for (const OptionSpec& option : kOptions) {
    if ((option.commands & command) == 0) continue;
    const std::string shown = Shown(option);
    if (option.form && inForms) {
      // Goes in before the closing bracket of the form shown last: " [--json]" becomes " [--json |
      // --prom]".
      usage.insert(usage.size() - 1, " | " + shown);
      continue;
    }
    usage += " [" + shown + "]";
    inForms = option.form;
  }
  return usage;
}

// The usage line of every command.
std::string Usage() {
  std::string usage = "usage:";
  for (const auto& [name, command] : kCommands) usage += " " + UsageOf(name, command) + " |";
  return usage + " fennowctl --help | fennowctl --version";
}

std::string Help(const std::wstring& defaultStore) {
  std::string help = Usage() + "\n" + kCommandsHelp;
  // Names are padded to 21 characters, and a longer one still gets one space: "--interval MINUTES"
  // has 18, so 3 spaces follow.
  constexpr std::size_t kColumn = 21;
  for (const OptionSpec& option : kOptions) {
    std::string shown = Shown(option);
    shown.resize(std::max(shown.size() + 1, kColumn), ' ');
    std::string text(option.help);
    if (const std::size_t at = text.find("<STORE>"); at != std::string::npos) {
      // 7 is the length of <STORE>; only the first one in a text is replaced.
      text.replace(at, 7, Utf8(defaultStore));
    }
    help.append("  ").append(shown).append(text).append("\n");
  }
  return help + kHelpEnd;
}

// Each option once and one output form at most, each only for the commands that take it; --help
// ends the parse.
std::variant<Options, UsageError> Parse(Command command, const std::vector<std::wstring>& args) {
  Options options;
  std::vector<const OptionSpec*> given;
  bool form = false;
  // args[0] is the command's own name, so args must not be empty; RunCommand has matched it by
  // then.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::wstring& arg = args[i];
    // Only an argument that starts with -- is split, and at its first equals sign: --store=a=b
    // gives the value "a=b", while a plain a=b stays whole and is refused as unexpected.
    const std::size_t equals = arg.rfind(L"--", 0) == 0 ? arg.find(L'=') : std::wstring::npos;
    const std::wstring name = arg.substr(0, equals);
    // No value and an empty value are kept apart: --store may still take the next argument,
    // --store= has already been given an empty one.
    std::optional<std::wstring> value;
    if (equals != std::wstring::npos) value = arg.substr(equals + 1);
    // Arguments before it have been checked by now, so an earlier mistake is reported instead of
    // the help. --help=x does not count as help and is refused further down.
    if ((name == L"--help" || name == L"-h") && !value) {
      options.help = true;
      return options;
    }
    const UsageError unexpected{"unexpected argument for " + Utf8(args[0]) + ": " + Utf8(arg)};
    const OptionSpec* option = nullptr;
    // An option that belongs to another command stays unfound, so history --prom is refused just
    // as an unknown name is.
    for (const OptionSpec& o : kOptions) {
      if (o.name == name && (o.commands & command) != 0) option = &o;
    }
    // Refuses, in this order, an unknown option, a flag with a value (--json=1), an option given
    // twice, and a second output form (--json --prom). The null test must come first, as the
    // others look into the option. Comparing pointers is enough to find a repeat, since each
    // points at a row of kOptions.
    if (option == nullptr || (option->value.empty() && value) ||
        std::find(given.begin(), given.end(), option) != given.end() || (option->form && form)) {
      return unexpected;
    }
    if (!option->value.empty() && !value) {
      if (i + 1 == args.size()) return UsageError{Utf8(name) + " needs a value"};
      // Keeps a forgotten value from swallowing the next option: in --store --json, --json is not
      // taken as a file name. The form with an equals sign skips this check and can carry such a
      // value.
      if (LooksLikeOption(args[i + 1])) {
        return UsageError{Utf8(name) + " needs a value, not the option " + Utf8(args[i + 1]) +
                          " (" + Utf8(name) + "=" + Utf8(args[i + 1]) + " if that is the value)"};
      }
      // Steps over the value, so that the loop does not take it for an argument of its own.
      value = args[++i];
    }
    if (const auto wrong = option->take(options, value.value_or(L"")); wrong) {
      return UsageError{*wrong};
    }
    given.push_back(option);
    form = form || option->form;
  }
  return options;
}

// A folder as a prefix of the names in it; a slash serves on Windows as well.
std::wstring FolderPrefix(std::wstring folder) {
  // "sim" becomes "sim/"; a folder that already ends in either slash is left alone, so a name can
  // be appended directly.
  if (folder.empty() || (folder.back() != L'/' && folder.back() != L'\\')) folder += L'/';
  return folder;
}

// Why --simulate cannot give any drives; empty when its folder holds SimDrives.ini.
std::string SimulationMissing(const std::wstring& folder) {
  if (KindOf(folder) != PathKind::kFolder) return "--simulate: there is no folder " + Utf8(folder);
  if (KindOf(FolderPrefix(folder) + kSimulatedDrivesFileName) != PathKind::kFile) {
    return "--simulate: there is no " + Utf8(kSimulatedDrivesFileName) + " in " + Utf8(folder);
  }
  return {};
}

// What stat says of the store, before anything opens it: the open of a device may act on it.
ReadOutcome StoreKind(const std::wstring& store) {
  // A path with nothing at it passes as kRead too, because a store that does not exist yet is no
  // trouble. Whether a file can be read shows only when it is opened.
  const PathKind kind = KindOf(store);
  return kind == PathKind::kFolder || kind == PathKind::kOther ? ReadOutcome::kNotAFile
                                                               : ReadOutcome::kRead;
}

// Why the store cannot be taken as it is; empty when it was read or is not there yet.
std::string StoreTrouble(const std::wstring& store, ReadOutcome read) {
  switch (read) {
    case ReadOutcome::kRead:
    case ReadOutcome::kMissing:
      return {};
    case ReadOutcome::kNotAFile: {
      // The kind is asked for once more only to choose the words.
      return "the store " + Utf8(store) +
             (KindOf(store) == PathKind::kFolder ? " is a folder, not a file"
                                                 : " is not a regular file");
    }
    default:
      return "cannot read the store " + Utf8(store);
  }
}

// The drives of --simulate DIR, or the system's.
class DriveSource {
 public:
  // Owns the simulated bus and keeps a reference to system, so it has to outlive every cycle built
  // on bus(). Status and Watch declare it before their cycle for that reason.
  DriveSource(const Options& options, CtlSystem& system) : system_(system) {
    if (!options.simulate) return;
    simulated_ = std::make_unique<SimulatedDriveBus>(FolderPrefix(*options.simulate));
  }
  DriveBus& bus() {
    if (simulated_) return *simulated_;
    return system_.Drives();
  }

 private:
  CtlSystem& system_;
  std::unique_ptr<SimulatedDriveBus> simulated_;
};

// One drive as status reports it.
struct DriveState {
  // Points into the cycle's slot table, so the cycle must live as long as the state is used.
  const DriveSlot* slot;
  std::int32_t status;
  // Empty when the reading failed; status then tells why.
  std::optional<std::int32_t> counter;
};

std::string JsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string json = "\"";
  for (const char c : text) {
    // Through unsigned char, because where char is signed a byte such as 0xE9 would be negative
    // and give an index outside kHex.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      // INQUIRY texts are single bytes: each stands for the character of the same number.
      json += "\\u00";
      json += kHex[byte >> 4];
      json += kHex[byte & 0xF];
    } else {
      json += c;
    }
  }
  return json + "\"";
}

// A model with nothing counted is left out of the totals, both in the JSON and in the text.
bool HasTotals(const AccumulationRecord& r) {
  return r.days != 0 || r.hours != 0 || r.minutes != 0 || r.wh != 0 || r.co2 != 0;
}

// An array of one-line objects, one a line.
std::string JsonArray(const std::vector<std::string>& objects) {
  if (objects.empty()) return "[]";
  std::string json = "[";
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // The separator stands before each object but the first, since JSON allows no comma after the
    // last.
    json += (i == 0 ? "\n    " : ",\n    ") + objects[i];
  }
  return json + "\n  ]";
}

std::string StatusJson(const std::vector<DriveState>& drives, const SavingsLedger& ledger) {
  std::vector<std::string> drivesJson;
  drivesJson.reserve(drives.size());
  for (const DriveState& d : drives) {
    drivesJson.push_back("{\"device\": " + JsonString(d.slot->device) +
                         ", \"vendor\": " + JsonString(d.slot->inquiry.vendor) +
                         ", \"product\": " + JsonString(d.slot->inquiry.product) +
                         ", \"modelCode\": " + std::to_string(d.slot->modelCode) +
                         ", \"label\": " + JsonString(Utf8(d.slot->listLabel)) +
                         ", \"counter\": " + (d.counter ? std::to_string(*d.counter) : "null") +
                         ", \"status\": " + std::to_string(d.status) + "}");
  }
  std::vector<std::string> totalsJson;
  // The totals go by model code and not by drive, so a model whose drive is no longer connected is
  // still listed. Both end codes are included.
  for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
    const AccumulationRecord& r = ledger[code].accumulated;
    if (!HasTotals(r)) continue;
    totalsJson.push_back(
        "{\"modelCode\": " + std::to_string(code) + ", \"powerSavingWh\": " + FormatFixed(r.wh, 2) +
        ", \"reduceCo2g\": " + FormatFixed(r.co2, 2) + ", \"days\": " + std::to_string(r.days) +
        ", \"hours\": " + std::to_string(r.hours) + ", \"minutes\": " + std::to_string(r.minutes) +
        ", \"stage\": " + std::to_string(GrowthStage(r)) + "}");
  }
  return "{\n  \"drives\": " + JsonArray(drivesJson) + ",\n  \"totals\": " + JsonArray(totalsJson) +
         "\n}\n";
}

// What a console shows of a drive's text: its printable characters, anything else as '?'.
std::string Printable(std::string_view text) {
  // One '?' for each byte outside 0x20 to 0x7E. An escape character from a drive would otherwise
  // act on the terminal instead of being shown.
  std::string shown;
  for (const char c : text) shown += c >= 0x20 && c < 0x7F ? c : '?';
  return shown;
}

// Why a call failed, where the system said; the numbers of sense data stay numbers.
std::string_view CallFailureWords(std::int32_t status) {
  // An unlisted status gives an empty text, and StatusText then prints the number alone.
  switch (status) {
    case kNoRightsStatus:
      return "refused for want of administrator or root rights";
    case kNoPassThroughStatus:
      return "the drive's driver takes no pass-through commands";
    case kDeviceErrorStatus:
      return "the adapter or the drive failed the transfer";
    case kTimedOutStatus:
      return "the command timed out";
    case kNotReadyStatus:
      return "the drive is not ready";
    default:
      return {};
  }
}

std::string StatusText(const std::vector<DriveState>& drives, const SavingsLedger& ledger) {
  std::string text;
  for (const DriveState& d : drives) {
    text += d.slot->device + "  " + Printable(d.slot->inquiry.vendor) + " " +
            Printable(d.slot->inquiry.product) + "  model " + std::to_string(d.slot->modelCode) +
            " (" + Utf8(d.slot->listLabel) + ")  ";
    if (d.counter) {
      text += "counter " + std::to_string(*d.counter) + " min\n";
    } else {
      const std::string_view words = CallFailureWords(d.status);
      text += "counter not read, status " + std::to_string(d.status) +
              (words.empty() ? "" : " (" + std::string(words) + ")") + "\n";
    }
  }
  for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
    const AccumulationRecord& r = ledger[code].accumulated;
    if (!HasTotals(r)) continue;
    text += "model " + std::to_string(code) + ": " + FormatFixed(r.wh, 2) + " Wh, " +
            FormatFixed(r.co2, 2) + " g CO2, " + std::to_string(r.days) + " d " +
            std::to_string(r.hours) + " h " + std::to_string(r.minutes) + " min, stage " +
            std::to_string(GrowthStage(r)) + "\n";
  }
  return text;
}

// Returns the code it is given, so that a caller can add its message and leave in one statement.
int Fail(std::string& err, int code, const std::string& message) {
  err += "fennowctl: " + message + "\n";
  return code;
}

// Runs a single cycle and reports it. A store that cannot be taken or a refusal by the system
// returns before anything goes to out. With no drive found the stored totals are still printed,
// and only the exit code and the message tell of it.
int Status(const Options& options, CtlSystem& system, std::string& out, std::string& err) {
  const std::wstring store = options.store.value_or(system.DefaultStore());
  if (const std::string trouble = StoreTrouble(store, StoreKind(store)); !trouble.empty()) {
    return Fail(err, kCtlCannotRun, trouble);
  }
  DriveSource drives(options, system);
  StoreAlreadyRead unchanged;
  EveryDriveCycle cycle(drives.bus(), unchanged);
  // The store is read as the panel reads it, before the drives, and never written. Every reading
  // is a first one, which only sets a baseline: the totals stay the store's.
  SavingsLedger& ledger = cycle.ledger();
  const ReadOutcome read = AccumulationFile::AtPath(store).Read(ledger);
  // The earlier check saw only what kind of thing the path names; this one judges the read itself.
  if (const std::string trouble = StoreTrouble(store, read); !trouble.empty()) {
    return Fail(err, kCtlCannotRun, trouble);
  }

  const CycleResult result = cycle.Run();
  std::vector<DriveState> states;
  bool allRead = true;
  for (std::size_t i = 0; i < result.readings.size(); ++i) {
    const CounterReading& reading = result.readings[i];
    // A reading and a slot belong together by their index, so readings[i] is the drive of
    // slots()[i].
    DriveState& state = states.emplace_back(DriveState{&cycle.slots()[i], reading.status, {}});
    if (reading.status == 0) state.counter = reading.values.counterReading;
    allRead = allRead && reading.status == 0;
  }

  const std::string refusal = drives.bus().Refusal();
  // A refusal counts only when it cost something: no drive was listed, or one of them was not
  // read. If every listed drive was read, the report goes out.
  if (!refusal.empty() && (states.empty() || !allRead)) return Fail(err, kCtlCannotRun, refusal);
  if (options.prom) {
    // Taken from the ledger, because the store given to this cycle answers Stored() with nothing.
    const StoredTotals stored = StoredTotalsOf(ledger);
    out += MetricsText(cycle.slots(), result, &stored, SecondsSince1970());
  } else {
    out += options.json ? StatusJson(states, ledger) : StatusText(states, ledger);
  }
  // A new machine: the first watch makes the store.
  if (read == ReadOutcome::kMissing && !options.json && !options.prom)
    out += "no totals yet in " + Utf8(store) + "\n";
  if (states.empty()) return Fail(err, kCtlNoDrive, "no KIVO drive found");
  return kCtlDone;
}

// What one watch cycle read, for its line on standard output.
class CycleTally {
 public:
  explicit CycleTally(const CycleResult& cycle) {
    for (const CounterReading& reading : cycle.readings) {
      // A failed reading counts neither as a drive read nor towards the Wh.
      if (reading.status != 0) continue;
      ++drives_;
      wh_ += reading.values.whIncrement;
    }
  }
  // As 2026-12-19T10:30:00 2 drives read, 0.61 Wh added
  std::string Line(const std::tm& time) const {
    // The stamp takes 19 characters with a year of four digits, so 32 hold it and its terminator.
    char stamp[32];
    const std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &time);
    return std::string(stamp, n) + " " + std::to_string(drives_) +
           (drives_ == 1 ? " drive read, " : " drives read, ") + FormatFixed(wh_, 2) + " Wh added";
  }

 private:
  int drives_ = 0;
  double wh_ = 0;
};

// Repeats the cycle until Wait tells it to stop, or until a running panel, a refusal or the lack
// of any drive ends it. Failed saves do not end it: they are reported, and the counting goes on in
// memory. After a stop, a last save decides between kCtlDone and kCtlUnsaved.
int Watch(const Options& options, CtlSystem& system, std::string& err) {
  const std::wstring storePath = options.store.value_or(system.DefaultStore());
  if (const std::string trouble = StoreTrouble(storePath, StoreKind(storePath)); !trouble.empty()) {
    return Fail(err, kCtlCannotRun, trouble);
  }
  // Comes before the drives and files are set up, so that a store the system reports as held is
  // left alone.
  if (const std::string held = system.StartWatch(storePath); !held.empty()) {
    return Fail(err, kCtlCannotRun, held);
  }
  // 30 minutes give 1800000 ms. The longest interval, 527040 minutes, gives 31622400000 ms, which
  // no longer fits 32 bits.
  const auto interval = std::chrono::milliseconds(
      static_cast<std::int64_t>(std::llround(options.intervalMinutes * 60'000.0)));

  // The order of these objects matters, since later ones are built on earlier ones: the cycle on
  // the bus, the store and the journal, the metrics file on the cycle's slots. They are destroyed
  // in reverse.
  DriveSource drives(options, system);
  AccumulationFile store = AccumulationFile::AtPath(storePath);
  JournalFile journal(JournalPathBeside(storePath));
  EveryDriveCycle cycle(drives.bus(), store, &journal);
  std::optional<MetricsFile> metrics;
  if (options.textfile) metrics.emplace(*options.textfile, cycle.slots());
  // Both start as written, so that a failure in the very first cycle is reported as the start of a
  // run.
  WriteOutcome lastSave = WriteOutcome::kWritten;
  WriteOutcome lastMetrics = WriteOutcome::kWritten;
  for (bool first = true;; first = false) {
    // Asked before every cycle: a panel started beside the watch would count the same minutes
    // into the same file again.
    if (const std::string panel = system.PanelRunning(); !panel.empty()) {
      return Fail(err, kCtlCannotRun, panel);
    }
    const CycleResult result = cycle.Run(metrics ? &*metrics : nullptr);
    const StoreSave& saved = result.saved;
    if (!saved.keptAside.empty()) {
      system.Report("fennowctl: " + Utf8(storePath) + " held no totals; it was kept as " +
                    Utf8(saved.keptAside));
    }
    // Once for each run of failed saves, in the panel's words; the totals and the journal's
    // records go on in memory meanwhile.
    if (result.Outcome() != WriteOutcome::kWritten && lastSave == WriteOutcome::kWritten) {
      const LanguageTexts english;
      // Outcome() can also fail with the totals saved; then it is the history that could not be
      // written, and the message names the journal.
      if (saved.outcome != WriteOutcome::kWritten) {
        system.Report("fennowctl: the totals cannot be saved to " + Utf8(storePath) + ": " +
                      Utf8(SaveFailureReason(english, saved.outcome)) + " " +
                      Utf8(english.keepCountingNote));
      } else {
        system.Report("fennowctl: the history cannot be saved to " + Utf8(journal.Path()) +
                      "; counting goes on, and it is saved once the file can be written");
      }
    }
    lastSave = result.Outcome();
    // The message needs options.textfile. A cycle without an exporter therefore has to leave
    // exported at kWritten, or the optional would be read while empty.
    if (result.exported != WriteOutcome::kWritten && lastMetrics == WriteOutcome::kWritten) {
      system.Report("fennowctl: the metrics cannot be written to the folder " +
                    Utf8(*options.textfile) + "; each cycle tries again");
    }
    lastMetrics = result.exported;
    // Kept apart from lastSave: a journal that could not be shortened does not count as a failed
    // save and brings no retry at the end.
    if (const WriteOutcome cut = journal.TakeCutFailure(); cut != WriteOutcome::kWritten) {
      system.Report("fennowctl: the history " + Utf8(journal.Path()) +
                    " could not be cut back to " + std::to_string(kJournalKept) + " records (" +
                    std::string(OutcomeName(cut)) + "); it is tried again after " +
                    std::to_string(kJournalCutRetry) + " more records; nothing is lost meanwhile.");
    }
    system.Print(CycleTally(result).Line(system.LocalTime()));

    // Asked separately because all_of is true for an empty list, so allRead alone would hide that
    // no drive was found.
    const bool kept = !result.readings.empty();
    const bool allRead = std::all_of(result.readings.begin(), result.readings.end(),
                                     [](const CounterReading& r) { return r.status == 0; });
    const std::string refusal = drives.bus().Refusal();
    if (!refusal.empty() && (!kept || !allRead)) return Fail(err, kCtlCannotRun, refusal);
    // Only the first cycle has to find a drive. If the drives disappear later, the watch goes on
    // and can pick them up again.
    if (first && !kept) return Fail(err, kCtlNoDrive, "no KIVO drive found");
    if (!system.Wait(interval)) break;
  }
  // Stopped: the minutes counted since the last save that landed get one more try.
  if (lastSave == WriteOutcome::kWritten) return kCtlDone;
  const SaveResult retry = SaveAndJournal(store, &journal, cycle.ledger());
  if (journal.Waiting() != 0 && retry.saved.outcome == WriteOutcome::kWritten) {
    // The totals hold them: the next start's first write records what the journal lacks.
    system.Report("fennowctl: " + std::to_string(journal.Waiting()) +
                  " readings could not be written to the history " + Utf8(journal.Path()) +
                  "; the next watch or panel records their figures on the day it starts");
  }
  // Asked after the retry, so it tells what is still missing from the file.
  const std::int64_t lost = store.UnsavedMinutes(cycle.ledger());
  // A failed save that leaves no minute uncounted in the file still ends as done.
  if (retry.saved.outcome == WriteOutcome::kWritten || lost == 0) return kCtlDone;
  return Fail(err, kCtlUnsaved,
              "the totals of " + std::to_string(lost) + " minutes could not be saved to " +
                  Utf8(storePath) + ": " +
                  Utf8(SaveFailureReason(LanguageTexts{}, retry.saved.outcome)));
}

// One day and model of the history, in the form the options ask for.
std::string HistoryRow(const PeriodSum& day, const Options& options) {
  const std::string label = Utf8(ModelLabel(day.modelCode));
  const std::string date = IsoDate(day.period);
  const std::string code = std::to_string(day.modelCode);
  const std::string minutes = std::to_string(day.minutes);
  const std::string wh = FormatHundredths(day.whHundredths);
  const std::string co2 = FormatHundredths(day.co2Hundredths);
  // An object gets no line end here, as JsonArray sets the lines; the plain text row brings its
  // own.
  if (options.json) {
    return "{\"date\": \"" + date + "\", \"modelCode\": " + code +
           ", \"label\": " + JsonString(label) + ", \"minutes\": " + minutes +
           ", \"powerSavingWh\": " + wh + ", \"reduceCo2g\": " + co2 + "}";
  }
  if (options.csv) return HistoryCsvRow(day, label);
  return date + "  model " + code + " (" + label + ")  " + minutes + " min, " + wh + " Wh, " + co2 +
         " g CO2\n";
}

int History(const Options& options, CtlSystem& system, std::string& out, std::string& err) {
  const std::wstring store = options.store.value_or(system.DefaultStore());
  const std::wstring path = JournalPathBeside(store);
  const JournalTime now = system.Now();
  // Today is one of the days: 1 gives today alone, 30 gives today and the 29 days before it.
  const std::int32_t first = LocalDay(now) - options.days + 1;
  const JournalSums journal = SumJournal(path, Period::kDay, now, first);
  // A missing journal is not an error and goes on to the output below.
  if (journal.outcome == ReadOutcome::kNotAFile) {
    return Fail(err, kCtlCannotRun, "the journal " + Utf8(path) + " is not a regular file");
  }
  if (journal.outcome == ReadOutcome::kUnreadable) {
    return Fail(err, kCtlCannotRun, "cannot read the journal " + Utf8(path));
  }
  std::vector<std::string> rows;
  for (const PeriodSum& day : journal.sums) {
    rows.push_back(HistoryRow(day, options));
  }
  if (options.json) {
    out += "{\n  \"days\": " + JsonArray(rows) + "\n}\n";
    return kCtlDone;
  }
  // The header is written even without rows, so a reader of the CSV always finds its columns. For
  // the same reason the "no history" line is kept out of that form.
  if (options.csv) out += HistoryCsvHeader();
  for (const std::string& row : rows) out += row;
  if (rows.empty() && !options.csv) {
    out +=
        "no history in the last " + std::to_string(options.days) + " days in " + Utf8(path) + "\n";
  }
  return kCtlDone;
}

}  // namespace

// Gives the 64-bit FNV-1a hash of the path's bytes as 16 hexadecimal digits. It compares bytes, so
// two spellings of one path give different digests. It stands outside the unnamed namespace, so
// other files can call it.
std::string PathDigest(std::string_view path) {
  std::uint64_t hash = 14695981039346656037ULL;
  // The exclusive or comes before the multiplication, and the product wraps at 64 bits as unsigned
  // arithmetic does. The cast keeps bytes from 0x80 up from being sign-extended, which would
  // change the digest where char is signed.
  for (const char c : path) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string digest(16, '0');
  // Fills the digits from the right, four bits at a time, so a small hash keeps its leading zeros.
  for (auto it = digest.rbegin(); it != digest.rend(); ++it, hash >>= 4) *it = kHex[hash & 0xF];
  return digest;
}

namespace {

int RunCommand(const std::vector<std::wstring>& args, CtlSystem& system, std::string& out,
               std::string& err) {
  const std::wstring first = args.empty() ? L"" : args[0];
  // Counts only when it stands alone; with further arguments it falls through to the usage below.
  if (args.size() == 1 && first == L"--version") {
    out += "fennowctl " FENNOW_VERSION_TEXT "\n";
    return kCtlDone;
  }
  if (args.size() == 1 && (first == L"--help" || first == L"-h")) {
    out += Help(system.DefaultStore());
    return kCtlDone;
  }
  const auto* named = std::find_if(std::begin(kCommands), std::end(kCommands),
                                   [&](const auto& c) { return c.first == first; });
  if (named == std::end(kCommands)) {
    // No argument, or an option where the command belongs, gets the whole usage; any other word is
    // named as an unknown command.
    if (first.empty() || first[0] == L'-') return Fail(err, kCtlCannotRun, Usage());
    return Fail(err, kCtlCannotRun,
                "unknown command '" + Utf8(first) +
                    "': the commands are status, watch and history (fennowctl --help)");
  }
  const Command command = named->second;
  const auto parsed = Parse(command, args);
  if (const auto* usage = std::get_if<UsageError>(&parsed)) {
    return Fail(err, kCtlCannotRun, usage->message);
  }
  // Refers into parsed, which therefore has to stay alive until the command returns.
  const Options& options = std::get<Options>(parsed);
  if (options.help) {
    out += Help(system.DefaultStore());
    return kCtlDone;
  }
  // Looked at before the command starts, so a mistyped folder is told apart from a folder whose
  // drives cannot be found.
  if (options.simulate) {
    if (const std::string missing = SimulationMissing(*options.simulate); !missing.empty()) {
      return Fail(err, kCtlCannotRun, missing);
    }
  }
  switch (command) {
    case kStatus:
      return Status(options, system, out, err);
    case kWatch:
      return Watch(options, system, err);
    case kHistory:
      // Leaves the switch for the return below it, so the function ends in a return whatever the
      // value.
      break;
  }
  return History(options, system, out, err);
}

}  // namespace

// Turns an exception derived from std::exception into a message and kCtlCannotRun, so the caller
// gets an exit code for it. Text already added to out stays there.
int RunFennowCtl(const std::vector<std::wstring>& args, CtlSystem& system, std::string& out,
                 std::string& err) {
  try {
    return RunCommand(args, system, out, err);
  } catch (const std::exception& e) {  // out of memory, in practice
    return Fail(err, kCtlCannotRun, e.what());
  }
}

}  // namespace fennow
