/*
 * Maps numbers read from sensor records to display texts: base units and rate suffixes make the
 * unit text, and two lookups return the per-bit state texts for a reading type or a sensor type.
 * stateTextList joins the texts of every set status bit with CRLF. Every table is a constexpr
 * static array, so the returned views and spans stay valid for the whole program. Numbers without
 * a table give an empty text or an empty span, never an error.
 */
#include "sensor_text_tables.h"

#include <array>

namespace osm::engine {
namespace {

using Texts = std::span<const std::string_view>;

// Indexed directly by the record's base-unit byte: 18 gives "RPM" and 42 gives "cyc". Index 0 is
// empty, so unitText reports no unit at all for it.
constexpr std::array<std::string_view, 90> kUnitNames = {
    "", "C", "F", "K", "V", "Amps", "Watts", "Joules", "Coulombs", "VA", "Nits", "lumen", "lux",
    "Candela", "kPa", "PSI", "Newton", "CFM", "RPM", "Hz", "microsecond", "millisecond", "sec", "min",
    "hr", "day", "week", "mil", "inch", "feet", "cu in", "cu feet", "mm", "cm", "m", "cu cm", "cum",
    "liters", "fluid ounce", "radians", "steradians", "revolutions", "cyc", "gravities", "ounce",
    "pound", "ft-lb", "oz-in", "gauss", "gilberts", "henry", "millihenry", "farad", "microfarad",
    "ohms", "siemens", "mole", "becquerel", "PPM", "reserved", "Decibels", "DbA", "DbC", "gray",
    "sievert", "color temp deg K", "bit", "Kb", "Mb", "Gb", "byte", "kilobyte", "megabyte", "gigabyte",
    "word", "dword", "gword", "line", "hit", "miss", "retry", "reset", "overrun", "underrun",
    "collision", "packets", "messages", "characters", "error", "correctable error"};

// Indexed by the rate bits taken from the units byte; index 0 adds nothing, so a plain unit keeps
// its bare name.
constexpr std::array<std::string_view, 8> kRateSuffixes = {"", "/us", "/ms", "/s", "/min", "/hr", "/day", "/day"};

// Position in each state array is the status bit it names: bit 0 of a 0x02 reading reads
// "Transition to idle" and bit 2 reads "Transition to Busy".
constexpr std::string_view kGeneric02[] = {"Transition to idle", "Transition to Active", "Transition to Busy"};
constexpr std::string_view kGeneric03[] = {"State Deasserted", "State Asserted"};
constexpr std::string_view kGeneric04[] = {"Predictive Failure deasserted", "Predictive Failure asserted"};
constexpr std::string_view kGeneric05[] = {"Limit Not Exceeded", "Limit Exceeded"};
constexpr std::string_view kGeneric06[] = {"Performance Met", "Performance Lags"};
// Nine entries use bits 0 to 8 of the status word.
constexpr std::string_view kGeneric07[] = {
    "transition to OK", "transition to Non-Critical from OK", "transition to Critical from less severe",
    "transition to Non-recoverable from less severe", "transition to Non-Critical from more severe",
    "transition to Critical from Non-recoverable", "transition to Non-recoverable", "Monitor",
    "Informational"};
constexpr std::string_view kGeneric08[] = {"Device Removed/Device Absent", "Device Inserted/Device Present"};
constexpr std::string_view kGeneric09[] = {"Device Disabled", "Devie Enabled"};
constexpr std::string_view kGeneric0A[] = {
    "transition to Running", "transition to Test", "transition to Power Off", "transition to On Line",
    "transition to Off Line", "transition to Off Duty", "transition to Degraded", "transition to Power Save",
    "Install Error"};
constexpr std::string_view kGeneric0B[] = {"Rwedundancy Regained", "Redundancy Lost", "Redundancy Degraded"};

// The sensor-specific arrays follow the same rule as the generic ones, entry i naming status bit
// i, but they are chosen by the record's sensor type rather than by its reading type.
constexpr std::string_view kSpecific05[] = {
    "General Chassis Intrusion", "Drive Bay Intrusion", "I/O Card area intrusion", "Processor area intrusion",
    "LAN Leash Lost", "Unauthorized dock/undock", "FAN area intrusion"};
constexpr std::string_view kSpecific06[] = {
    "Secure Mode Violation attempt", "Pre-boot Password Violation - user password",
    "Pre-boot Password Violation attempt- setup password", "Pre-boot Password Violation - network boot password",
    "Other pre-boot Password Violation", "Out-of-band Access Password Violation"};
constexpr std::string_view kSpecific07[] = {
    "IERR", "Thermal Trip", "FRB1/BIST failure", "FRB2/Hang in POST failure",
    "FRB3/Processor Startup/Init failure", "Configuration Error(for DMI)",
    "SM BIOS 'Uncorrectable CPU-complex Error'", "Processor Presence detected", "Processor disabled",
    "Terminator Presence Detected"};
constexpr std::string_view kSpecific08[] = {
    "Presence detected", "Power Supply Failure detected", "Predictive Failure asserted", "Power Supply AC lost",
    "AC lost or out-of-range", "AC out-of-range, but present"};
constexpr std::string_view kSpecific09[] = {
    "Power Off/Down", "Power Cycle", "240VA Power Down", "Interlock Power Down", "A/C lost",
    "Soft Power Control Failure", "Power Unit Failure detected"};
constexpr std::string_view kSpecific0C[] = {
    "Correctable memory error", "Uncorrectable memory error", "Parity", "Memory Scrub Failed",
    "Memory Device Disabled", "Correctable memory error logging limit reach"};
constexpr std::string_view kSpecific0F[] = {"System Firmware Error", "System Firmware Hang", "System Firmware Progress"};
constexpr std::string_view kSpecific10[] = {
    "Correctable Memory Error Logging Disabled", "Event 'Type' Logging Disabled", "Log Area Reset/Cleared",
    "All Event Logging Disabled"};
constexpr std::string_view kSpecific11[] = {
    "BIOS Watchdog Reset", "OS Watchdog Reset", "OS Watchdog ShutDown", "OS Watchdog Power Down",
    "OS Watchdog Power Cycle", "OS Watchdog NMI", "OS Watchdog Expried", "OS Watchdog pre-timeout Interrupt"};
constexpr std::string_view kSpecific12[] = {
    "System Reconfigured", "OEM System Boot Event", "Undetermined system hardware failure"};
constexpr std::string_view kSpecific13[] = {
    "Front Panel NMI", "Bus Timeout", "I/O channel check NMI", "Software NMI", "PCI PERR", "PCI SERR",
    "EISA Fail Safe Timeout", "Bus Correctable Error", "Bus Uncorrectalbe Error", "Fatal NMI"};
constexpr std::string_view kSpecific14[] = {"Power Button pressed", "Sleep Button pressed", "Reset Button pressed"};
constexpr std::string_view kSpecific1D[] = {
    "Initated by power up", "Initated by hard reset", "Initated by warm reset", "User requested PXE boot",
    "Automatic boot to diagnostic"};
constexpr std::string_view kSpecific1E[] = {
    "No bootable media", "Non-bootable disk left in drive", "PXE Server not found", "Invalid boot sector",
    "Timeout waiting for user selection of boot source"};
constexpr std::string_view kSpecific1F[] = {
    "A:boot completed", "C:boot completed", "PXE boot completed", "Diagnostic boot completed",
    "CD-ROM boot completed", "ROM boot completed", "boot completed - boot device not specified"};
constexpr std::string_view kSpecific20[] = {"Stop during OS load/init", "Run-time Stop"};
constexpr std::string_view kSpecific21[] = {
    "Fault Status asserted", "Identify Status asserted", "Slot/Connector Device installed/attached",
    "Slot/Connector Ready for Device Install", "Slot/Connector Ready for Device Remove", "Slot Power is Off",
    "Slot/Connector Device Removal Request", "Interlock asserted", "Slot is Disabled"};
// Fourteen entries, the longest list, still fit the sixteen bits stateTextList reads.
constexpr std::string_view kSpecific22[] = {
    "S0/G0", "S1", "S2", "S3", "S4", "S5/G2", "S4/S5", "G3", "sleeping in S1,S2,or S3", "G1 sleeping",
    "S5 entered by override", "Legacy ON state", "Legacy OFF state", "Unknown"};
// The four "reserved" entries hold bits 4 to 7, so "Timer interrupt" stays on bit 8.
constexpr std::string_view kSpecific23[] = {
    "Timer expired", "Hard Reset", "Power Down", "Power Cycle", "reserved", "reserved", "reserved", "reserved",
    "Timer interrupt"};
constexpr std::string_view kSpecific24[] = {
    "platform generated page", "platform generated LAN alert", "Platform Event Trap generated",
    "platform generated SNMP trap"};
constexpr std::string_view kSpecific25[] = {"Entity Present", "Entity Absent"};
constexpr std::string_view kSpecific27[] = {"LAN Heartbeat Lost", "LAN Heartbeat"};
constexpr std::string_view kSpecific28[] = {
    "sensor access degraded or unavailable", "controller access degraded or unavailable",
    "management controller off-line", "management controller unavailable"};

}  // namespace

// Any base unit past the table's 90 entries reads as empty, the same as unit 0.
std::string_view unitName(uint8_t baseUnit) { return baseUnit < kUnitNames.size() ? kUnitNames[baseUnit] : ""; }

// Rate bits past the table's eight entries add no suffix.
std::string_view rateSuffix(uint8_t rateUnit) { return rateUnit < kRateSuffixes.size() ? kRateSuffixes[rateUnit] : ""; }

// Returns a span over the array for the reading type, so callers get both the texts and their
// count.
std::span<const std::string_view> genericStateTexts(uint8_t eventReadingType) {
  switch (eventReadingType) {
    case 0x02: return kGeneric02;
    case 0x03: return kGeneric03;
    case 0x04: return kGeneric04;
    case 0x05: return kGeneric05;
    case 0x06: return kGeneric06;
    case 0x07: return kGeneric07;
    case 0x08: return kGeneric08;
    case 0x09: return kGeneric09;
    case 0x0A: return kGeneric0A;
    case 0x0B: return kGeneric0B;
    // An empty span makes stateTextList return an empty string whatever the status.
    default: return {};
  }
}

// Only the sensor types listed below have texts; every other type, including those between them,
// falls to the empty span.
std::span<const std::string_view> sensorSpecificStateTexts(uint8_t sensorType) {
  switch (sensorType) {
    case 0x05: return kSpecific05;
    case 0x06: return kSpecific06;
    case 0x07: return kSpecific07;
    case 0x08: return kSpecific08;
    case 0x09: return kSpecific09;
    case 0x0C: return kSpecific0C;
    case 0x0F: return kSpecific0F;
    case 0x10: return kSpecific10;
    case 0x11: return kSpecific11;
    case 0x12: return kSpecific12;
    case 0x13: return kSpecific13;
    case 0x14: return kSpecific14;
    case 0x1D: return kSpecific1D;
    case 0x1E: return kSpecific1E;
    case 0x1F: return kSpecific1F;
    case 0x20: return kSpecific20;
    case 0x21: return kSpecific21;
    case 0x22: return kSpecific22;
    case 0x23: return kSpecific23;
    case 0x24: return kSpecific24;
    case 0x25: return kSpecific25;
    case 0x27: return kSpecific27;
    case 0x28: return kSpecific28;
    default: return {};
  }
}

// Example: base unit 42 with rate bits giving 3 yields "cyc" + "/s" = "cyc/s", which
// composeSensorPart turns into "RPM" with the value times 60.
std::string unitText(sdr::RecordBytes record) {
  const std::string_view name = unitName(sdr::byteAt(record, sdr::kBaseUnit));
  // An empty or unknown unit returns at once, so no rate suffix can appear without a unit name.
  if (name.empty()) return {};
  // The masked rate field is shifted down by three bits to index kRateSuffixes.
  const uint8_t rate = (sdr::byteAt(record, sdr::kSensorUnits1) & sdr::kRateUnitMask) >> 3;
  std::string text(name);
  text += rateSuffix(rate);
  return text;
}

// Example: status 0x0005 with the 0x02 texts sets bits 0 and 2 and gives "Transition to
// idle\r\nTransition to Busy". A status of 0 gives an empty string.
std::string stateTextList(std::span<const std::string_view> texts, uint16_t status) {
  std::string list;
  // Bits beyond the list's length are ignored, and the cap at 16 matches the width of the status
  // word.
  for (std::size_t bit = 0; bit < texts.size() && bit < 16; ++bit) {
    if (status & (1u << bit)) {
      list += texts[bit];
      list += "\r\n";
    }
  }
  // Only the separator after the last text is dropped; an empty list stays empty.
  if (!list.empty()) list.resize(list.size() - 2);
  return list;
}

}  // namespace osm::engine
