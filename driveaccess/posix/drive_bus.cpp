#include "driveaccess/posix/drive_bus.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "common/utf8.h"
#include "common/whole_file.h"

namespace fennow {
namespace {

// Driver status bit that only says sense data came back.
constexpr unsigned short kDriverSense = 0x08;

// The number after the prefix of a node name such as "sg12", or none for any other name.
std::optional<int> NodeNumber(const std::string& name, const std::string& prefix) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return {};
  int number = 0;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || number > 9999) return {};
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

// The device names in the folder that are the prefix and a number, in numeric order.
std::vector<std::string> Numbered(const std::string& folder, const std::string& prefix) {
  std::vector<std::pair<int, std::string>> found;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return {};
  while (const dirent* entry = ::readdir(dir.get())) {
    if (const auto number = NodeNumber(entry->d_name, prefix)) {
      found.emplace_back(*number, entry->d_name);
    }
  }
  std::ranges::sort(found);
  std::vector<std::string> names;
  names.reserve(found.size());
  for (auto& [number, name] : found) names.push_back(std::move(name));
  return names;
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// A device that sysfs names with another peripheral type is no optical drive; one it does not
// describe is tried.
bool MayBeOptical(const std::string& typeFile) {
  const FileContents text = ReadWholeFile(Wide(typeFile));
  if (!text.read()) return true;
  int type = 0;
  const auto [end, error] =
      std::from_chars(text.bytes.data(), text.bytes.data() + text.bytes.size(), type);
  return error != std::errc{} || type == kCdRomPeripheralType;
}

int Descriptor(DeviceHandle device) { return static_cast<int>(device) - 1; }

}  // namespace

void BuildSgRequest(ScsiCommand& command, sg_io_hdr_t& request) {
  std::memset(&request, 0, sizeof request);
  request.interface_id = 'S';
  request.dxfer_direction = command.direction == kDataIn ? SG_DXFER_FROM_DEV : SG_DXFER_TO_DEV;
  if (command.transferLength == 0) request.dxfer_direction = SG_DXFER_NONE;
  request.cmd_len = command.cdbLength;
  request.mx_sb_len = kSenseSize;
  request.dxfer_len = command.transferLength;
  request.dxferp = command.data;
  request.cmdp = command.cdb.data();
  request.sbp = command.sense.data();
  request.timeout = command.timeoutSeconds * 1000;  // milliseconds
}

bool CommandCompleted(const sg_io_hdr_t& request) {
  return request.host_status == 0 && (request.driver_status & ~kDriverSense) == 0;
}

int SgDriveBus::SystemSgIoctl(int fd, sg_io_hdr_t* request) { return ::ioctl(fd, SG_IO, request); }

SgDriveBus::SgDriveBus(std::string devices, std::string sysfs, SgIoctl sgIoctl)
    : devices_(std::move(devices)), sysfs_(std::move(sysfs)), sgIoctl_(sgIoctl) {}

SgDriveBus::~SgDriveBus() {
  for (const auto& [device, node] : open_) ::close(Descriptor(device));
}

// Every optical drive once: its generic node, or its block node when the sg module gave it none.
std::vector<std::string> SgDriveBus::Devices() {
  std::vector<std::string> nodes;
  for (const std::string& sg : Numbered(devices_, "sg")) {
    if (MayBeOptical(sysfs_ + "/class/scsi_generic/" + sg + "/device/type")) {
      nodes.push_back(devices_ + "/" + sg);
    }
  }
  for (const std::string& sr : Numbered(devices_, "sr")) {
    if (!Exists(sysfs_ + "/block/" + sr + "/device/scsi_generic")) {
      nodes.push_back(devices_ + "/" + sr);
    }
  }
  return nodes;
}

DeviceHandle SgDriveBus::Open(const std::string& node) {
  // Without O_NONBLOCK an empty drive with its tray open would refuse the open.
  const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if ((errno == EACCES || errno == EPERM) && refusal_.empty()) {
      refusal_ = node + ": permission denied; the drives need root rights";
    }
    return 0;
  }
  const DeviceHandle device = static_cast<DeviceHandle>(fd) + 1;
  open_[device] = node;
  return device;
}

CallOutcome SgDriveBus::PassThrough(DeviceHandle device, ScsiCommand& command) {
  const auto it = open_.find(device);
  if (it == open_.end()) return CallOutcome::kFailed;
  sg_io_hdr_t request;
  BuildSgRequest(command, request);
  if (sgIoctl_(Descriptor(device), &request) != 0) {
    if (errno != EPERM) return CallOutcome::kFailed;
    if (refusal_.empty()) {
      refusal_ = it->second +
                 ": the system refused the drive command; the maker's counter command needs "
                 "CAP_SYS_RAWIO (run as root)";
    }
    return CallOutcome::kNoRights;
  }
  command.scsiStatus = request.status;
  return CommandCompleted(request) ? CallOutcome::kCompleted : CallOutcome::kFailed;
}

void SgDriveBus::Close(DeviceHandle device) {
  const auto it = open_.find(device);
  if (it == open_.end()) return;
  ::close(Descriptor(device));
  open_.erase(it);
}

}  // namespace fennow
