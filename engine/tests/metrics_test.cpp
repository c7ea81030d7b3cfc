// The metrics exposition and its HTTP endpoint, in process: escaping of hostile
// sensor names, the families a snapshot becomes, and the server's answers and
// limits over a real loopback socket.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "engine_metrics.h"
#include "exposition_writer.h"
#include "fake_hardware.h"
#include "sdr_record.h"
#include "http_get.h"
#include "metrics_server.h"
#include "testing/wait_until.h"

namespace osm::engine::metrics {
namespace {

using engine::testing::connectLoopback;
using engine::testing::httpGet;
using engine::testing::httpRequest;
using engine::testing::readToEnd;
using ::osm::testing::waitUntil;

// Quote, backslash and newline get a backslash escape, a tab is kept as is, and invalid bytes are
// replaced one by one with the three-byte replacement sequence.
TEST(Exposition, LabelValuesAreEscapedAndMadeValidUtf8) {
  struct Case {
    std::string raw;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"CPU1 Temp", "CPU1 Temp"},
      {"say \"hot\"", "say \\\"hot\\\""},
      {"C:\\fan", "C:\\\\fan"},
      {"two\nlines", "two\\nlines"},
      {"tab\there", "tab\there"},                  // a tab is allowed as is
      {"\xFF" "bad", "\xEF\xBF\xBD" "bad"},          // not UTF-8
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},    // UTF-8 kept
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},      // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},          // sequence cut short
  };
  for (const Case& c : cases) EXPECT_EQ(escapeLabelValue(c.raw), c.written) << c.raw;
}

// Integral values are written without a decimal point, even at timestamp size. Negative zero
// becomes "0", very large values switch to exponent form, and NaN and the infinities use the text
// format's own spellings.
TEST(Exposition, SampleValuesRoundTrip) {
  EXPECT_EQ(formatSampleValue(41.125), "41.125");
  EXPECT_EQ(formatSampleValue(20000), "20000");
  EXPECT_EQ(formatSampleValue(1'800'000'000), "1800000000");
  EXPECT_EQ(formatSampleValue(-0.0), "0");
  EXPECT_EQ(formatSampleValue(1e300), "1e+300");
  EXPECT_EQ(formatSampleValue(-3.3), "-3.3");
  EXPECT_EQ(formatSampleValue(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(formatSampleValue(std::numeric_limits<double>::infinity()), "+Inf");
  EXPECT_EQ(formatSampleValue(-std::numeric_limits<double>::infinity()), "-Inf");
}

// Builds one sensor for the snapshot tests. Thresholds are absent unless given, and every kind
// except kOther counts as threshold based.
SensorSnapshot sensor(uint8_t number, std::string name, SensorKind kind, std::optional<double> value,
                      std::optional<double> upper = std::nullopt, std::optional<double> lower = std::nullopt) {
  SensorSnapshot s;
  s.number = number;
  s.name = std::move(name);
  s.kind = kind;
  s.value = value;
  s.upperCritical = upper;
  s.lowerCritical = lower;
  s.thresholdBased = kind != SensorKind::kOther;
  return s;
}

// The names carry a quote, a newline, a backslash and an invalid byte, so the render test checks
// escaping in every family. "gone" has no reading. The mail queue values 2, 5 and 3 reappear below
// as the queue depth, failed deliveries and refusals.
EngineSnapshot sampleSnapshot() {
  EngineSnapshot s;
  s.mode = 2;
  s.boardModel = 15;
  SensorSnapshot cpu = sensor(1, "CPU \"1\"\nTemp", SensorKind::kTemperature, 41.125, 90, 5);
  // With this status word the CPU sensor renders as upper_critical crossed = 1, while Vcore, left
  // at its default, renders 0.
  cpu.statusWord = 0x10;
  cpu.mail = true;
  const SensorSnapshot fan = sensor(7, "Fan\\1", SensorKind::kFan, 20000, 25000, 600);
  const SensorSnapshot volts = sensor(3, "Vcore", SensorKind::kVoltage, 1.35);
  SensorSnapshot amps = sensor(9, "PSU", SensorKind::kOther, 2.5);
  amps.unit = "Amps";
  const SensorSnapshot gone = sensor(4, "\xFFgone", SensorKind::kTemperature, std::nullopt);
  s.sensors = {cpu, fan, volts, amps, gone};
  s.polls = 12;
  s.failedPolls = 1;
  s.lastPollSeconds = 0.0125;
  s.lastSuccessfulPoll = 1'800'000'000;
  s.mail = EngineSnapshot::MailQueue{2, 5, 3};
  return s;
}

// The sensor kind picks the family: temperature gives osm_temperature_celsius, fan gives
// osm_fan_rpm, voltage gives osm_voltage_volts, and kOther gives osm_sensor_value with a unit
// label. Only the mail flag set on the CPU sensor shows as action mail 1.
TEST(EngineMetrics, SnapshotBecomesConventionalFamilies) {
  const std::string text = renderMetrics(sampleSnapshot());
  const std::vector<std::string> expected = {
      "# TYPE osm_temperature_celsius gauge\n",
      "osm_temperature_celsius{sensor=\"CPU \\\"1\\\"\\nTemp\",number=\"1\"} 41.125\n",
      "osm_temperature_upper_critical_celsius{sensor=\"CPU \\\"1\\\"\\nTemp\",number=\"1\"} 90\n",
      "osm_fan_rpm{sensor=\"Fan\\\\1\",number=\"7\"} 20000\n",
      "osm_voltage_volts{sensor=\"Vcore\",number=\"3\"} 1.35\n",
      "osm_sensor_value{sensor=\"PSU\",number=\"9\",unit=\"Amps\"} 2.5\n",
      "osm_sensor_reading_available{sensor=\"\xEF\xBF\xBDgone\",number=\"4\"} 0\n",
      "osm_sensor_threshold_crossed{sensor=\"CPU \\\"1\\\"\\nTemp\",number=\"1\",threshold=\"upper_critical\"} 1\n",
      "osm_sensor_threshold_crossed{sensor=\"Vcore\",number=\"3\",threshold=\"upper_critical\"} 0\n",
      "osm_sensor_alert_action{sensor=\"CPU \\\"1\\\"\\nTemp\",number=\"1\",action=\"mail\"} 1\n",
      "osm_sensor_alert_action{sensor=\"CPU \\\"1\\\"\\nTemp\",number=\"1\",action=\"reboot\"} 0\n",
      "osm_engine_mode 2\n",
      "osm_mail_queue_depth 2\n",
      "# TYPE osm_mail_failed_deliveries_total counter\n",
      "osm_mail_failed_deliveries_total 5\n",
      "# TYPE osm_mail_refused_total counter\n",
      "osm_mail_refused_total 3\n",
      "osm_polls_total 12\n",
      "osm_poll_failures_total 1\n",
      "osm_poll_duration_seconds 0.0125\n",
      "osm_last_successful_poll_timestamp_seconds 1800000000\n",
  };
  // Each expected line is searched for on its own, so the check does not depend on the order of
  // families in the text.
  for (const std::string& line : expected) EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
  // A sensor without a reading has no reading sample (it is absent, not 0).
  EXPECT_EQ(text.find("osm_temperature_celsius{sensor=\"\xEF\xBF\xBDgone\""), std::string::npos);
  // Every family is written once, all its samples together.
  EXPECT_EQ(text.find("# TYPE osm_temperature_celsius"), text.rfind("# TYPE osm_temperature_celsius"));
}

// An empty snapshot still reports the engine mode, as 0. Families tied to sensors, the mail queue
// or a successful poll are left out rather than written as zeros.
TEST(EngineMetrics, EngineWithoutSensorsOrMailQueue) {
  const std::string text = renderMetrics(EngineSnapshot{});
  EXPECT_NE(text.find("osm_engine_mode 0\n"), std::string::npos);
  EXPECT_EQ(text.find("osm_temperature_celsius"), std::string::npos);
  EXPECT_EQ(text.find("osm_mail_queue_depth"), std::string::npos);
  EXPECT_EQ(text.find("osm_last_successful_poll"), std::string::npos);
}

// describeSensor takes the sensor state, whether the last poll gave a reading, and a pointer to
// whatever record is known. Here the reading is 45, and the status word expected below equals the
// reading's third byte.
TEST(EngineSnapshot, SensorsAreDescribedFromWhateverRecordTheyHave) {
  SensorState state;
  state.sensorNumber = 4;
  state.reading = {45, 0x40, 0x10, 0};
  state.mailMask = kCriticalMask;
  std::vector<uint8_t> full = engine::testing::fullRecord(4, "CPU1 Temp", sdr::kSensorTypeTemperature);
  full[sdr::kUpperCritical] = 90;
  const std::vector<uint8_t> compact = engine::testing::compactRecord(4, "BMC Temp", sdr::kSensorTypeTemperature);
  // The extra argument and the current sensor type make this full record the one that yields the
  // unit "Amps".
  const std::vector<uint8_t> amps = engine::testing::fullRecord(4, "PSU", sdr::kSensorTypeCurrent, 5);  // amperes

  const SensorSnapshot fromFull = describeSensor(state, true, &full);
  EXPECT_EQ(fromFull.name, "CPU1 Temp");
  EXPECT_EQ(fromFull.kind, SensorKind::kTemperature);
  EXPECT_EQ(fromFull.value, 45.0);
  EXPECT_EQ(fromFull.upperCritical, 90.0);
  EXPECT_EQ(fromFull.statusWord, 0x10);
  EXPECT_TRUE(fromFull.mail && !fromFull.beep);

  // With false as the second argument there is no value, even though the full record could convert
  // the reading.
  EXPECT_FALSE(describeSensor(state, false, &full).value);  // no reading at the last poll
  state.reading[1] |= 0x20;                                  // "reading unavailable"
  EXPECT_FALSE(describeSensor(state, true, &full).value);
  // The second reading byte is restored so the compact and bare cases below start from an
  // available reading.
  state.reading[1] = 0x40;

  const SensorSnapshot fromCompact = describeSensor(state, true, &compact);
  EXPECT_EQ(fromCompact.name, "BMC Temp");
  EXPECT_FALSE(fromCompact.value);  // a compact record has no conversion
  EXPECT_EQ(describeSensor(state, true, &amps).unit, "Amps");
  // With no record at all the name is empty, but the number still comes from the state.
  const SensorSnapshot bare = describeSensor(state, true, nullptr);
  EXPECT_TRUE(bare.name.empty());
  EXPECT_EQ(bare.number, 4);
}

class MetricsEndpoint : public ::testing::Test {
 protected:
  // Each request calls the lambda, which counts the call and returns whatever snapshot the board
  // holds at that moment, so a new publish shows up without a restart. Port 0 lets the kernel
  // pick, and port() reports the port actually bound.
  void start(MetricsServerLimits limits = {}) {
    server_ = std::make_unique<MetricsServer>(
        [this] {
          ++snapshotReads_;
          return board_.latest();
        },
        limits);
    std::string error;
    ASSERT_TRUE(server_->start("127.0.0.1:0", error)) << error;
    ASSERT_NE(server_->port(), 0);
  }

  SnapshotBoard board_;
  std::atomic<int> snapshotReads_{0};
  std::unique_ptr<MetricsServer> server_;
};

TEST_F(MetricsEndpoint, ServesTheLatestSnapshotAtMetricsOnly) {
  board_.publish(std::make_shared<EngineSnapshot>(sampleSnapshot()));
  start();
  const auto answer = httpGet(server_->port(), "/metrics");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_NE(answer->headers.find("text/plain; version=0.0.4"), std::string::npos);
  // The body must equal renderMetrics of the same snapshot byte for byte, with nothing added or
  // trimmed.
  EXPECT_EQ(answer->body, renderMetrics(sampleSnapshot()));

  auto next = std::make_shared<EngineSnapshot>(sampleSnapshot());
  next->sensors.front().value = 77.5;
  board_.publish(next);
  const auto later = httpGet(server_->port(), "/metrics");
  ASSERT_TRUE(later);
  EXPECT_NE(later->body.find("number=\"1\"} 77.5\n"), std::string::npos);

  // Paths other than /metrics get 404 and POST gets 405. HEAD gets 200 with the headers only,
  // which httpRequest sees as an empty body.
  const auto elsewhere = httpGet(server_->port(), "/");
  ASSERT_TRUE(elsewhere);
  EXPECT_EQ(elsewhere->status, 404);
  const auto posted = httpRequest(server_->port(), "/metrics", "POST");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 405);
  const auto head = httpRequest(server_->port(), "/metrics", "HEAD");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_TRUE(head->body.empty());
}

TEST_F(MetricsEndpoint, ClientsBeyondTheLimitAreTurnedAwayAndIdleOnesClosed) {
  // At most two connections from one address, eight in all, and a connection idle for one second
  // is closed.
  start(MetricsServerLimits{.connections = 8, .connectionsPerAddress = 2, .idleSeconds = 1});
  // Two idle connections use this address's share.
  const int first = connectLoopback(server_->port());
  const int second = connectLoopback(server_->port());
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  // Make sure the server holds both before the third arrives: a scrape on
  // each would be served, so send half a request instead and let it idle.
  for (const int fd : {first, second}) ASSERT_EQ(::write(fd, "GET /metrics HT", 15), 15);
  // This is retried until the server holds both connections. A third one is either refused at
  // connect or accepted and closed with no bytes, and either way counts as turned away.
  ASSERT_TRUE(waitUntil([&] {
    const int third = connectLoopback(server_->port());
    if (third < 0) return true;
    // Refused connections are closed at once without an answer.
    ::write(third, "GET /metrics HTTP/1.0\r\n\r\n", 25);
    const std::string reply = readToEnd(third);
    ::close(third);
    return reply.empty();
  }));
  // The idle connections are closed by the server's time-out, not by us.
  EXPECT_EQ(readToEnd(first), "");
  EXPECT_EQ(readToEnd(second), "");
  ::close(first);
  ::close(second);
  // Then scrapes are served again.
  EXPECT_TRUE(waitUntil([&] {
    const auto answer = httpGet(server_->port(), "/metrics");
    return answer && answer->status == 200;
  }));
}

TEST_F(MetricsEndpoint, ASecondServerCannotTakeTheSamePort) {
  start();
  MetricsServer other([this] { return board_.latest(); });
  std::string error;
  // The second server asks for the first one's port on the same address, so start fails and names
  // the cause in error.
  EXPECT_FALSE(other.start("127.0.0.1:" + std::to_string(server_->port()), error));
  EXPECT_NE(error.find("cannot listen"), std::string::npos);
}

TEST(MetricsAddressParsing, Forms) {
  struct Case {
    std::string text;
    bool ok;
    std::string host;
    uint16_t port;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1:9353", true, "127.0.0.1", 9353}, {"[::1]:0", true, "::1", 0},
      {":9353", true, "0.0.0.0", 9353},             {"localhost", false, "", 0},
      {"127.0.0.1:", false, "", 0},                 {"127.0.0.1:70000", false, "", 0},
      {"127.0.0.1:12x", false, "", 0},
  };
  for (const Case& c : cases) {
    MetricsAddress address;
    std::string error;
    EXPECT_EQ(parseMetricsAddress(c.text, address, error), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(address.host, c.host) << c.text;
    EXPECT_EQ(address.port, c.port) << c.text;
  }
}

}  // namespace
}  // namespace osm::engine::metrics
