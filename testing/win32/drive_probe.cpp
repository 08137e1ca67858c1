// Asks the real drives what the program asks them, through the program's own drive access, and
// prints what came back for the real-stack checks to judge on the host:
//   type <letter> <type>              what GetDriveTypeW says of a letter that has a root
//   list <entry>                      one drive list entry of a filling scan
//   slot <index> <model code>         one kept drive
//   inquiry <letter> <status> [<vendor>] [<product>]   texts in brackets, blanks kept
//   counter <letter> <status> <counter>                status in hex; counter only for status 0
// Usage: drive_probe.exe LETTER=READS...  (e.g. D=5 E=1: five counter reads on D:, one on E:)

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "discovery/drive_scanner.h"
#include "driveaccess/drive_queries.h"
#include "driveaccess/win32/drive_bus.h"

namespace fennow {
namespace {

class PrintedDriveList final : public DriveList {
 public:
  void ResetContent() override {
    count_ = 0;
    selected_ = -1;
  }
  void AddString(const std::wstring& text) override {
    std::printf("list %ls\n", text.c_str());
    ++count_;
  }
  void SetCurSel(int index) override { selected_ = index < count_ ? index : -1; }
  int GetCurSel() const override { return selected_; }

 private:
  int count_ = 0;
  int selected_ = -1;
};

void Scan(Win32DriveBus& bus) {
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    const DriveType type = Win32DriveBus::DriveTypeOf(letter);
    if (type != DriveType::NoRootDir)
      std::printf("type %c %u\n", letter, static_cast<unsigned>(type));
  }
  PrintedDriveList list;
  SavingsLedger ledger;
  ledger.listFillingFlag() = true;
  DriveScanner scanner(bus, list, ledger.listFillingFlag());
  scanner.ScanDrives();
  for (std::size_t i = 0; i < kDriveSlots; ++i) {
    if (scanner.slots()[i].handle != 0)
      std::printf("slot %zu %d\n", i, scanner.slots()[i].modelCode);
  }
  CurrentDrive none;
  scanner.CloseDriveHandles(none);
}

void Probe(DriveBus& bus, char letter, int reads) {
  const DeviceHandle device = bus.Open(std::string{letter, ':'});
  if (device == 0) {
    std::printf("open %c failed %lu\n", letter, ::GetLastError());
    return;
  }
  InquiryResult id;
  const std::int32_t status = InquireDrive(bus, device, id);
  std::printf("inquiry %c %x [%s] [%s]\n", letter, static_cast<unsigned>(status), id.vendor.c_str(),
              id.product.c_str());
  for (int i = 0; i < reads; ++i) {
    CounterReply reply{};
    const std::int32_t read = ReadPowerSavingCounter(bus, device, reply);
    if (read == 0) {
      std::printf("counter %c 0 %d\n", letter, CounterMinutes(reply));
    } else {
      std::printf("counter %c %x\n", letter, static_cast<unsigned>(read));
    }
  }
  bus.Close(device);
}

}  // namespace
}  // namespace fennow

int main(int argc, char** argv) {
  const auto usage = [] {
    std::fprintf(stderr, "usage: drive_probe LETTER=READS...\n");
    return 2;
  };
  fennow::Win32DriveBus bus;
  fennow::Scan(bus);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.size() < 3 || arg[1] != '=') return usage();
    char* end = nullptr;
    const long reads = std::strtol(arg.c_str() + 2, &end, 10);
    if (end == nullptr || *end != '\0') return usage();
    fennow::Probe(bus, arg[0], static_cast<int>(reads));
  }
  return 0;
}
