/*
 * Reaches optical drives through Win32: finds their letters, opens them and sends SCSI commands,
 * with each open handle kept in open_ beside its drive name and its adapter's alignment mask. Open
 * asks for that mask once; PassThrough looks the handle up, builds a request and uses the mask to
 * decide whether the caller's buffer can be handed over as it is or needs a page-aligned copy.
 * Driver errors become CallOutcome values in Failed, and an access refusal, from opening or from a
 * command, is kept as text in refusal_. A handle must come from Open and works until Close or the
 * destructor drops it.
 */
#include "driveaccess/win32/drive_bus.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace fennow {
namespace {

// The 32-bit build sends the classic 80-byte block; the 64-bit one its natural counterpart, with
// an 8-byte DataBuffer and the sense area wherever it then starts.
#ifdef _WIN64
static_assert(sizeof(SCSI_PASS_THROUGH_DIRECT) == 56);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataTransferLength) == 12);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, TimeOutValue) == 16);
// TimeOutValue ends at byte 20, so four bytes of padding bring the 8-byte pointer to 24.
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataBuffer) == 24);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, SenseInfoOffset) == 32);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, Cdb) == 36);
static_assert(offsetof(PassThroughRequest, filler) == 56);
static_assert(offsetof(PassThroughRequest, sense) == 60);
// The sense area ends at 60 + 32 = 92, and the pointer's 8-byte alignment rounds the whole up to
// 96.
static_assert(sizeof(PassThroughRequest) == 96);
#else
static_assert(sizeof(SCSI_PASS_THROUGH_DIRECT) == 44);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataTransferLength) == 12);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, TimeOutValue) == 16);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataBuffer) == 20);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, SenseInfoOffset) == 24);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, Cdb) == 28);
static_assert(offsetof(PassThroughRequest, filler) == 44);
static_assert(offsetof(PassThroughRequest, sense) == 48);
static_assert(sizeof(PassThroughRequest) == 80);
#endif
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, ScsiStatus) == 2);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, PathId) == 3);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, TargetId) == 4);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, Lun) == 5);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, CdbLength) == 6);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, SenseInfoLength) == 7);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataIn) == 8);
// PassThrough copies kSenseSize bytes out of this array, so a shorter one would be read past its
// end.
static_assert(sizeof(PassThroughRequest::sense) >= kSenseSize);

// What a page-aligned buffer satisfies: every adapter's mask up to 4 KB, and the one to assume
// when an adapter does not tell.
constexpr ULONG kPageMask = 0xFFF;

HANDLE ToHandle(DeviceHandle device) { return reinterpret_cast<HANDLE>(device); }

bool Aligned(const void* address, ULONG mask) {
  return (reinterpret_cast<std::uintptr_t>(address) & mask) == 0;
}

// The result is a bit mask, not a size: 0x3 asks for addresses divisible by 4, and 0 accepts any
// address.
ULONG AlignmentMaskOf(HANDLE device, Win32DriveBus::DeviceControl control) {
  STORAGE_PROPERTY_QUERY query{};
  query.PropertyId = StorageAdapterProperty;
  query.QueryType = PropertyStandardQuery;
  STORAGE_ADAPTER_DESCRIPTOR adapter{};
  DWORD returned = 0;
  // A shorter answer would leave AlignmentMask at its initial zero, which would pass for an
  // adapter that takes any address.
  constexpr DWORD kNeeded = offsetof(STORAGE_ADAPTER_DESCRIPTOR, AlignmentMask) + sizeof(ULONG);
  // Some drivers do not answer (ERROR_NOT_SUPPORTED, Wine's among them): a page then covers
  // whatever their adapter needs.
  if (!control(device, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &adapter, sizeof adapter,
               &returned) ||
      returned < kNeeded) {
    return kPageMask;
  }
  return adapter.AlignmentMask;
}

// Memory of its own, as VirtualAlloc gives it: page-aligned (and in fact to 64 KB).
class Pages {
 public:
  // A failed allocation leaves a null address instead of throwing, so the user has to check
  // address() first.
  explicit Pages(std::size_t size)
      : address_(::VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {}
  Pages(const Pages&) = delete;
  Pages& operator=(const Pages&) = delete;
  ~Pages() {
    // MEM_RELEASE takes the base address with a size of 0; any other size makes the call fail.
    if (address_ != nullptr) ::VirtualFree(address_, 0, MEM_RELEASE);
  }
  void* address() const { return address_; }

 private:
  void* address_;
};

}  // namespace

void BuildPassThroughRequest(const ScsiCommand& command, PassThroughRequest& request) {
  std::memset(&request, 0, sizeof request);
  SCSI_PASS_THROUGH_DIRECT& h = request.header;
  h.Length = sizeof h;
  h.TargetId = 1;
  h.CdbLength = command.cdbLength;
  h.SenseInfoLength = kSenseSize;
  h.DataIn = command.direction;
  h.DataTransferLength = command.transferLength;
  h.TimeOutValue = command.timeoutSeconds;
  // This is still the caller's own pointer; PassThrough overwrites it when the data has to go
  // through a copy.
  h.DataBuffer = command.data;
  // The driver finds the sense area by its distance from the start of the request: 60 in the
  // 64-bit build, 48 in the 32-bit one.
  h.SenseInfoOffset = offsetof(PassThroughRequest, sense);
  // The whole array is copied, whatever cdbLength says, so it must fit into the 16 bytes of Cdb.
  std::memcpy(h.Cdb, command.cdb.data(), command.cdb.size());
}

BOOL Win32DriveBus::SystemDeviceControl(HANDLE device, DWORD code, void* in, DWORD inSize,
                                        void* out, DWORD outSize, DWORD* returned) {
  return ::DeviceIoControl(device, code, in, inSize, out, outSize, returned, nullptr);
}

Win32DriveBus::~Win32DriveBus() {
  // Close erases what it closes, so only handles still open are left here and none is closed
  // twice.
  for (const auto& [device, drive] : open_) ::CloseHandle(ToHandle(device));
}

DriveType Win32DriveBus::DriveTypeOf(char letter) {
  const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', 0};
  // The cast relies on DriveType having the same numbers as the Win32 DRIVE_ constants.
  return static_cast<DriveType>(::GetDriveTypeW(root));
}

std::vector<std::string> Win32DriveBus::Devices() {
  std::vector<std::string> devices;
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    if (DriveTypeOf(letter) == DriveType::CdRom) devices.push_back({letter, ':'});
  }
  return devices;
}

DeviceHandle Win32DriveBus::Open(const std::string& device) {
  // Only an upper-case letter and a colon pass; "d:" and "D:\" give 0 before any system call, so
  // neither the last error nor the refusal changes.
  if (device.size() != 2 || device[0] < 'A' || device[0] > 'Z' || device[1] != ':') return 0;
  const wchar_t path[] = {L'\\', L'\\', L'.', L'\\', static_cast<wchar_t>(device[0]), L':', 0};
  const HANDLE handle =
      ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Saved first because building the refusal text may change the last error, which callers can
    // read after a 0.
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED) NoteRefusal(device);
    ::SetLastError(error);
    return 0;
  }
  const auto opened = reinterpret_cast<DeviceHandle>(handle);
  open_[opened] = {device, AlignmentMaskOf(handle, control_)};
  return opened;
}

CallOutcome Win32DriveBus::PassThrough(DeviceHandle device, ScsiCommand& command) {
  const auto it = open_.find(device);
  // A closed or unknown handle ends here, before anything is sent to a driver.
  if (it == open_.end()) return CallOutcome::kFailed;
  const ULONG mask = it->second.alignmentMask;
  PassThroughRequest request;
  BuildPassThroughRequest(command, request);
  // A buffer the adapter cannot reach where it is travels in a copy; data the drive does not
  // send leaves the caller's bytes as they were.
  std::optional<Pages> copy;
  // Without data there is nothing to align, and VirtualAlloc refuses a size of 0. With mask 0x1FF,
  // an address ending in 0x004 needs the copy and one ending in 0x200 does not.
  if (command.transferLength != 0 && !Aligned(command.data, mask)) {
    copy.emplace(command.transferLength);
    // The second test catches a mask wider than the alignment VirtualAlloc happened to give.
    if (copy->address() == nullptr || !Aligned(copy->address(), mask)) return CallOutcome::kFailed;
    // Filled for reads too: if the drive sends 8 of 60 bytes, copying all 60 back returns the
    // caller's other 52 unchanged.
    std::memcpy(copy->address(), command.data, command.transferLength);
    request.header.DataBuffer = copy->address();
  }
  DWORD returned = 0;
  if (!control_(ToHandle(device), IOCTL_SCSI_PASS_THROUGH_DIRECT, &request, sizeof request,
                &request, sizeof request, &returned)) {
    return Failed(::GetLastError(), it->second.name);
  }
  if (copy && command.direction == kDataIn) {
    std::memcpy(command.data, copy->address(), command.transferLength);
  }
  // kCompleted says only that the call went through. Whether the drive accepted the command is for
  // the caller to read from scsiStatus and the sense bytes.
  std::memcpy(command.sense.data(), request.sense, kSenseSize);
  command.scsiStatus = request.header.ScsiStatus;
  return CallOutcome::kCompleted;
}

void Win32DriveBus::Close(DeviceHandle device) {
  const auto it = open_.find(device);
  // Closing a handle that is not in the map does nothing, so a second Close is harmless.
  if (it == open_.end()) return;
  ::CloseHandle(ToHandle(device));
  open_.erase(it);
}

// The errors a real driver answers a pass-through with.
CallOutcome Win32DriveBus::Failed(DWORD error, const std::string& name) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
      NoteRefusal(name);
      return CallOutcome::kNoRights;
    case ERROR_INVALID_FUNCTION:
      return CallOutcome::kNoPassThrough;
    case ERROR_IO_DEVICE:
      return CallOutcome::kDeviceError;
    case ERROR_SEM_TIMEOUT:
      return CallOutcome::kTimedOut;
    case ERROR_NOT_READY:
      return CallOutcome::kNotReady;
    default:
      return CallOutcome::kFailed;
  }
}

// Opening a drive for writing, and its pass-through, take an administrator.
void Win32DriveBus::NoteRefusal(const std::string& name) {
  // The first refusal stays for the life of the bus; later refusals and later successes do not
  // change it.
  if (refusal_.empty()) refusal_ = name + " access denied; the drives need administrator rights";
}

}  // namespace fennow
