#pragma once
// The drives as Linux presents them: the SCSI generic nodes /dev/sg* of CD-ROM devices (and
// /dev/sr* of a drive that has none), one SG_IO ioctl per command, the data moving straight into
// the caller's buffer.

#include <scsi/sg.h>

#include <map>
#include <string>
#include <vector>

#include "driveaccess/device.h"

namespace fennow {

// Fills the request for command; its sense buffer is command's own.
void BuildSgRequest(ScsiCommand& command, sg_io_hdr_t& request);

// Whether the command reached the drive and ended there, as a pass-through call's result: a host
// or driver failure is a failed call. The drive's status and sense data stay for the caller.
bool CommandCompleted(const sg_io_hdr_t& request);

class SgDriveBus final : public DriveBus {
 public:
  // The ioctl, replaceable for tests: 0 or -1 with errno set, as ioctl(fd, SG_IO, request) gives.
  using SgIoctl = int (*)(int fd, sg_io_hdr_t* request);
  static int SystemSgIoctl(int fd, sg_io_hdr_t* request);

  // devices and sysfs are the folders of /dev and /sys.
  explicit SgDriveBus(std::string devices = "/dev", std::string sysfs = "/sys",
                      SgIoctl sgIoctl = SystemSgIoctl);
  SgDriveBus(const SgDriveBus&) = delete;
  SgDriveBus& operator=(const SgDriveBus&) = delete;
  ~SgDriveBus() override;

  // Linux has no drive letters: the devices are the nodes, "/dev/sg1".
  std::vector<std::string> Devices() override;
  DeviceHandle Open(const std::string& device) override;
  CallOutcome PassThrough(DeviceHandle device, ScsiCommand& command) override;
  void Close(DeviceHandle device) override;
  // A node it may not open, or a command that needs CAP_SYS_RAWIO.
  std::string Refusal() const override { return refusal_; }

 private:
  std::string devices_;
  std::string sysfs_;
  SgIoctl sgIoctl_;
  std::map<DeviceHandle, std::string> open_;  // the node of each open handle
  std::string refusal_;
};

}  // namespace fennow
