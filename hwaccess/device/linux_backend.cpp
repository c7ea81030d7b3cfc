/*
 * Carries device requests on Linux. SMBus byte transfers go through i2c-dev ioctls, and port I/O
 * is a one-byte pread or pwrite on /dev/port at the port number. The board number comes from the
 * DMI board name looked up in a map file, and PCI configuration reads come from sysfs. The port
 * and adapter files open on first use and are closed again when their device disappears, so a
 * later request reopens them.
 */
#include "linux_backend.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "control_codes.h"
#include "request_layout.h"
#include "unique_fd.h"

namespace osm::hw {
namespace {

// Settings of this backend (environment):
//   OSM_I2C_BUS    number N of /dev/i2c-N; without it the first adapter whose
//                  name mentions "SMBus" is taken
//   OSM_BOARD_MAP  file of "DMI-board-name board-number" lines
//                  (default /etc/osm/boards.map)
constexpr const char* kDefaultBoardMap = "/etc/osm/boards.map";

// Returns the first line with trailing spaces and CRs removed, and an empty string when the file
// cannot be read.
std::string readFirstLine(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line;
}

// OSM_I2C_BUS overrides the scan. Otherwise the first adapter in directory order whose name
// contains SMBus is used, and the result is empty when none does.
std::string findSmbusAdapter() {
  if (const char* bus = std::getenv("OSM_I2C_BUS"); bus && *bus) return std::string("/dev/i2c-") + bus;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/i2c-adapter", ec)) {
    if (readFirstLine(entry.path() / "name").find("SMBus") != std::string::npos)
      return "/dev/" + entry.path().filename().string();
  }
  return {};
}

class LinuxBackend final : public DeviceBackend {
 public:
  bool control(uint32_t code, std::span<const uint8_t> in, std::span<uint8_t> out) override {
    using namespace layout;
    switch (static_cast<ControlCode>(code)) {
      case ControlCode::SmbusReadByte:
        return smbusRead(in[smbus::kSlave], in[smbus::kCommand], out[reply::kData]);
      case ControlCode::SmbusWriteByte:
      case ControlCode::SmbusWriteByteAlt:
        return smbusWrite(in[smbus::kSlave], in[smbus::kCommand], in[smbus::kValue]);
      case ControlCode::QueryBoardNumber:
        return boardNumber(out);
      case ControlCode::IndexedRead:
        // The index is written to the port and the data is read from port + 1. IndexedWrite below
        // writes the data to port + 1 in the same way.
        return portOut(getU32(in, indexed::kPort), in[indexed::kIndex]) &&
               portIn(getU32(in, indexed::kPort) + 1, out[reply::kData]);
      case ControlCode::IndexedWrite:
        return portOut(getU32(in, indexed::kPort), in[indexed::kIndex]) &&
               portOut(getU32(in, indexed::kPort) + 1, in[indexed::kValue]);
      case ControlCode::PortRead:
        return portIn(getU32(in, port::kPort), out[reply::kData]);
      case ControlCode::PortWrite:
        return portOut(getU32(in, port::kPort), in[port::kValue]);
      case ControlCode::ConfigReadDword:
        return pciRead(in, out);
    }
    // Any code outside ControlCode fails.
    return false;
  }

 private:
  bool portFile() {
    // Opened once and kept. After checked resets it, or after a failed open, the next call tries
    // again.
    if (!port_) port_ = UniqueFd(::open("/dev/port", O_RDWR | O_CLOEXEC));
    return port_.valid();
  }
  bool portIn(uint32_t port, uint8_t& value) {
    // The port is masked to 16 bits and used as the file offset, so 0x1002E reads port 0x2E.
    return portFile() && checked(port_, ::pread(port_.get(), &value, 1, port & 0xFFFF) == 1);
  }
  bool portOut(uint32_t port, uint8_t value) {
    return portFile() && checked(port_, ::pwrite(port_.get(), &value, 1, port & 0xFFFF) == 1);
  }

  // A file whose device went away (an adapter unbound, a module unloaded) is
  // closed, so that a later request opens it again instead of failing for
  // good; a chip that does not answer (ENXIO) leaves it open.
  static bool checked(UniqueFd& file, bool done) {
    if (!done && (errno == ENODEV || errno == EBADF || errno == ESHUTDOWN)) file.reset();
    return done;
  }

  // Requests carry 8-bit addresses, and the kernel wants 7-bit ones: 0x5C becomes 0x2E.
  bool selectSlave(uint8_t slave8) {
    if (!i2c_) {
      const std::string path = findSmbusAdapter();
      if (path.empty()) return false;
      i2c_ = UniqueFd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
      if (!i2c_) return false;
    }
    // Chips on a monitored board are usually claimed by no kernel driver, but the
    // user asked for raw access: force the address.
    return checked(i2c_, ::ioctl(i2c_.get(), I2C_SLAVE_FORCE, slave8 >> 1) == 0);
  }
  // A byte-data SMBus transfer; direction picks read or write, and data carries the byte either
  // way.
  bool smbusTransfer(uint8_t slave8, char direction, uint8_t command, i2c_smbus_data& data) {
    if (!selectSlave(slave8)) return false;
    i2c_smbus_ioctl_data request{};
    request.read_write = direction;
    request.command = command;
    request.size = I2C_SMBUS_BYTE_DATA;
    request.data = &data;
    return checked(i2c_, ::ioctl(i2c_.get(), I2C_SMBUS, &request) == 0);
  }
  bool smbusRead(uint8_t slave8, uint8_t command, uint8_t& value) {
    i2c_smbus_data data{};
    if (!smbusTransfer(slave8, I2C_SMBUS_READ, command, data)) return false;
    value = data.byte;
    return true;
  }
  bool smbusWrite(uint8_t slave8, uint8_t command, uint8_t value) {
    i2c_smbus_data data{};
    data.byte = value;
    return smbusTransfer(slave8, I2C_SMBUS_WRITE, command, data);
  }

  // Takes the first map line whose first field equals the DMI board name exactly. Lines starting
  // with '#' or without a number after the name are skipped. A missing map file gives false.
  bool boardNumber(std::span<uint8_t> out) {
    const std::string board = readFirstLine("/sys/class/dmi/id/board_name");
    const char* mapPath = std::getenv("OSM_BOARD_MAP");
    std::ifstream map(mapPath && *mapPath ? mapPath : kDefaultBoardMap);
    std::string line;
    while (std::getline(map, line)) {
      std::istringstream fields(line);
      std::string name;
      uint32_t number = 0;
      if (fields >> name >> number && !name.starts_with('#') && name == board) {
        layout::putU32(out, 0, number);
        return true;
      }
    }
    return false;
  }

  bool pciRead(std::span<const uint8_t> in, std::span<uint8_t> out) {
    using namespace layout;
    char path[64];
    // Domain 0 only. The device is masked to 5 bits and the function to 3.
    std::snprintf(path, sizeof path, "/sys/bus/pci/devices/0000:%02x:%02x.%x/config", in[pci::kBus],
                  in[pci::kDevice] & 0x1F, in[pci::kFunction] & 0x07);
    UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
    uint8_t bytes[4];
    // The register is aligned down to 4, so 0x43 reads the dword at 0x40.
    if (!fd || ::pread(fd.get(), bytes, 4, in[pci::kRegister] & 0xFC) != 4) return false;
    std::copy(bytes, bytes + 4, out.begin());
    return true;
  }

  UniqueFd port_;
  UniqueFd i2c_;
};

}  // namespace

// Returns nullptr unless /dev/port is readable and writable. The SMBus adapter is looked up only
// at the first SMBus request.
std::unique_ptr<DeviceBackend> openLinuxBackend() {
  // Port access is what every board needs; without it the device does not open.
  if (::access("/dev/port", R_OK | W_OK) != 0) return nullptr;
  return std::make_unique<LinuxBackend>();
}

}  // namespace osm::hw
