/*
 * Plays drives described in a text file, so that code written against DriveBus runs without
 * hardware. ParseFile sorts the text into Sections by letter, ToDrive fills in the defaults, and
 * Refresh merges the result into drives_, deciding for each letter whether its drive stayed, came
 * or went. Every look at drives_ follows a Refresh, so a change of the file takes effect at the
 * next such call, with no timer or thread. Open ties a handle to the arrival number of its drive,
 * and PassThrough compares that number before it answers from the drive's inquiry text or counter
 * list.
 */
#include "driveaccess/simulated_bus.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

#include "common/file_stamp.h"
#include "common/install.h"
#include "common/text.h"
#include "common/whole_file.h"
#include "driveaccess/drive_queries.h"

namespace fennow {
namespace {

using Sense = SimulatedDrive::Sense;
using CounterItem = SimulatedDrive::CounterItem;

// Sense is key, additional code, qualifier. This one answers unknown commands, the item "fail" and
// a drive whose counter list is empty.
constexpr Sense kInvalidCommand{0x05, 0x20, 0x00};
constexpr Sense kInvalidField{0x05, 0x24, 0x00};
constexpr std::uint8_t kCheckCondition = 0x02;  // the SCSI status that sense data comes with
// Write times closer to now than this may hide a rewrite: FAT keeps them to 2 s.
constexpr std::int64_t kSettledTicks = 2 * 10'000'000;

// ASCII only and independent of the locale, so the bytes of UTF-8 text pass through unchanged.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Lengths must agree as well, so a key that is merely a prefix of another does not match it.
bool SameText(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return Upper(x) == Upper(y); });
}

// Accepts only a string that is a number from end to end and fits T: from_chars skips no blanks
// and takes no plus sign, so "+5", "5x" and, for 16 bits, "65536" all give nullopt.
template <typename T>
std::optional<T> Number(std::string_view s, int base = 10) {
  T value{};
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  if (s.empty() || error != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// An unknown word gives nullopt, not NoRootDir, so that a later valid Type line can still count.
std::optional<DriveType> ParseType(std::string_view v) {
  static constexpr std::pair<std::string_view, DriveType> kTypes[] = {
      {"none", DriveType::NoRootDir}, {"removable", DriveType::Removable},
      {"fixed", DriveType::Fixed},    {"remote", DriveType::Remote},
      {"cdrom", DriveType::CdRom},    {"ramdisk", DriveType::RamDisk},
  };
  for (const auto& [name, type] : kTypes) {
    if (SameText(v, name)) return type;
  }
  return std::nullopt;
}

std::optional<bool> ParseOk(std::string_view v) {
  if (SameText(v, "ok")) return true;
  if (SameText(v, "fail")) return false;
  return std::nullopt;
}

// Text that is too long is refused, not cut. The padding matters to ToDrive, which joins vendor
// and product: "KIVO" must fill 8 bytes for the product to start at its own offset.
std::optional<std::string> ParseText(std::string_view v, std::size_t width) {
  if (v.size() > width) return std::nullopt;
  std::string text(v);
  text.resize(width, ' ');
  return text;
}

// Blanks are dropped before the digits are paired, so "4B 49" and "4B49" read the same.
std::optional<std::vector<std::uint8_t>> ParseHex(std::string_view v) {
  std::string digits;
  for (char c : v) {
    if (!IsBlank(c)) digits += c;
  }
  // PassThrough copies these bytes into its reply without checking their number, so the limit has
  // to be kept here.
  if (digits.size() % 2 != 0 || digits.size() / 2 > kInquiryReplySize - kInquiryTextStart) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const auto byte = Number<std::uint8_t>(std::string_view(digits).substr(i, 2), 16);
    if (!byte) return std::nullopt;
    bytes.push_back(*byte);
  }
  return bytes;
}

// The keywords are tried first and whatever remains must be a decimal number, while status and
// sense values are hexadecimal.
std::optional<CounterItem> ParseCounterItem(std::string_view item) {
  item = Trim(item);
  if (SameText(item, "fail")) return kInvalidCommand;
  constexpr std::string_view kStatus = "status:";
  if (SameText(item.substr(0, kStatus.size()), kStatus)) {
    const auto status = Number<std::uint8_t>(item.substr(kStatus.size()), 16);
    // SCSI status 0 is GOOD, which cannot stand for a failed read.
    if (!status || *status == 0) return std::nullopt;
    return SimulatedDrive::StatusOnly{*status};
  }
  constexpr std::string_view kSense = "sense:";
  if (!SameText(item.substr(0, kSense.size()), kSense)) return Number<std::uint16_t>(item);
  const std::string_view rest = item.substr(kSense.size());
  // Only the first two slashes split the item. With "06/28/00/00" the last piece is "00/00", which
  // Number refuses.
  const std::size_t first = rest.find('/');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = rest.find('/', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto key = Number<std::uint8_t>(rest.substr(0, first), 16);
  const auto asc = Number<std::uint8_t>(rest.substr(first + 1, second - first - 1), 16);
  const auto ascq = Number<std::uint8_t>(rest.substr(second + 1), 16);
  if (!key || !asc || !ascq) return std::nullopt;
  return Sense{*key, *asc, *ascq};
}

// One bad item spoils the whole list rather than shifting the replies after it.
std::optional<std::vector<CounterItem>> ParseCounter(std::string_view v) {
  std::vector<CounterItem> items;
  // An empty value is a valid empty list and takes the key. An empty item between or after commas
  // is malformed instead, because Number refuses it.
  if (v.empty()) return items;
  for (;;) {
    const std::size_t comma = v.find(',');
    const auto item = ParseCounterItem(v.substr(0, comma));
    if (!item) return std::nullopt;
    items.push_back(*item);
    if (comma == std::string_view::npos) return items;
    v.remove_prefix(comma + 1);
  }
}

// A letter's section as read so far; each key keeps its first valid value.
struct Section {
  // An empty optional means that no valid line for the key has been read; ToDrive then supplies
  // the default.
  std::optional<DriveType> type;
  std::optional<bool> opens;
  std::optional<bool> inquiryOk;
  std::optional<std::string> vendor;
  std::optional<std::string> product;
  std::optional<std::vector<std::uint8_t>> inquiryHex;
  std::optional<std::vector<CounterItem>> counter;
  std::optional<std::uint16_t> step;
};

// A value that did not parse arrives as nullopt and leaves the field open: "Step=65536", "Step=x",
// "Step=1" ends with 1.
template <typename T>
void Take(std::optional<T>& field, std::optional<T> value) {
  if (!field) field = std::move(value);
}

void Apply(Section& s, std::string_view key, std::string_view value) {
  if (SameText(key, "Type")) Take(s.type, ParseType(value));
  if (SameText(key, "Open")) Take(s.opens, ParseOk(value));
  if (SameText(key, "Inquiry")) Take(s.inquiryOk, ParseOk(value));
  if (SameText(key, "Vendor")) Take(s.vendor, ParseText(value, kVendorSize));
  if (SameText(key, "Product")) Take(s.product, ParseText(value, kProductSize));
  if (SameText(key, "InquiryHex")) Take(s.inquiryHex, ParseHex(value));
  if (SameText(key, "Counter")) Take(s.counter, ParseCounter(value));
  if (SameText(key, "Step")) Take(s.step, Number<std::uint16_t>(value));
}

// A section without a valid Type becomes NoRootDir, which Refresh and Reachable treat as no drive.
// The fields reads and arrival stay 0 here, since only Refresh knows the previous drive.
SimulatedDrive ToDrive(const Section& s) {
  SimulatedDrive d;
  d.type = s.type.value_or(DriveType::NoRootDir);
  d.opens = s.opens.value_or(true);
  d.inquiryFails = !s.inquiryOk.value_or(true);
  // InquiryHex replaces both texts even when it is shorter than they are; PassThrough leaves the
  // rest of the reply zero.
  if (s.inquiryHex) {
    d.inquiryText = *s.inquiryHex;
  } else {
    const std::string text = s.vendor.value_or(std::string(kVendorSize, ' ')) +
                             s.product.value_or(std::string(kProductSize, ' '));
    d.inquiryText.assign(text.begin(), text.end());
  }
  d.counter = s.counter.value_or(std::vector<CounterItem>{});
  d.step = s.step.value_or(0);
  return d;
}

std::array<std::optional<Section>, 26> ParseFile(std::string_view text) {
  constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
  if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  std::array<std::optional<Section>, 26> sections;
  Section* current = nullptr;  // keys outside a letter's section belong to no drive
  while (!text.empty()) {
    // A last line without a newline is still read: min turns npos into the length of the text, and
    // the one below keeps remove_prefix within it.
    const std::size_t newline = std::min(text.find('\n'), text.size());
    const std::string_view line = Trim(text.substr(0, newline));
    text.remove_prefix(std::min(newline + 1, text.size()));
    // A semicolon starts a comment only at the front of a line; later in the line it belongs to
    // the value.
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      // A header without its closing bracket is skipped and the section before it goes on, whereas
      // a closed one that names no letter, such as "[DE]", ends that section.
      if (line.size() < 2 || line.back() != ']') continue;
      const std::string_view name = Trim(line.substr(1, line.size() - 2));
      const char letter = name.size() == 1 ? Upper(name[0]) : 0;
      current = nullptr;
      if (letter >= 'A' && letter <= 'Z') {
        auto& section = sections[static_cast<std::size_t>(letter - 'A')];
        // A repeated header continues the letter's section, so its earlier values still win. The
        // array never moves, which keeps current valid.
        if (!section) section.emplace();
        current = &*section;
      }
      continue;
    }
    const std::size_t equals = line.find('=');
    if (current == nullptr || equals == std::string_view::npos) continue;
    Apply(*current, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
  }
  return sections;
}

// Past the list, Step counts on from the last number in it; 0 (or no number) repeats the last item.
CounterItem NextCounterReply(SimulatedDrive& d) {
  // Failed replies count as well, so each counter command uses up one item.
  const std::size_t read = d.reads++;
  const auto& items = d.counter;
  if (items.empty()) return kInvalidCommand;
  if (read < items.size()) return items[read];
  // Trailing failures are passed over: "300,fail" with Step 60 answers 300, fail, then 300 + 60 =
  // 360.
  const auto last = std::find_if(items.rbegin(), items.rend(), [](const CounterItem& item) {
    return std::holds_alternative<std::uint16_t>(item);
  });
  if (d.step == 0 || last == items.rend()) return items.back();
  // The first read past the list is step 1. Reducing the count leaves the sum modulo 65536
  // unchanged and keeps it within 32 bits: at most 65535 * 65535 + 65535 = 4294901760. For 65530
  // and Step 10 the next reply is 65540 - 65536 = 4.
  const std::uint32_t steps = (read - items.size() + 1) % 65536;
  return static_cast<std::uint16_t>((std::get<std::uint16_t>(*last) + d.step * steps) % 65536);
}

}  // namespace

// Only the path is built here; the file is first looked at by the first call that needs the
// drives.
SimulatedDriveBus::SimulatedDriveBus(const std::wstring& installDirectory)
    : file_(installDirectory + kSimulatedDrivesFileName) {}

// Read as the program reads its other files: a missing file is an empty one. (No iostreams: they
// would bring the whole locale library into the demonstration program.) The file is opened only
// when its stamp says it may have changed.
void SimulatedDriveBus::Refresh() {
  const std::optional<FileStamp> stamp = StampOf(file_);
  if (looked_ && stamp == stamp_ && (!stamp || FileClockNow() - stamp->lastWrite > kSettledTicks)) {
    return;
  }
  looked_ = true;
  // The stamp is taken before the file is read. If a write falls in between, the stored stamp is
  // the older one and the next call reads again; the other order could pair old text with a new
  // stamp.
  stamp_ = stamp;
  std::string text = stamp ? ReadWholeFile(file_).bytes : std::string();
  // The same text leaves the drives, their places and the pending changes alone, so rereading a
  // young file has no effect.
  if (text == text_) return;
  text_ = std::move(text);
  const auto sections = ParseFile(text_);
  for (std::size_t i = 0; i < drives_.size(); ++i) {
    std::optional<SimulatedDrive> next;
    if (sections[i]) next = ToDrive(*sections[i]);
    const auto& old = drives_[i];
    // The parsed lists are compared, so a blank added after a comma does not send the drive back
    // to its first reply.
    if (next && old && old->counter == next->counter && old->step == next->step) {
      next->reads = old->reads;
    }
    const bool was = old && old->type != DriveType::NoRootDir;
    const bool is = next && next->type != DriveType::NoRootDir;
    const DriveLetters letter = DriveLetters{1} << i;
    // Type and inquiry data make up a drive's identity. A new value of Open, Counter or Step keeps
    // the arrival number, and open handles go on working.
    if (was && is && old->type == next->type && old->inquiryFails == next->inquiryFails &&
        old->inquiryText == next->inquiryText) {
      next->arrival = old->arrival;
    } else {
      // A replaced drive sets its bit in both masks. The bits pile up over several refreshes until
      // TakeChanges fetches them.
      if (was) changes_.removed |= letter;
      if (is) {
        changes_.arrived |= letter;
        // One count serves all letters and starts at 1, so 0 remains the mark of a drive that
        // never arrived.
        next->arrival = ++arrivals_;
      }
    }
    // This has to come last, because old refers to the element being overwritten.
    drives_[i] = std::move(next);
  }
}

DriveChanges SimulatedDriveBus::TakeChanges() {
  Refresh();
  return std::exchange(changes_, DriveChanges{});
}

// The pointer leads into drives_, so that NextCounterReply can advance the place; use it before
// the next Refresh.
SimulatedDrive* SimulatedDriveBus::Reachable(char letter) {
  Refresh();
  // Capitals only. The check must precede the subtraction, which would give an index outside the
  // array for other characters.
  if (letter < 'A' || letter > 'Z') return nullptr;
  auto& drive = drives_[static_cast<std::size_t>(letter - 'A')];
  if (!drive || drive->type == DriveType::NoRootDir || !drive->opens) return nullptr;
  return &*drive;
}

// Unlike Reachable, this also reports a drive that is set not to open.
DriveType SimulatedDriveBus::DriveTypeOf(char letter) {
  Refresh();
  if (letter < 'A' || letter > 'Z') return DriveType::NoRootDir;
  const auto& drive = drives_[static_cast<std::size_t>(letter - 'A')];
  return drive ? drive->type : DriveType::NoRootDir;
}

std::vector<std::string> SimulatedDriveBus::Devices() {
  Refresh();
  std::vector<std::string> devices;
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    const auto& drive = drives_[static_cast<std::size_t>(letter - 'A')];
    if (drive && drive->type == DriveType::CdRom) devices.push_back({letter, ':'});
  }
  return devices;
}

DeviceHandle SimulatedDriveBus::Open(const std::string& device) {
  // 0 is the answer for "not opened"; opens_ counts successes only.
  if (device.size() != 2 || device[1] != ':') return 0;
  const char letter = device[0];
  const SimulatedDrive* drive = Reachable(letter);
  if (drive == nullptr) return 0;
  // Numbers only go up and Close does not give them back, so a closed handle is not mistaken for a
  // later one.
  const DeviceHandle handle = nextHandle_;
  nextHandle_ += 4;
  open_[handle] = {letter, drive->arrival};
  ++opens_;
  return handle;
}

CallOutcome SimulatedDriveBus::PassThrough(DeviceHandle device, ScsiCommand& command) {
  const auto it = open_.find(device);
  if (it == open_.end()) return CallOutcome::kFailed;
  // A handle belongs to the drive it opened: once that drive has gone, even when another one has
  // come on its letter, the call fails as it does on a device that is no longer there.
  SimulatedDrive* drive = Reachable(it->second.letter);
  if (drive == nullptr || drive->arrival != it->second.arrival) return CallOutcome::kFailed;

  std::optional<Sense> failure;
  std::vector<std::uint8_t> reply;
  // INQUIRY is recognised by its operation code alone, while the counter command must match in
  // length and in every byte.
  if (command.cdb[0] == kInquiryOperationCode) {
    if (drive->inquiryFails) {
      failure = kInvalidField;
    } else {
      reply.assign(kInquiryReplySize, 0);
      reply[0] = kCdRomPeripheralType;
      std::ranges::copy(drive->inquiryText, reply.begin() + kInquiryTextStart);
    }
  } else if (command.cdbLength == kCdbSize && command.cdb == kCounterCdb) {
    const CounterItem item = NextCounterReply(*drive);
    if (const auto* minutes = std::get_if<std::uint16_t>(&item)) {
      reply.assign(kCounterTransferLength, 0);
      // High byte first: 5000 is 0x1388 and goes out as 0x13, 0x88.
      reply[6] = static_cast<std::uint8_t>(*minutes >> 8);
      reply[7] = static_cast<std::uint8_t>(*minutes & 0xFF);
    } else if (const auto* status = std::get_if<SimulatedDrive::StatusOnly>(&item)) {
      // Neither sense nor data is written for a bare status. The call still counts as completed,
      // so the caller has to look at scsiStatus.
      command.scsiStatus = status->scsiStatus;
      return CallOutcome::kCompleted;
    } else {
      failure = std::get<Sense>(item);
    }
  } else {
    failure = kInvalidCommand;
  }

  if (failure) {  // CHECK CONDITION, fixed-format sense data
    command.scsiStatus = kCheckCondition;
    command.sense[0] = 0x70;
    command.sense[2] = failure->key;
    command.sense[7] = 10;  // 18 bytes in all
    command.sense[12] = failure->asc;
    command.sense[13] = failure->ascq;
  } else {
    // The reply is cut to the caller's buffer; bytes beyond the reply or the transfer length are
    // not touched.
    const std::size_t sent = std::min<std::size_t>(reply.size(), command.transferLength);
    std::copy_n(reply.begin(), sent, static_cast<std::uint8_t*>(command.data));
  }
  return CallOutcome::kCompleted;
}

// Close does not consult the drives, so a handle whose drive has gone closes normally. Erasing the
// entry is what makes a second close count as stray.
void SimulatedDriveBus::Close(DeviceHandle device) {
  const auto it = open_.find(device);
  if (it == open_.end()) {
    ++strayCloses_;
    return;
  }
  open_.erase(it);
  ++closes_;
  closed_.push_back(device);
  if (closed_.size() > kClosedKept) closed_.pop_front();
}

}  // namespace fennow
