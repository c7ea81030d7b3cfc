/*
 * Reads a BMC's event log, sensor records and inventory lists from the engine through GetListData
 * codes, and turns them into tables, JSON or short status words. The sensor record list supplies
 * names and event/reading types, which the event log and the per-sensor status look up by sensor
 * number. Raw event entries are decoded into a time and an event text, and inventory items are
 * paired with fixed labels for each area. Both the event log and the inventory lists are reversed
 * before they are printed.
 */
#include "bmc_view_commands.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <map>

#include "commands.h"
#include "engine_lists.h"
#include "ipmi/sdr_record.h"
#include "ipmi/sensor_reading.h"
#include "ipmi/storage_requests.h"
#include "output.h"

namespace osm::ctl {
namespace {

namespace sdr = ipmi::sdr;
namespace entry = ipmi::sel_entry;

// GetListData codes: class in bits 27-24, selector 23-16, kind 15-12, index 11-0.
constexpr uint32_t kRecordCount = 0x02100000, kRecordItem = 0x02300000;
// Item codes get the 1-based sensor index added to them; the sensor number item is expected to be
// exactly one byte.
constexpr uint32_t kSensorNumberItem = 0x03150000, kReadingItem = 0x03300000;
constexpr uint32_t kSelCount = 0x04110000, kSelItem = 0x04120000;
// For the board list, 3 << 16 gives count code 0x01131000 and item codes 0x01133000 + index.
constexpr uint32_t kInventoryCount = 0x01101000, kInventoryItem = 0x01103000;  // + list (2..4) << 16

// Indexed by the event offset (low nibble of event data 1) for threshold-type events; only offsets
// 0 to 11 have a name.
constexpr const char* kThresholdEvents[12] = {
    "lower non-critical going low",  "lower non-critical going high", "lower critical going low",
    "lower critical going high",     "lower non-recoverable going low", "lower non-recoverable going high",
    "upper non-critical going low",  "upper non-critical going high", "upper critical going low",
    "upper critical going high",     "upper non-recoverable going low", "upper non-recoverable going high"};

// Each status bit of a threshold sensor's reading, with its text; sensorStatus joins the texts of
// all set bits in this order.
constexpr std::pair<uint8_t, const char*> kThresholdBits[] = {
    {ipmi::reading::kAtOrBelowLowerNonCritical, "<= lower non-critical"},
    {ipmi::reading::kAtOrBelowLowerCritical, "<= lower critical"},
    {ipmi::reading::kAtOrBelowLowerNonRecoverable, "<= lower non-recoverable"},
    {ipmi::reading::kAtOrAboveUpperNonCritical, ">= upper non-critical"},
    {ipmi::reading::kAtOrAboveUpperCritical, ">= upper critical"},
    {ipmi::reading::kAtOrAboveUpperNonRecoverable, ">= upper non-recoverable"}};

// Views the string's bytes without copying, so the view is valid only while the string lives
// unchanged.
std::span<const uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Maps sensor number to ID string from every sensor record in the SDR list. Non-sensor records are
// skipped, and a later record with the same number replaces an earlier one. If the list cannot be
// read, the map is empty and callers fall back to a numeric name.
std::map<uint8_t, std::string> sensorNames() {
  std::map<uint8_t, std::string> names;
  const auto records = listItems(kRecordCount, kRecordItem);
  if (!records) return names;
  for (const std::string& r : *records)
    if (sdr::isSensorRecord(bytesOf(r))) names[sdr::sensorNumber(bytesOf(r))] = sdr::idString(bytesOf(r));
  return names;
}

std::string timeText(uint32_t timestamp) {
  // Timestamps below 20000000h count from the BMC's initialisation, not the epoch.
  if (timestamp < 0x20000000) return "pre-init +" + std::to_string(timestamp) + "s";
  // Any other value is taken as seconds since the Unix epoch and printed in UTC, with no zone
  // suffix.
  const std::time_t t = timestamp;
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  return text;
}

// Bit 7 of the direction/type byte marks a deassertion, and the low seven bits are the event type.
// For a threshold type with offset 7, the text is "upper non-critical going high", with "
// (deasserted)" added when bit 7 is set. Any other type, or an offset of 12 or more, prints the
// type and offset in hex and decimal.
std::string eventText(std::span<const uint8_t> e) {
  const uint8_t dirType = e[entry::kEventDirType];
  const uint8_t type = dirType & 0x7F;
  const uint8_t offset = e[entry::kEventData1] & 0x0F;
  std::string text;
  if (type == sdr::kThresholdReading && offset < 12) {
    text = kThresholdEvents[offset];
  } else {
    char generic[48];
    std::snprintf(generic, sizeof generic, "event type 0x%02X offset %u", type, offset);
    text = generic;
  }
  return text + ((dirType & 0x80) ? " (deasserted)" : "");
}

// Labels for inventory items, in the order the reversed list yields them; items beyond a table's
// length are labelled "<area> custom field".
const char* const kChassisLabels[] = {"chassis type", "chassis part number", "chassis serial number"};
const char* const kBoardLabels[] = {"board manufacturing date", "board manufacturer", "board product name",
                                    "board serial number",      "board part number",  "board FRU file ID"};
const char* const kProductLabels[] = {"product manufacturer",  "product name",      "product part/model number",
                                      "product version",       "product serial number", "product asset tag",
                                      "product FRU file ID"};

}  // namespace

// Needs at least four reading bytes, otherwise "unknown". A threshold sensor lists the texts of
// its set status bits, or "ok" when none is set. Any other sensor puts the low seven bits of the
// discrete state byte above the status byte, so status 0x05 and discrete state 0x81 give "state
// 0x0105".
std::string sensorStatus(uint8_t eventType, const std::string& readingBytes) {
  if (readingBytes.size() < 4) return "unknown";
  const auto b = bytesOf(readingBytes);
  if (eventType == sdr::kThresholdReading) {
    std::string text;
    for (const auto& [bit, name] : kThresholdBits)
      if (b[ipmi::reading::kThresholdStatus] & bit) text += (text.empty() ? "" : ", ") + std::string(name);
    return text.empty() ? "ok" : text;
  }
  const unsigned word = b[ipmi::reading::kThresholdStatus] | ((b[ipmi::reading::kDiscreteState] & 0x7F) << 8);
  if (word == 0) return "ok";
  char text[24];
  std::snprintf(text, sizeof text, "state 0x%04X", word);
  return text;
}

// Looks up the sensor number at the 1-based index, then finds its SDR record to learn the
// event/reading type. The record list is read once, on the first call, and kept for the rest of
// the process, so a failed first read leaves every later call answering "unknown".
std::string sensorStatusAt(int index) {
  static const auto records = listItems(kRecordCount, kRecordItem);
  const auto number = listItem(kSensorNumberItem + static_cast<uint32_t>(index));
  const auto reading = listItem(kReadingItem + static_cast<uint32_t>(index));
  if (!number || number->size() != 1 || !reading || !records) return "unknown";
  for (const std::string& r : *records) {
    const auto bytes = bytesOf(r);
    if (sdr::isSensorRecord(bytes) && sdr::sensorNumber(bytes) == static_cast<uint8_t>((*number)[0]))
      return sensorStatus(sdr::byteAt(bytes, sdr::kEventReadingType), *reading);
  }
  return "unknown";
}

// Prints the event log oldest first, with sensor names resolved from the SDR list. A failed read
// of the log exits as unreachable, while a failed read of the names only falls back to numeric
// names.
int selCommand(const CtlOptions& o) {
  auto entries = listItems(kSelCount, kSelItem);
  if (!entries) {
    std::cerr << "osmctl: reading the event log failed: the engine could not be reached or has no BMC\n";
    return kExitUnreachable;
  }
  std::reverse(entries->begin(), entries->end());  // the engine's list runs newest first
  const auto names = sensorNames();
  std::vector<std::vector<std::string>> table = {{"ID", "TIME", "SENSOR", "EVENT"}};
  std::string json = "[";
  for (const std::string& raw : *entries) {
    // Entries of any other length are skipped without a message, so they are never decoded at the
    // wrong offsets.
    if (raw.size() != entry::kSize) continue;
    const auto e = bytesOf(raw);
    const uint8_t number = e[entry::kSensorNumber];
    const auto name = names.find(number);
    char fallback[16];
    std::snprintf(fallback, sizeof fallback, "sensor 0x%02X", number);
    const std::string sensor = name != names.end() ? name->second : fallback;
    const std::string id = std::to_string(ipmi::getU16(e, entry::kRecordId));
    const std::string when = timeText(ipmi::getU32(e, entry::kTimestamp));
    table.push_back({id, when, sensor, eventText(e)});
    // Anything longer than the opening bracket means an object has already been written.
    if (json.size() > 1) json += ",";
    json += "{\"id\":" + id + ",\"time\":" + jsonString(when) + ",\"sensor\":" + jsonString(sensor) +
            ",\"event\":" + jsonString(eventText(e)) + "}";
  }
  if (o.json) {
    std::cout << json << "]\n";
  } else {
    std::cout << formatTable(table);
  }
  return kExitDone;
}

// Reads the chassis, board and product lists in turn, and stops at the first one that cannot be
// read, printing nothing. Fields keep the area order, then the item order after reversal.
int fruViewCommand(const CtlOptions& o) {
  std::vector<std::pair<std::string, std::string>> fields;
  struct List {
    uint32_t selector;
    const char* area;
    std::span<const char* const> labels;
  };
  const List lists[] = {{2, "chassis", kChassisLabels}, {3, "board", kBoardLabels}, {4, "product", kProductLabels}};
  for (const auto& [list, area, labels] : lists) {
    // The selector goes into bits 23-16 of both the count code and the item code.
    auto items = listItems(kInventoryCount + (list << 16), kInventoryItem + (list << 16));
    if (!items) {
      std::cerr << "osmctl: reading the inventory failed: the engine could not be reached\n";
      return kExitUnreachable;
    }
    std::reverse(items->begin(), items->end());
    for (size_t i = 0; i < items->size(); ++i)
      fields.emplace_back(i < labels.size() ? std::string(labels[i]) : std::string(area) + " custom field", (*items)[i]);
  }
  if (o.json) {
    std::string out = "{";
    for (const auto& [key, value] : fields) out += (out.size() > 1 ? "," : "") + jsonString(key) + ":" + jsonString(value);
    std::cout << out << "}\n";
  } else {
    for (const auto& [key, value] : fields) std::cout << key << ": " << value << "\n";
  }
  return kExitDone;
}

}  // namespace osm::ctl
