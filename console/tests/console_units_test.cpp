// The console's files and reading rules without windows: the server history,
// the per-server settings file, file names from outside input, the sensor
// table, the reading texts with the board rules, gauge positions and grid
// colours.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "console_settings.h"
#include "fake_engine.h"
#include "gauge.h"
#include "reading_grid.h"
#include "reading_log.h"
#include "reading_text.h"
#include "sensor_table.h"
#include "server_history.h"
#include "user_files.h"

using namespace osm::console;
using osm::console::testing::FakeEngine;
using osm::console::testing::FakeSensor;

namespace {

// The tests compare files byte for byte with this. It does not check whether the open succeeded,
// and Qt's readAll on a device that is not open returns an empty array.
QByteArray readAll(const QString& path) {
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

// Truncate makes the given bytes replace the whole file instead of overwriting only its start. The
// tests use this to plant exact contents, including malformed ones, before calling the console's
// readers.
void writeAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  file.write(bytes);
}

}  // namespace

// Each slot drives one free function or small class of the console with no window shown. All slots
// share the single temporary folder set up in initTestCase, so a file such as the history file is
// overwritten by later slots rather than removed.
class ConsoleUnits : public QObject {
  Q_OBJECT

  QTemporaryDir config_;

 private slots:
  // The validity check stops the run if the folder could not be made. XDG_CONFIG_HOME is set
  // before any slot asks for a path, so paths derived from the configuration location fall inside
  // this folder, which is deleted with the object.
  void initTestCase() {
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
  }

  // Removing the file first shows that reading a missing history both returns no entries and
  // leaves an empty file behind. The lines are then read in pairs. "alpha" and its address give
  // entry 0. "beta" has no following line, so entry 1 gets the all-zero address text as its
  // default.
  void historyFileIsCreatedEmptyAndReadInPairs() {
    const QString path = historyFilePath();
    QFile::remove(path);
    QVERIFY(readServerHistory(path).isEmpty());
    QVERIFY(QFile::exists(path));
    QCOMPARE(readAll(path), QByteArray());

    // A last server without its address line has no stored address.
    writeAll(path, "alpha\r\n00-11-22-33-44-55\r\nbeta\r\n");
    const auto entries = readServerHistory(path);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0], (HistoryEntry{"alpha", "00-11-22-33-44-55"}));
    QCOMPARE(entries[1], (HistoryEntry{"beta", "00-00-00-00-00-00"}));
  }

  // The logged-on server is written first, followed by the old entries in their order. Only an
  // exact match of the new name is dropped. Here "alpha" with the zero address goes, but "Alpha"
  // stays because the match is case-sensitive, so three entries in give three entries out.
  void historyRewritePutsTheLoggedOnServerFirstAndKeepsOtherCases() {
    const QString path = historyFilePath();
    const QVector<HistoryEntry> before = {{"Alpha", "00-11-22-33-44-55"}, {"beta", "66-77-88-99-AA-BB"},
                                          {"alpha", "00-00-00-00-00-00"}};
    QVERIFY(writeServerHistory(path, {"alpha", "12-34-56-78-9A-BC"}, before));
    QCOMPARE(readAll(path), QByteArray("alpha\r\n12-34-56-78-9A-BC\r\nAlpha\r\n00-11-22-33-44-55\r\n"
                                       "beta\r\n66-77-88-99-AA-BB\r\n"));
  }

  // The loop writes kHistoryCapacity + 20 name/address pairs. The reader returns exactly
  // kHistoryCapacity entries whatever the file holds beyond that.
  void longHistoriesAreHeldUpToTheCapacity() {
    QByteArray text;
    for (int i = 0; i < kHistoryCapacity + 20; ++i) text += "server" + QByteArray::number(i) + "\r\n00-00-00-00-00-01\r\n";
    writeAll(historyFilePath(), text);
    QCOMPARE(readServerHistory(historyFilePath()).size(), kHistoryCapacity);
  }

  // Each row pairs an outside name with the expected file name. The name gets the prefix "OSM-",
  // and every '/' and '\\' becomes '_'. So "../../etc/passwd" becomes "OSM-.._.._etc_passwd": the
  // dots survive, but without separators they form no path step. A port's colon is kept.
  void namesFromOutsideStayInTheProgramDirectory_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("address") << "192.168.1.7" << "OSM-192.168.1.7";
    QTest::newRow("with port") << "127.0.0.1:4567" << "OSM-127.0.0.1:4567";
    QTest::newRow("parent") << "../../etc/passwd" << "OSM-.._.._etc_passwd";
    QTest::newRow("absolute") << "/tmp/x" << "OSM-_tmp_x";
    QTest::newRow("backslash") << "a\\b" << "OSM-a_b";
  }
  // Besides the name, the parent of the resulting path must be programDirectory itself, compared
  // as absolute paths. The last two checks cover names that are only "." or "..". With an empty
  // first argument, safeFileName turns each of these into "_".
  void namesFromOutsideStayInTheProgramDirectory() {
    QFETCH(QString, name);
    QFETCH(QString, file);
    const QString path = settingsFilePath(name);
    QCOMPARE(QFileInfo(path).fileName(), file);
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(programDirectory()).absoluteFilePath());
    QCOMPARE(safeFileName({}, QStringLiteral("..")), QStringLiteral("_"));
    QCOMPARE(safeFileName({}, QStringLiteral(".")), QStringLiteral("_"));
  }

  // The expected bytes spell out the whole layout. A board name section comes first, then tagged
  // sections, each preceded by a line of 42 '+' characters and each closed by an <End ...> tag,
  // with CRLF line ends. Some numbers are padded by a space on each side, and "End Of File" closes
  // the file. The mail address passed to the writer leads the mail section, ahead of the history.
  // The unset fields show as their defaults: 5, 0, SystemMonitor, the OEC values and 65.
  void settingsFileIsWrittenWholeInItsLayout() {
    const QString path = settingsFilePath(QStringLiteral("layout"));
    ConsoleSettings settings;
    settings.mailHistory = {"a@example.org", "b@example.org"};
    QVERIFY(writeSettingsFile(path, "BRD15", "admin@example.org", settings));
    const QByteArray plus(42, '+');
    QCOMPARE(readAll(path), "<Motherboard Name>\r\nBRD15\r\n" + plus + "\r\n<Monitor Cycle>\r\n5\r\n<End Monitor Cycle>\r\n"
                            "<Mail Server Address>\r\nadmin@example.org\r\na@example.org\r\nb@example.org\r\n"
                            "<End Mail>\r\n" + plus + "\r\n<Log File>\r\n 0 \r\nSystemMonitor\r\n<End Log File>\r\n" +
                            plus + "\r\n<OEC Setting>\r\n 0 \r\n 0 \r\nOECSavingFile\r\n 0 \r\n 10 \r\n<End OEC>\r\n" +
                            plus + "\r\n<Watch Dog>\r\n 65 \r\n<End WD>\r\n" + plus + "\r\nEnd Of File\r\n");
    // Only the board name line is read back here, without parsing the rest of the file.
    QCOMPARE(storedBoardId(path), std::optional<QString>(QStringLiteral("BRD15")));
    ConsoleSettings back;
    // Presetting 9 shows that the reader overwrites monitorPeriod with the file's 5 rather than
    // leaving the caller's value.
    back.monitorPeriod = 9;
    QVERIFY(readSettingsFile(path, back));
    QCOMPARE(back.monitorPeriod, 5);
    QCOMPARE(back.mailHistory, settings.mailHistory);
    QCOMPARE(back.watchdogTimeout, 65);
    QCOMPARE(back.thresholdPercentage, 10);
  }

  void settingsFileEdgeCases() {
    const QString path = settingsFilePath(QStringLiteral("edges"));
    ConsoleSettings s;
    // A cycle of 45 reads back as 30, so the reader caps the period. The next write shows that
    // spaces around a value are trimmed: "   7   " gives 7.
    writeAll(path, "<Monitor Cycle>\r\n45\r\n");
    QVERIFY(readSettingsFile(path, s));
    QCOMPARE(s.monitorPeriod, 30);
    writeAll(path, "<Monitor Cycle>\r\n   7   \r\n");
    QVERIFY(readSettingsFile(path, s));
    QCOMPARE(s.monitorPeriod, 7);

    // The mail section holds the engine's own address followed by 30 history addresses. Only 25
    // are kept, starting at a0, so the first line after the tag is not part of the history and the
    // list is cut from its end. The watchdog section after it is still read.
    QByteArray mail = "<Mail Server Address>\r\nengine@example.org\r\n";
    for (int i = 0; i < 30; ++i) mail += "a" + QByteArray::number(i) + "@example.org\r\n";
    mail += "<End Mail>\r\n<Watch Dog>\r\n 12 \r\n";
    writeAll(path, mail);
    s = ConsoleSettings{};
    QVERIFY(readSettingsFile(path, s));
    QCOMPARE(s.mailHistory.size(), 25);
    QCOMPARE(s.mailHistory.front(), QStringLiteral("a0@example.org"));
    QCOMPARE(s.watchdogTimeout, 12);

    // No OEC section: its defaults stay, the watchdog section is still read.
    writeAll(path, "<Watch Dog>\r\n 3 \r\n<End WD>\r\n<Log File>\r\n 1 \r\nmine\r\n");
    // Resetting to a fresh ConsoleSettings makes the OEC defaults checked below come from the
    // type, not from the previous read.
    s = ConsoleSettings{};
    QVERIFY(readSettingsFile(path, s));
    QCOMPARE(s.oecFileName, QStringLiteral("OECSavingFile"));
    QCOMPARE(s.thresholdPercentage, 10);
    QCOMPARE(s.watchdogTimeout, 3);
    QCOMPARE(s.readingLogEnabled, 1);
    QCOMPARE(s.readingLogName, QStringLiteral("mine"));

    // A non-numeric watchdog value makes the whole read return false. So does a file that does not
    // exist.
    writeAll(path, "<Watch Dog>\r\nsixty\r\n");
    QVERIFY(!readSettingsFile(path, s));
    QVERIFY(!readSettingsFile(settingsFilePath(QStringLiteral("absent")), s));
  }

  // A line is two spaces, then the value as given, then the name right-aligned in 16 characters.
  // "45" with "CPU1 Temp" gets 7 spaces of padding. A 16-character name gets none, so it abuts the
  // value.
  void readingLogLines() {
    QCOMPARE(ReadingLog::sensorLine("45", "CPU1 Temp"), QByteArray("  45       CPU1 Temp\r\n"));
    QCOMPARE(ReadingLog::sensorLine("3.3", "A name of 16 chr"), QByteArray("  3.3A name of 16 chr\r\n"));
    SensorTable table;
    table.count = 2;
    table[0].name = "Vcore";
    table[0].displayText = "1.5";
    table[1].name = "CPU1 Fan";
    table[1].displayText = "4500(Medium)";
    ReadingLog log;
    QVERIFY(log.open("../escaping-log"));  // stays in the program directory
    log.write(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), table);
    log.write(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 6)), table);
    log.close();
    const QList<QByteArray> lines = readAll(programDirectory() + "/.._escaping-log").split('\n');
    QCOMPARE(lines.size(), 7);  // two snapshots of three lines, and the end
    // The first line of each snapshot carries the time. Only the presence of spacing is checked,
    // not its format.
    QVERIFY(lines[0].contains("   "));
    QCOMPARE(lines[1], QByteArray("  1.5           Vcore\r"));
    QCOMPARE(lines[2], QByteArray("  4500(Medium)        CPU1 Fan\r"));
  }

  // Seventy sensors are scripted, and sensor i gets upper limit i. Sensor 2's unit cannot be read,
  // so it takes no slot. Sensor 3 has no position, but it still takes a slot. The 64 slots
  // therefore hold engine numbers 1 and 3 through 65.
  void sensorTableKeepsAtMost64SlotsAndSkipsUnreadableUnits() {
    FakeEngine engine;
    for (int i = 1; i <= 70; ++i) {
      FakeSensor sensor;
      sensor.name = "S" + std::to_string(i);
      sensor.unit = "V";
      sensor.unitReadable = i != 2;
      sensor.hasPosition = i != 3;
      sensor.upper = i;
      engine.addSensor(sensor);
    }
    SensorTable table;
    loadSensorTable(engine, table);
    QCOMPARE(table.count, kSensorSlots);
    QCOMPARE(table[0].engineNumber, 1);
    QCOMPARE(table[1].engineNumber, 3);  // number 2 took no slot
    QCOMPARE(table[1].hotspot.left(), -1);
    QCOMPARE(table[1].engineUpper, 0.0);  // no position: nothing more was read
    // Slot 2 holds engine number 4, whose scripted upper limit is 4. The same value reaches
    // workingUpper after copyEngineSettings.
    QCOMPARE(table[2].engineUpper, 4.0);
    QCOMPARE(table[63].engineNumber, 65);
    QCOMPARE(engine.calls("GetSensorUnitbyNum"), 66);  // the 66th unit found no slot: the scan ended
    copyEngineSettings(table);
    QCOMPARE(table[2].workingUpper, 4.0);
  }

  // The "worker" column is the text kept for the sensor, and "display" is what is shown. The rows
  // trace several cases. Result 0 gives "Read Failed". Result -1 keeps the previous text. A -1
  // temperature keeps it too, while a -1 voltage is shown. Result 5 still shows the value. Fifteen
  // significant digits turn 3.3000000000000003 into "3.3". Display rounds to three decimals, and
  // 0.0625 becomes 0.062.
  void readingTexts_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("worker");
    QTest::addColumn<QString>("display");
    QTest::newRow("failed") << 0 << 0.0 << "V" << "Read Failed" << "Read Failed";
    QTest::newRow("unchanged") << -1 << 7.0 << "V" << "prev" << "prev";
    QTest::newRow("temperature -1 keeps") << 1 << -1.0 << "C" << "prev" << "prev";
    QTest::newRow("voltage -1 shows") << 1 << -1.0 << "V" << "-1" << "-1";
    QTest::newRow("rpc failure shows the value") << 5 << 0.0 << "RPM" << "0" << "0";
    QTest::newRow("fifteen digits") << 1 << 3.3000000000000003 << "V" << "3.3" << "3.3";
    QTest::newRow("rounded") << 1 << 1.23456 << "V" << "1.23456" << "1.235";
    QTest::newRow("ties to even") << 1 << 0.0625 << "V" << "0.0625" << "0.062";
    QTest::newRow("no separators") << 1 << 12345.5 << "RPM" << "12345.5" << "12345.5";
  }
  // Checking the same row three ways ties the display text to the worker text through
  // roundedForDisplay, so the two can't drift apart.
  void readingTexts() {
    QFETCH(int, result);
    QFETCH(double, value);
    QFETCH(QString, unit);
    QFETCH(QString, worker);
    QFETCH(QString, display);
    QCOMPARE(textAfterRead(result, value, unit, "prev", false), worker);
    QCOMPARE(textAfterRead(result, value, unit, "prev", true), display);
    QCOMPARE(roundedForDisplay(worker), display);
  }

  // With the fan scale on BRD15 CPU1 Fan, 4140 is Low, 4980 is Medium, 4981 is High and 0 stays
  // bare. Without the scale, the duty alone picks the word: 43 gives Low, 72 Medium and 99 High. A
  // stopped fan shows "0" at duty 99 but "Low" at duty 43. Non-numeric text and board BRD13 pass
  // through unchanged.
  void boardRules_data() {
    QTest::addColumn<QString>("board");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fanScale");
    QTest::addColumn<int>("duty");
    QTest::addColumn<QString>("expected");
    QTest::newRow("medium at 4980") << "BRD15" << "CPU1 Fan" << "4980" << true << 5 << "4980(Medium)";
    QTest::newRow("high at 4981") << "BRD15" << "CPU1 Fan" << "4981" << true << 5 << "4981(High)";
    QTest::newRow("stopped") << "BRD15" << "CPU1 Fan" << "0" << true << 5 << "0";
    QTest::newRow("low at 4140") << "BRD15" << "CPU1 Fan" << "4140" << true << 5 << "4140(Low)";
    QTest::newRow("chassis") << "BRD18" << "Chassis Fan" << "2000" << true << 5 << "2000(Medium)";
    QTest::newRow("other fan") << "BRD18" << "Rear Fan" << "7000" << true << 5 << "7000(Low)";
    QTest::newRow("duty low") << "BRD15" << "CPU1 Fan" << "4500" << false << 43 << "Low";
    QTest::newRow("duty medium") << "BRD15" << "CPU1 Fan" << "4500" << false << 72 << "Medium";
    QTest::newRow("duty high") << "BRD15" << "CPU1 Fan" << "4500" << false << 99 << "High";
    QTest::newRow("stopped at high duty") << "BRD15" << "CPU1 Fan" << "0" << false << 99 << "0";
    QTest::newRow("stopped at low duty") << "BRD15" << "CPU1 Fan" << "0" << false << 43 << "Low";
    QTest::newRow("not a number") << "BRD15" << "CPU1 Fan" << "Read Failed" << true << 5 << "Read Failed";
    QTest::newRow("other board") << "BRD13" << "CPU1 Fan" << "4500" << true << 5 << "4500";
    QTest::newRow("no second processor") << "BRD18" << "CPU2 Temp" << "47" << true << 5 << "N/A";
  }
  // A name ending in "Fan" gets unit RPM and any other name gets C. The duty is handed over as a
  // callback returning a byte, so applyBoardRules asks for it rather than receiving a value up
  // front.
  void boardRules() {
    QFETCH(QString, board);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, fanScale);
    QFETCH(int, duty);
    QFETCH(QString, expected);
    const bool fan = name.endsWith(QLatin1String("Fan"));
    const BoardRuleInputs inputs{board, name, fan ? "RPM" : "C", true, fanScale, false};
    QCOMPARE(applyBoardRules(text, inputs, [duty] { return static_cast<std::uint8_t>(duty); }), expected);
  }

  // Tabs 0, 1 and 2 hold the fan, voltage and temperature rows. A fan text with a level suffix
  // still maps by its number, and the bare word "Low" maps to 0. Failed and N/A readings map to
  // fixed positions.
  void gaugePositions_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::newRow("fan level text") << 0 << "4500(Medium)" << 22;
    QTest::newRow("fan Low") << 0 << "Low" << 0;
    QTest::newRow("fan number") << 0 << "3000" << 15;
    QTest::newRow("voltage 3.3") << 1 << "3.3" << 54;
    QTest::newRow("voltage -12") << 1 << "-12" << 9;
    QTest::newRow("voltage failed") << 1 << "Read Failed" << 45;
    QTest::newRow("temperature 45") << 2 << "45" << 22;
    QTest::newRow("temperature failed") << 2 << "Read Failed" << 4;
    QTest::newRow("temperature N/A") << 2 << "N/A" << 4;
  }
  void gaugePositions() {
    QFETCH(int, tab);
    QFETCH(QString, text);
    QFETCH(int, position);
    QCOMPARE(gaugePosition(tab, text), position);
  }

  // The gauge is set to maximum minus the position, so larger readings sit nearer 0. A temperature
  // of 150 lands at 0 and -40 lands at maximum, which shows that setValue holds readings off the
  // scale at the ends of the range.
  void gaugeClampsReadingsOffItsScale() {
    Gauge gauge(gaugeScale(2));
    gauge.setValue(gauge.maximum() - gaugePosition(2, "150"));
    QCOMPARE(gauge.value(), 0);  // the top of the scale
    gauge.setValue(gauge.maximum() - gaugePosition(2, "-40"));
    QCOMPARE(gauge.value(), gauge.maximum());
  }

  // A rebuild colours odd rows (128,128,255) and even rows (96,128,255), and the selected row,
  // here row 3, gets kSelectedRow.
  void gridRowColours() {
    ReadingGrid grid;
    grid.reset(4);
    for (int row = 1; row <= 4; ++row) grid.writeRow(row, "n", "1", "V", RowPainting::kRebuild, row == 3);
    QCOMPARE(grid.rowColour(1), QColor(128, 128, 255));
    QCOMPARE(grid.rowColour(2), QColor(96, 128, 255));
    QCOMPARE(grid.rowColour(3), kSelectedRow);
    QCOMPARE(grid.rowColour(4), QColor(96, 128, 255));

    // The cyclic refresh colours a row by the parity of the row current before it:
    // after a fill ending on row 4, row 1 gets the even colour.
    for (int row = 1; row <= 4; ++row) grid.writeRow(row, "n", "1", "V", RowPainting::kCyclic, false);
    QCOMPARE(grid.rowColour(1), QColor(128, 128, 255));
    // Cyclic colours alternate with the previous row's parity: after an odd row comes
    // (112,128,255), after an even row (128,128,255).
    QCOMPARE(grid.rowColour(2), QColor(112, 128, 255));
    QCOMPARE(grid.rowColour(3), QColor(128, 128, 255));
    QCOMPARE(grid.rowColour(4), QColor(112, 128, 255));
    grid.setCurrentGridRow(3);  // a row the user clicked
    grid.writeRow(1, "n", "1", "V", RowPainting::kCyclic, false);
    // Row 3 was made current, which is odd, so row 1 gets the colour that follows an odd row.
    QCOMPARE(grid.rowColour(1), QColor(112, 128, 255));

    // Click painting swaps the rebuild colours: row 1 gets (96,128,255) and row 2 gets
    // (128,128,255).
    QCOMPARE(ReadingGrid::colourFor(RowPainting::kClick, 1, 0), QColor(96, 128, 255));
    QCOMPARE(ReadingGrid::colourFor(RowPainting::kClick, 2, 0), QColor(128, 128, 255));
  }
};

// QTEST_MAIN makes the application object and runs initTestCase before the other private slots in
// declaration order.
QTEST_MAIN(ConsoleUnits)
#include "console_units_test.moc"
