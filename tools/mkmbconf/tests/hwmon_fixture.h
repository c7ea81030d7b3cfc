// A machine's kernel hardware monitors made of plain files, seen by the real
// libsensors: the test process enters a private mount namespace and lays
// tmpfs over /sys/class and /sys/devices/platform, where each chip is a
// platform device (<driver>.<address>) with its hwmon directory and the
// /sys/class/hwmon/hwmonN link to it, as the kernel lays them out. Child
// processes (mkmbconf, the engine) inherit the namespace. Needs root.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace osm::mkmbconf::testing {

class HwmonFixture {
 public:
  // False (with `error`) when the namespace or the mounts cannot be made.
  bool enter(std::string& error) {
    if (::geteuid() != 0) {
      error = "needs root";
      return false;
    }
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      error = std::string("private mount namespace: ") + std::strerror(errno);
      return false;
    }
    for (const char* dir : {"/sys/class", "/sys/devices/platform"}) {
      if (::mount("tmpfs", dir, "tmpfs", 0, "mode=0755") != 0) {
        error = std::string("tmpfs over ") + dir + ": " + std::strerror(errno);
        return false;
      }
    }
    std::filesystem::create_directories("/sys/class/hwmon");
    return true;
  }

  // A chip: `driver` ("nct6775"), platform address (0x290 gives nct6775.656 and
  // the libsensors name nct6775-isa-0290), attribute files by name.
  std::filesystem::path addChip(const std::string& driver, int address,
                                const std::map<std::string, std::string>& attributes) {
    namespace fs = std::filesystem;
    const std::string hwmon = "hwmon" + std::to_string(next_++);
    const fs::path device = fs::path("/sys/devices/platform") / (driver + "." + std::to_string(address));
    const fs::path dir = device / "hwmon" / hwmon;
    fs::create_directories(dir);
    fs::create_symlink("../../../bus/platform", device / "subsystem");
    fs::create_symlink("../../../" + device.filename().string(), dir / "device");
    write(dir / "name", driver);
    for (const auto& [name, value] : attributes) write(dir / name, value);
    fs::create_symlink("../../devices/platform/" + device.filename().string() + "/hwmon/" + hwmon,
                       fs::path("/sys/class/hwmon") / hwmon);
    chips_[driver + "." + std::to_string(address)] = hwmon;
    return dir;
  }

  // The chip goes away as an unbound driver's does: its class link and its
  // device directory.
  void removeChip(const std::string& driver, int address) {
    const std::string device = driver + "." + std::to_string(address);
    std::filesystem::remove(std::filesystem::path("/sys/class/hwmon") / chips_[device]);
    std::filesystem::remove_all(std::filesystem::path("/sys/devices/platform") / device);
  }

  static void write(const std::filesystem::path& path, const std::string& value) {
    std::ofstream(path) << value << "\n";
  }
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string value;
    std::getline(in, value);
    return value;
  }

 private:
  int next_ = 0;
  std::map<std::string, std::string> chips_;
};

// A coretemp package with two cores, and an nct6775 Super-I/O monitor with
// voltages, two fans (the second standing still), a temperature and a PWM
// output under the chip's own automatic control (pwm1_enable 5).
inline void addDesktopMachine(HwmonFixture& fixture) {
  fixture.addChip("coretemp", 0,
                  {{"temp1_input", "48000"}, {"temp1_label", "Package id 0"}, {"temp1_max", "80000"},
                   {"temp1_crit", "100000"}, {"temp2_input", "45000"}, {"temp2_label", "Core 0"},
                   {"temp2_max", "80000"}, {"temp2_crit", "100000"}, {"temp3_input", "46125"},
                   {"temp3_label", "Core 1"}, {"temp3_max", "80000"}, {"temp3_crit", "100000"}});
  fixture.addChip("nct6775", 0x290,
                  {{"in0_input", "1200"}, {"in0_min", "800"}, {"in0_max", "1500"}, {"in1_input", "3312"},
                   {"in1_min", "2970"}, {"in1_max", "3630"}, {"fan1_input", "20100"}, {"fan1_min", "600"},
                   {"fan2_input", "0"}, {"fan2_min", "0"}, {"temp1_input", "36500"}, {"temp1_max", "75000"},
                   {"pwm1", "128"}, {"pwm1_enable", "5"}});
}

}  // namespace osm::mkmbconf::testing
