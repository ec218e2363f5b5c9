/*
 * Checks how machine configurations are laid out in QSettings: values go in through the typed keys
 * of MachineSettings and come back both through it and through a raw QSettings at literal paths.
 * The store is the state that the steps of a test share, and init() empties it before each test
 * and each data row. Table-driven tests come in pairs, a slot ending in _data that fills the rows
 * and the slot of the same name that fetches them. Damaged stores are made by writing raw keys
 * first and reading through MachineSettings afterwards. Warnings are counted with LogCapture or
 * announced beforehand with QTest::ignoreMessage, and rewrites of the file show as a changed
 * StoreSnapshot::fileId().
 */
#include "Application.h"
#include "DeferredStoreWrite.h"
#include "LogCapture.h"
#include "MachineSettings.h"
#include "RoasterSelector.h"
#include "StoreSnapshot.h"
#include "TestEnvironment.h"

#include <QSettings>
#include <QtTest>

using MS = MachineSettings;
using Use = MachineSettings::Default;

namespace {
// An array as a hand-edited or damaged file may hold it: any size, and the
// numbered elements given (1-based, as stored), each with one value.
void writeRawArray(const QString &path, const QVariant &size, const QMap<int, QPair<QString, QVariant>> &elements)
{
    // The old array goes first, so no element of an earlier list stays under the path. An invalid
    // size leaves the size key out, which makes a list without any size.
    QSettings raw;
    raw.remove(path);
    if (size.isValid())
        raw.setValue(path + "/size", size);
    // With path "machineList", number 3 and the pair {"key", "k3"} this writes machineList/3/key =
    // "k3". The three texts are filled in by one arg() call, so a "%1" inside the path is not
    // taken for a place marker.
    for (auto it = elements.cbegin(); it != elements.cend(); ++it)
        raw.setValue(QStringLiteral("%1/%2/%3").arg(path, QString::number(it.key()), it.value().first),
                     it.value().second);
}
} // namespace

class MachineSettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so rows cannot
    // see each other's keys. The _data slots run ahead of it and may still find what the previous
    // test stored.
    void init() { TestEnvironment::clearSettings(); }

    void keysAreLowercaseHexWithoutBraces()
    {
        const QString a = MS::newKey();
        const QString b = MS::newKey();
        // 32 hex digits are 128 bits. The checks below pin the one accepted spelling, since a key
        // with braces or capitals would be a different text in a path.
        QCOMPARE(a.size(), 32);
        QVERIFY(MS::isKey(a));
        QVERIFY(a != b);
        QVERIFY(!MS::isKey(QStringLiteral("{%1}").arg(a)));
        QVERIFY(!MS::isKey(a.toUpper()));
    }

    void groupPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        const QString m = QStringLiteral("m1");
        QTest::newRow("machine") << MS::machineGroup(m) << "machines/m1";
        QTest::newRow("device") << MS::deviceGroup(m, "d1") << "machines/m1/devices/d1";
        QTest::newRow("channel") << MS::channelGroup(MS::deviceGroup(m, "d1"), 3)
                                 << "machines/m1/devices/d1/channel3";
        // The device key itself holds a place marker. If the path were built by chained arg()
        // calls, the channel number 3 could land inside the key and give "d3" for "d%1".
        QTest::newRow("channel of a key holding %1")
            << MS::channelGroup(MS::deviceGroup(m, "d%1"), 3) << "machines/m1/devices/d%1/channel3";
        QTest::newRow("control") << MS::controlGroup(m, "c1") << "machines/m1/controls/c1";
        QTest::newRow("range") << MS::rangeGroup(m, "r1") << "machines/m1/ranges/r1";
        // The relative path is meant to be joined to a machine group, and the result has to equal
        // what rangeGroup() gives for the same keys.
        QTest::newRow("relative range")
            << MS::machineGroup(m) + "/" + MS::relativeRangeGroup("r1") << "machines/m1/ranges/r1";
        QTest::newRow("colours") << MS::referenceColorsPath(m) << "machines/m1/referenceColors";
        QTest::newRow("translation") << MS::translationGroup(m) << "machines/m1/translation";
        QTest::newRow("range list") << MS::rangeListPath(m) << "machines/m1/rangeList";
        QTest::newRow("device list") << MS::entryListPath(m, MS::Entry::Device)
                                     << "machines/m1/deviceList";
        QTest::newRow("control list") << MS::entryListPath(m, MS::Entry::Control)
                                      << "machines/m1/controlList";
        // Goes the other way: the machine key is taken out of a longer path, so
        // "machines/m1/ranges/r1" gives back "m1".
        QTest::newRow("machine of range")
            << MS::machineKeyOfGroup(MS::rangeGroup(m, "r1")) << "m1";
    }
    void groupPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(path, expected);
    }

    // Everything a configuration writes through the layout reads back through
    // it, and lands at the path other programs of the store expect.
    void machineWrittenReadsBackKeyForKey()
    {
        // createMachine() puts the new key into the machine list and stores the name; both are
        // checked further down. The keys for device, control and range are merely generated here
        // and belong to nothing until they are appended and written.
        const QString machine = MS::createMachine(QStringLiteral("Probat"));
        const QString machineGroup = MS::machineGroup(machine);
        const QString device = MS::newKey();
        const QString deviceGroup = MS::deviceGroup(machine, device);
        const QString channel = MS::channelGroup(deviceGroup, 2);
        const QString control = MS::newKey();
        const QString range = MS::newKey();
        const QString rangeGroup = MS::rangeGroup(machine, range);
        // Appending puts the key into the machine's list and is separate from writing the values
        // of the entry's group, which follows below.
        MS::appendEntry(machine, MS::Entry::Device, device);
        MS::appendEntry(machine, MS::Entry::Control, control);
        MS::appendEntry(machine, MS::Entry::Range, range);

        // There is one table per value type because the keys are typed: each key type selects the
        // read() and write() for its value.
        struct IntCase { QString group; MS::IntKey key; int value; };
        // Some values differ from the defaults checked in the next test, such as 500 against 250
        // for the measurement interval, so a read that missed the stored key would show. The lower
        // bound of -5 checks that a sign survives.
        QList<IntCase> ints = {
            {machineGroup, MS::DatabaseId, 7}, {machineGroup, MS::MeasurementInterval, 500},
            {MS::translationGroup(machine), MS::TranslationThreshold, 320},
            {MS::translationGroup(machine), MS::TranslationSkip, 60},
            {deviceGroup, MS::Subclass, MS::ThermocoupleSubclass},
            {deviceGroup, MS::ThermocoupleType, 2}, {deviceGroup, MS::RtdType, 3},
            {deviceGroup, MS::RtdWiring, 1}, {channel, MS::ChannelUnit, 1},
            {channel, MS::MeasuredLower, -5}, {channel, MS::MappedLower, 32},
            {channel, MS::MeasuredUpper, 4000}, {channel, MS::MappedUpper, 212},
            {channel, MS::DecimalPlaces, 2}, {channel, MS::RateScale, 60},
            {channel, MS::SmoothingWindow, 5}, {rangeGroup, MS::StartCondition, 1},
            {rangeGroup, MS::StartValue, 300}, {rangeGroup, MS::RangeSkip, 30},
            {rangeGroup, MS::EndCondition, 2}, {rangeGroup, MS::EndValue, 400},
            {rangeGroup, MS::MinDuration, 12}, {rangeGroup, MS::ModifiedPercentMode, 1},
            {machineGroup, MS::GraphNoteRadius, 4}};
        // Each axis key gets a number of its own, counting up from 11. If two of these keys shared
        // one stored path, the later write would replace the earlier value and the comparison
        // would fail.
        int axisValue = 11;
        for (const MS::IntKey &key : MS::graphAxisKeys())
            ints.append({machineGroup, key, axisValue++});
        struct DoubleCase { QString group; MS::DoubleKey key; double value; };
        const QList<DoubleCase> doubles = {
            {machineGroup, MS::MinimumBatchWeight, 2.5}, {machineGroup, MS::MaximumBatchWeight, 25.0},
            {machineGroup, MS::GraphPenWidth, 2.5}, {channel, MS::EwmaAlpha, 0.25},
            {channel, MS::LinearWeight, 0.5}};
        struct BoolCase { QString group; MS::BoolKey key; bool value; };
        const QList<BoolCase> bools = {
            {MS::translationGroup(machine), MS::TranslationAutoEnabled, true},
            {channel, MS::ChannelEnabled, true}, {channel, MS::GrossCalibration, false},
            {channel, MS::Clamp, true}, {channel, MS::ShowIndicator, false},
            {channel, MS::LogChannel, false}, {channel, MS::LimitPrecision, true},
            {channel, MS::LogRate, false}, {rangeGroup, MS::ShowRate, false},
            {rangeGroup, MS::ShowPercent, true}, {rangeGroup, MS::ShowModifiedPercent, true}};
        struct TextCase { QString group; MS::TextKey key; QString value; };
        // The control note holds percent signs, which have to come back as written. The modified
        // percent range refers to a range by its key, here to the range itself.
        const QList<TextCase> texts = {
            {machineGroup, MS::MinimumBatchUnit, "Kg"}, {machineGroup, MS::MaximumBatchUnit, "g"},
            {MS::translationGroup(machine), MS::TranslationColumn, "Bean"},
            {deviceGroup, MS::Driver, MS::DI145Driver}, {deviceGroup, MS::DI145DeviceName, "Unit A"},
            {deviceGroup, MS::DeviceIdentifier, "SN 5"}, {deviceGroup, MS::Port, "ttyUSB0"},
            {deviceGroup, MS::SerialNumber, "1234"}, {deviceGroup, MS::HubPort, "2"},
            {deviceGroup, MS::ChannelIndex, "1"}, {channel, MS::ChannelName, "Bean"},
            {channel, MS::RateName, "RoR"}, {MS::controlGroup(machine, control), MS::ControlType, "Button"},
            {MS::controlGroup(machine, control), MS::ControlName, "Gas"},
            {MS::controlGroup(machine, control), MS::ControlText, "Gas +"},
            {MS::controlGroup(machine, control), MS::ControlNote, "Gas %N in %B"},
            {rangeGroup, MS::RangeName, "Drying"}, {rangeGroup, MS::RangeChannel, "Bean"},
            {rangeGroup, MS::StartNote, "Charge"}, {rangeGroup, MS::EndNote, "First crack"},
            {rangeGroup, MS::ModifiedPercentRange, range}};
        struct ColorCase { QString group; MS::ColorKey key; QColor value; };
        const QList<ColorCase> colors = {{channel, MS::DI145ChannelColor, QColor(Qt::blue)},
                                         {channel, MS::RateColor, QColor(10, 20, 30)}};

        // All writes come before the first read. A key that overwrote the value of another would
        // go unnoticed if each value were read back straight after its own write.
        for (const auto &c : ints) MS::write(c.group, c.key, c.value);
        for (const auto &c : doubles) MS::write(c.group, c.key, c.value);
        for (const auto &c : bools) MS::write(c.group, c.key, c.value);
        for (const auto &c : texts) MS::write(c.group, c.key, c.value);
        for (const auto &c : colors) MS::write(c.group, c.key, c.value);

        // A stored value wins under both uses; the choice between Shown and AtRoast matters when a
        // key is absent.
        for (Use use : {Use::Shown, Use::AtRoast}) {
            for (const auto &c : ints)
                QCOMPARE(MS::read(c.group, c.key, use), c.value);
            for (const auto &c : doubles)
                QCOMPARE(MS::read(c.group, c.key, use), c.value);
            for (const auto &c : bools)
                QCOMPARE(MS::read(c.group, c.key, use), c.value);
            for (const auto &c : texts)
                QCOMPARE(MS::read(c.group, c.key, use), c.value);
            for (const auto &c : colors)
                QCOMPARE(MS::read(c.group, c.key, use), c.value);
        }
        QCOMPARE(MS::read(machineGroup, MS::MachineName, Use::Shown), QStringLiteral("Probat"));
        QCOMPARE(MS::machineKeys(), QStringList{machine});
        QCOMPARE(MS::entryKeys(machine, MS::Entry::Device), QStringList{device});
        QCOMPARE(MS::entryKeys(machine, MS::Entry::Control), QStringList{control});
        QCOMPARE(MS::readKeyList(MS::rangeListPath(machine)), QStringList{range});
        // The window is stored as 5 and read as 5000 milliseconds.
        QCOMPARE(MS::readMilliseconds(channel, MS::SmoothingWindow, Use::AtRoast), qint64(5000));
        // An integer key can also be read as a double, here 212 as 212.0.
        QCOMPARE(MS::readDouble(channel, MS::MappedUpper, Use::AtRoast), 212.0);

        // The raw store holds them where the layout says.
        QSettings raw;
        // The paths are spelled out here instead of being built by MachineSettings. A changed
        // layout that still agreed with itself would pass the reads above but fail these.
        QCOMPARE(raw.value("machineList/1/key").toString(), machine);
        QCOMPARE(raw.value("machineList/size").toInt(), 1);
        QCOMPARE(raw.value(QStringLiteral("machines/%1/devices/%2/channel2/MappedUpper")
                               .arg(machine, device)).toInt(), 212);
        QCOMPARE(raw.value(QStringLiteral("machines/%1/deviceList/1/key").arg(machine)).toString(),
                 device);
        QCOMPARE(raw.value(QStringLiteral("machines/%1/translation/threshold").arg(machine)).toInt(),
                 320);
    }

    void absentKeysGiveTheirDefaults_data()
    {
        QTest::addColumn<QVariant>("shown");
        QTest::addColumn<QVariant>("atRoast");
        QTest::addColumn<QVariant>("expectedShown");
        QTest::addColumn<QVariant>("expectedAtRoast");
        // The lambda is generic because the keys differ in type. It reads while the table is being
        // built, before init() has cleared the store for this test, so the path has to be one that
        // no test writes to: "machines/none".
        auto row = [](const char *name, const auto &key, QVariant shown, QVariant roast) {
            QTest::newRow(name) << QVariant::fromValue(MS::read("machines/none", key, Use::Shown))
                                << QVariant::fromValue(MS::read("machines/none", key, Use::AtRoast))
                                << shown << roast;
        };
        row("measurementInterval", MS::MeasurementInterval, 250, 250);
        row("maximumBatchWeight", MS::MaximumBatchWeight, 1000.0, 1000.0);
        row("minimumBatchUnit", MS::MinimumBatchUnit, QString("Lb"), QString("Lb"));
        // Here the two uses part: an absent duration shows as 20 but counts as 0 at a roast. Rows
        // with two different expectations guard this split, so one default must not be copied over
        // the other.
        row("graphDuration", MS::GraphDuration, 20, 0);
        row("graphMaxTempF", MS::GraphMaxTempF, 500, 0);
        row("graphPenWidth", MS::GraphPenWidth, 1.0, 1.0);
        row("graphNoteRadius", MS::GraphNoteRadius, 3, 3);
        row("threshold", MS::TranslationThreshold, 300, 300);
        row("translation skip", MS::TranslationSkip, 90, 90);
        row("DI-145 name", MS::DI145DeviceName, QString("DI-145"), QString());
        row("channel name", MS::ChannelName, QString("Channel Name"), QString());
        row("MeasuredUpper", MS::MeasuredUpper, 100, 0);
        row("GrossCalibration", MS::GrossCalibration, true, false);
        row("showIndicator", MS::ShowIndicator, true, true);
        row("RateName", MS::RateName, QString("Rate"), QString("Rate"));
        row("EWMAalpha", MS::EwmaAlpha, 1.0, 1.0);
        row("LinearWeight", MS::LinearWeight, 1.0, 1.0);
        // QColor() is an invalid colour, meaning none. The two device kinds differ on purpose in
        // this table: without a stored colour the first has none at a roast, while the second is
        // red under both uses.
        row("DI-145 colour", MS::DI145ChannelColor, QColor(Qt::red), QColor());
        row("Phidget22 colour", MS::Phidget22ChannelColor, QColor(Qt::red), QColor(Qt::red));
        row("RateColor", MS::RateColor, QColor(), QColor());
        row("button note", MS::ControlNote, QString("Note"), QString());
        row("range name", MS::RangeName, QString("New Range"), QString());
        row("range skip", MS::RangeSkip, 90, 90);
        row("showRate", MS::ShowRate, true, true);
    }
    void absentKeysGiveTheirDefaults()
    {
        QFETCH(QVariant, shown);
        QFETCH(QVariant, atRoast);
        QFETCH(QVariant, expectedShown);
        QFETCH(QVariant, expectedAtRoast);
        // The values were already read in the _data slot, so this slot just compares the columns,
        // one use at a time.
        QCOMPARE(shown, expectedShown);
        QCOMPARE(atRoast, expectedAtRoast);
    }

    void storedTextsConvertAsQtConverts_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("asInt");
        QTest::newRow("digits") << QVariant("42") << 42;
        // Text that is not a whole number gives 0. Neither the leading 4 nor the default of 250 is
        // used, because the key is present and defaults are for absent keys.
        QTest::newRow("garbage") << QVariant("4x2") << 0;
        QTest::newRow("empty") << QVariant("") << 0;
    }
    void storedTextsConvertAsQtConverts()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, asInt);
        // The value is stored as raw text, as a hand-edited file would have it, and then read
        // through the integer key.
        QSettings().setValue("machines/m/measurementInterval", stored);
        QCOMPARE(MS::read("machines/m", MS::MeasurementInterval, Use::AtRoast), asInt);
    }

    void colourNamesConvert()
    {
        // A colour may be stored as its name in text form. "#00ff00" is the same colour as
        // Qt::green.
        QSettings().setValue("machines/m/RateColor", "#00ff00");
        QCOMPARE(MS::read("machines/m", MS::RateColor, Use::AtRoast), QColor(Qt::green));
        // A text that names no colour reads as an invalid colour and not as an error.
        QSettings().setValue("machines/m/RateColor", "no colour");
        QVERIFY(!MS::read("machines/m", MS::RateColor, Use::AtRoast).isValid());
    }

    void emptyStoreHasNoMachines()
    {
        QVERIFY(MS::machineKeys().isEmpty());
        // The fresh key belongs to no machine, and asking for its devices gives an empty list.
        QVERIFY(MS::entryKeys(MS::newKey(), MS::Entry::Device).isEmpty());
    }

    void machinesWithOneNameStayApart()
    {
        const QString first = MS::createMachine("Same");
        const QString second = MS::createMachine("Same");
        // Machines are told apart by key and not by name, so a second "Same" gets a key and a
        // group of its own. The two ids written below would overwrite each other if the name
        // decided the path.
        QVERIFY(first != second);
        MS::write(MS::machineGroup(first), MS::DatabaseId, 1);
        MS::write(MS::machineGroup(second), MS::DatabaseId, 2);
        QCOMPARE(MS::machineKeys(), QStringList({first, second}));
        QCOMPARE(MS::read(MS::machineGroup(first), MS::DatabaseId, Use::Shown), 1);
        QCOMPARE(MS::read(MS::machineGroup(second), MS::DatabaseId, Use::Shown), 2);
    }

    void removingAMachineLeavesNothingOfIt()
    {
        const QString a = MS::createMachine("A");
        const QString b = MS::createMachine("B");
        const QString c = MS::createMachine("C");
        // The device gives B an entry list below its group, so the removal has more to take away
        // than the name.
        MS::appendEntry(b, MS::Entry::Device, MS::newKey());
        MS::removeMachine(b);
        QCOMPARE(MS::machineKeys(), QStringList({a, c}));
        QSettings raw;
        // Inside the group, allKeys() lists everything at any depth below it. The group has to be
        // closed again before the full paths below are looked up, or they would be taken relative
        // to it.
        raw.beginGroup(MS::machineGroup(b));
        QVERIFY(raw.allKeys().isEmpty());
        raw.endGroup();
        // The list is rewritten whole: no third element lingers.
        QVERIFY(!raw.contains("machineList/3/key"));
        // C moves up from element 3 to element 2, so the size and the elements agree again.
        QCOMPARE(raw.value("machineList/size").toInt(), 2);
    }

    // An empty key would make the group path that of every machine or entry.
    void emptyKeysRemoveNothing()
    {
        const QString machine = MS::createMachine("M");
        const QString device = MS::newKey();
        MS::write(MS::deviceGroup(machine, device), MS::Driver, MS::DI145Driver);
        MS::appendEntry(machine, MS::Entry::Device, device);
        // Key names are compared here, without their values, which is enough to show that nothing
        // was removed or added.
        const QStringList before = QSettings().allKeys();

        // The expected warning has to be announced before the call that gives it. A message
        // announced this way that does not arrive fails the test, so each of these lines is also a
        // check.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no machine key given"));
        // The list holds no blank element, so there is nothing to remove and the result is false.
        // Further down, a list that does hold one gives true for the same call.
        QVERIFY(!MS::removeMachine(QString()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("empty key names no entry"));
        MS::removeEntries(machine, MS::Entry::Device, {QString()});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no machine key given"));
        // A valid device key does not help when the machine key is empty; the machine key is
        // checked as well.
        MS::removeEntries(QString(), MS::Entry::Device, {device});
        QCOMPARE(QSettings().allKeys(), before);
    }

    void removingEntriesKeepsOrderAndLeavesNoTail()
    {
        const QString machine = MS::createMachine("M");
        const QStringList controls = {MS::newKey(), MS::newKey(), MS::newKey()};
        for (const QString &control : controls) {
            MS::write(MS::controlGroup(machine, control), MS::ControlType, MS::ButtonControlType);
            MS::appendEntry(machine, MS::Entry::Control, control);
        }
        // The middle one of three goes, so that a neighbour on either side shows whether the order
        // is kept.
        MS::removeEntries(machine, MS::Entry::Control, {controls.at(1)});
        QCOMPARE(MS::entryKeys(machine, MS::Entry::Control),
                 QStringList({controls.at(0), controls.at(2)}));
        QSettings raw;
        const QString list = MS::entryListPath(machine, MS::Entry::Control);
        QCOMPARE(raw.value(list + "/size").toInt(), 2);
        // Every element held is read: none stays behind the new size.
        QVERIFY(!raw.contains(list + "/3/key"));
        // The removed control's own group goes along with its list element, while the groups of
        // the others stay.
        QVERIFY(!raw.contains(MS::controlGroup(machine, controls.at(1)) + "/controlType"));
        QVERIFY(raw.contains(MS::controlGroup(machine, controls.at(2)) + "/controlType"));

        // Appending after a removal has to continue right behind the new end, at element 3,
        // without a gap or an overwritten entry.
        const QString fourth = MS::newKey();
        MS::appendEntry(machine, MS::Entry::Control, fourth);
        QCOMPARE(MS::entryKeys(machine, MS::Entry::Control),
                 QStringList({controls.at(0), controls.at(2), fourth}));
    }

    void seriesColoursAreWrittenSortedOncePerName()
    {
        const QString path = MS::referenceColorsPath("m");
        QSettings raw;
        // The array is written by hand because it holds a name twice, which a map could not.
        // "bean" comes first as red and last as black, and "Bean" counts as another name because
        // case matters.
        raw.beginWriteArray(path, 4);
        const QList<QPair<QString, QColor>> stored = {
            {"bean", Qt::red}, {"Bean", Qt::blue}, {"air", Qt::green}, {"bean", Qt::black}};
        for (int i = 0; i < stored.size(); ++i) {
            // The index counts from 0 while the stored elements count from 1, so index 0 becomes
            // ".../1/Series".
            raw.setArrayIndex(i);
            raw.setValue("Series", stored.at(i).first);
            raw.setValue("Color", stored.at(i).second);
        }
        raw.endArray();
        raw.sync();

        // The plain list gives every element, repeated names included. The map keeps one colour
        // per name, and the later element wins, so "bean" is black.
        QCOMPARE(MS::seriesColors(path).size(), 4);
        const QMap<QString, QColor> map = MS::seriesColorMap(path);
        QCOMPARE(map.value("bean"), QColor(Qt::black));
        MS::writeSeriesColors(path, map);
        const QList<MS::SeriesColor> written = MS::seriesColors(path);
        // Four elements became three names. They are sorted by character code, where capitals come
        // before small letters: "Bean", "air", "bean".
        QCOMPARE(written.size(), 3);
        QCOMPARE(written.at(0).series, QStringLiteral("Bean"));
        QCOMPARE(written.at(1).series, QStringLiteral("air"));
        QCOMPARE(written.at(2).series, QStringLiteral("bean"));
        QCOMPARE(written.at(2).color, QColor(Qt::black));
        // The fourth element of the longer old list has to be gone, or it would count as held at
        // the next read.
        QVERIFY(!QSettings().contains(path + "/4/Series"));
    }

    void controlPointsAreRewrittenAscending()
    {
        const QString group = MS::channelGroup(MS::deviceGroup("m", "d"), 1);
        // The points are given out of order and are sorted by input to 100, 200, 300. Each output
        // moves with its input, so the last point has output 310.
        MS::writeControlPoints(group, {{300, 310}, {100, 90}, {200, 205}});
        const QList<MS::ControlPoint> points = MS::controlPoints(group);
        QCOMPARE(points.size(), 3);
        QCOMPARE(points.at(0).input, 100.0);
        QCOMPARE(points.at(2).output, 310.0);
        // Writing an empty list has to clear the earlier points, not leave them as they are.
        MS::writeControlPoints(group, {});
        QVERIFY(MS::controlPoints(group).isEmpty());
        QSettings raw;
        QCOMPARE(raw.value(group + "/ControlPoints/size").toInt(), 0);
        QVERIFY(!raw.contains(group + "/ControlPoints/1/Input"));
    }

    void updateWritesOnlyWhatTheStoreDoesNotHold()
    {
        const QString group = MS::machineGroup("m");
        // 20 is also the default shown for this key, yet it is written: what counts is whether the
        // store holds the key, not whether the value equals a default.
        MS::update(group, MS::GraphDuration, 20); // absent: written
        QCOMPARE(QSettings().value(group + "/graphDuration").toInt(), 20);
        quint64 file = StoreSnapshot::fileId();
        MS::update(group, MS::GraphDuration, 20);
        // 1.0 is the default pen width, but the key is still absent, so this one has to reach the
        // file.
        MS::update(group, MS::GraphPenWidth, 1.0);
        DeferredStoreWrite::flushPending(); // an edit's write waits for the edits to pause
        QVERIFY(StoreSnapshot::fileId() != file); // the pen width was absent
        file = StoreSnapshot::fileId();
        MS::update(group, MS::GraphPenWidth, 1.0);
        MS::update(group, MS::GraphDuration, 20);
        DeferredStoreWrite::flushPending();
        // Both values were already stored, so even after the flush the file has not been replaced.
        QCOMPARE(StoreSnapshot::fileId(), file);
        MS::update(group, MS::GraphDuration, 21);
        DeferredStoreWrite::flushPending();
        QVERIFY(StoreSnapshot::fileId() != file);
        QCOMPARE(QSettings().value(group + "/graphDuration").toInt(), 21);
        // An empty text is a value too.
        MS::update(group, MS::MachineName, QString());
        // contains() is needed here, because reading the value as text would give an empty text
        // for an absent key as well.
        QVERIFY(QSettings().contains(group + "/name"));
    }

    void aWriteBatchWritesOnceWhenItEnds()
    {
        const QString group = MS::machineGroup("m");
        // These two values are stored before the batch begins, so that it can update keys the
        // store already holds.
        MS::write(group, MS::GraphNoteRadius, 3);
        MS::write(group, MS::MeasurementInterval, 250);
        quint64 file = StoreSnapshot::fileId();
        {
            // The batch lasts as long as this named object. Updates made in its scope are held
            // back and written when the scope ends.
            const MS::WriteBatch batch;
            MS::update(group, MS::GraphDuration, 20);
            MS::update(group, MS::GraphDuration, 30);       // the last value counts
            MS::update(group, MS::GraphNoteRadius, 5);
            // The held value is now 5 while the store has 3. Skipping this update because it
            // equals the store would leave the 5 waiting, so it has to replace or cancel the held
            // value; 3 is checked after the batch.
            MS::update(group, MS::GraphNoteRadius, 3);      // back to what is stored
            // While the batch is open, neither the file nor a fresh QSettings shows the held
            // values.
            QCOMPARE(StoreSnapshot::fileId(), file);
            QVERIFY(!QSettings().contains(group + "/graphDuration"));
            {
                const MS::WriteBatch inner;
                MS::update(group, MS::MeasurementInterval, 100);
            }
            // The inner batch wrote its own; the outer one still holds its writes.
            QCOMPARE(QSettings().value(group + "/measurementInterval").toInt(), 100);
            QVERIFY(!QSettings().contains(group + "/graphDuration"));
            // The inner batch has changed the file, so the id is taken anew. Otherwise the
            // comparison after the scope would pass even if the outer batch wrote nothing.
            file = StoreSnapshot::fileId();
        }
        // No flushPending() is needed here: the end of the batch itself writes.
        QVERIFY(StoreSnapshot::fileId() != file);
        QSettings settings;
        QCOMPARE(settings.value(group + "/graphDuration").toInt(), 30);
        QCOMPARE(settings.value(group + "/graphNoteRadius").toInt(), 3);
        // Nothing to write: the file stays.
        const quint64 after = StoreSnapshot::fileId();
        {
            const MS::WriteBatch batch;
            // The store already holds 30, so this batch ends with nothing to write.
            MS::update(group, MS::GraphDuration, 30);
        }
        QCOMPARE(StoreSnapshot::fileId(), after);
    }

    // The stored size is a claim; the lists hold what the store holds.
    void listsReadOnlyTheElementsHeld_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariant>("size");
        QTest::addColumn<QList<int>>("numbers"); // elements held, 1-based
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("warning");
        const QString devices = MS::entryListPath("m", MS::Entry::Device);
        // 2147483647 is the largest 32-bit int. A reader that counted up to the claimed size would
        // ask for some two thousand million elements to find one.
        QTest::newRow("machines, absurd size") << "machineList" << QVariant(2147483647) << QList<int>{1}
                                               << QStringList{"k1"} << "holds 1 elements";
        QTest::newRow("devices, absurd size") << devices << QVariant(2147483647) << QList<int>{1, 2}
                                              << QStringList{"k1", "k2"} << "holds 2 elements";
        QTest::newRow("ranges, size past the last") << MS::rangeListPath("m") << QVariant(5) << QList<int>{1, 2}
                                                    << QStringList{"k1", "k2"} << "holds 2 elements";
        // The missing element 2 keeps its place as an empty key, so the entries behind it are not
        // taken for earlier ones.
        QTest::newRow("controls, a gap") << MS::entryListPath("m", MS::Entry::Control) << QVariant(4)
                                         << QList<int>{1, 3, 4} << QStringList{"k1", "", "k3", "k4"}
                                         << "each gap reads as one empty element";
        // Everything between element 1 and element 2147483647 is missing, yet the gap gives one
        // empty key. One per missing number would make a list of two thousand million entries.
        QTest::newRow("machines, a long gap is one") << "machineList" << QVariant(2147483647)
                                                     << QList<int>{1, 2147483647}
                                                     << QStringList{"k1", "", "k2147483647"}
                                                     << "each gap reads as one empty element";
        QTest::newRow("agreeing size") << devices << QVariant(2) << QList<int>{1, 2}
                                       << QStringList{"k1", "k2"} << QString();
        // Without a size and without elements there is simply no list, which is no damage and
        // gives no warning. The "no size" row below differs in that elements are there.
        QTest::newRow("no list") << devices << QVariant() << QList<int>{} << QStringList{} << QString();
        // A size too small, or no number, is a claim too: the elements held
        // are read, or the next write would drop the others for good.
        const QList<QPair<const char *, QVariant>> smallSizes{
            {"size 0", 0}, {"size -1", -1}, {"size abc", "abc"}, {"size 1e3", "1e3"}, {"no size", QVariant()}};
        for (const auto &[name, size] : smallSizes) {
            QTest::addRow("machines, %s", name) << "machineList" << size << QList<int>{1, 2, 3}
                                                << QStringList{"k1", "k2", "k3"} << "holds 3 elements";
        }
        QTest::newRow("devices, elements past the size") << devices << QVariant(1) << QList<int>{1, 2}
                                                         << QStringList{"k1", "k2"} << "holds 2 elements";
        QTest::newRow("ranges, size 0") << MS::rangeListPath("m") << QVariant(0) << QList<int>{1}
                                        << QStringList{"k1"} << "holds 1 elements";
    }
    void listsReadOnlyTheElementsHeld()
    {
        QFETCH(QString, path);
        QFETCH(QVariant, size);
        QFETCH(QList<int>, numbers);
        QFETCH(QStringList, expected);
        QFETCH(QString, warning);
        QMap<int, QPair<QString, QVariant>> elements;
        // The value carries its element number, "k3" for element 3, so the result shows which
        // elements were read and in what order.
        for (int number : numbers)
            elements.insert(number, {"key", QStringLiteral("k%1").arg(number)});
        writeRawArray(path, size, elements);
        // Capturing starts after the raw writes, so the messages counted come from the reading.
        LogCapture log;
        QCOMPARE(MS::readKeyList(path), expected);
        if (warning.isEmpty())
            QVERIFY(log.messages().isEmpty());
        else
            QCOMPARE(log.messages().filter(warning).size(), 1);
        // The second read has to give the same list without warning again. Several rows damage the
        // same path and each expects its warning, so one row's warning must not silence the next
        // row.
        QCOMPARE(MS::readKeyList(path), expected);
        QVERIFY(log.messages().size() <= 1); // once per damaged list, not at every read
    }

    // Whatever the size claims, a write keeps every machine held.
    void creatingAMachineKeepsEveryMachineHeld_data()
    {
        QTest::addColumn<QVariant>("size");
        QTest::newRow("0") << QVariant(0);
        QTest::newRow("-1") << QVariant(-1);
        QTest::newRow("abc") << QVariant("abc");
        QTest::newRow("1e3") << QVariant("1e3");
        QTest::newRow("too large") << QVariant(7);
        QTest::newRow("absent") << QVariant();
    }
    void creatingAMachineKeepsEveryMachineHeld()
    {
        QFETCH(QVariant, size);
        QStringList keys;
        // The four machines are created in the normal way and then just the size is spoiled, so
        // that elements 1 to 4 are all in place.
        for (const char *name : {"A", "B", "C", "D"})
            keys.append(MS::createMachine(name));
        if (size.isValid())
            QSettings().setValue("machineList/size", size);
        else
            QSettings().remove("machineList/size");
        LogCapture log;
        // The selector is the first to read the damaged list here, and the one warning comes from
        // that.
        RoasterSelector selector;
        QCOMPARE(selector.count(), 4);
        QCOMPARE(log.messages().filter("holds 4 elements").size(), 1);
        // The new machine has to become element 5. If a size of 0 were believed, it would go to
        // element 1 and replace A.
        keys.append(MS::createMachine("E"));
        QCOMPARE(MS::machineKeys(), keys);
        // The write also puts the size right, whatever it claimed before.
        QCOMPARE(QSettings().value("machineList/size").toInt(), 5);
    }

    // A key names a group only when it is a plain name: read as a path,
    // "<machine>/deviceList" would name another machine's list, and its
    // removal would remove that list.
    void keysThatAreNoPlainNameNameNoGroup_data()
    {
        QTest::addColumn<QString>("key");
        // "%1" stands for the key of a real machine, which is filled in when the row runs, because
        // that key does not exist while the table is built.
        QTest::newRow("another machine's list") << "%1/deviceList";
        QTest::newRow("a path up") << "../%1";
        QTest::newRow("a backslash path") << "%1\\deviceList";
        QTest::newRow("one point") << ".";
        QTest::newRow("two points") << "..";
        QTest::newRow("a leading slash") << "/%1";
    }
    void keysThatAreNoPlainNameNameNoGroup()
    {
        QFETCH(QString, key);
        const QString machine = MS::createMachine("A");
        const QString device = MS::newKey();
        // The device is what could be lost: if the unfit key were read as a path, a removal might
        // reach this list or group.
        MS::write(MS::deviceGroup(machine, device), MS::Driver, MS::DI145Driver);
        MS::appendEntry(machine, MS::Entry::Device, device);
        const QString unfit = key.arg(machine);
        QVERIFY(!MS::isPlainName(unfit));
        // The unfit key is placed raw as the second machine and as a control, next to an intact
        // first machine.
        writeRawArray("machineList", 2, {{1, {"key", machine}}, {2, {"key", unfit}}});
        writeRawArray(MS::entryListPath(machine, MS::Entry::Control), 1, {{1, {"key", unfit}}});
        // The snapshot is taken before the removals and holds the values below the group along
        // with their keys, so a changed value would show too.
        const QMap<QString, QString> devicesBefore =
            StoreSnapshot::below(MS::machineGroup(machine) + "/devices");

        LogCapture log;
        // An unfit key reads as an empty one in its place instead of being dropped, so the list
        // keeps its length of two.
        QCOMPARE(MS::machineKeys(), QStringList({machine, QString()}));
        QCOMPARE(MS::entryKeys(machine, MS::Entry::Control), QStringList{QString()});
        // One warning is given for each of the two lists that hold the unfit key.
        QCOMPARE(log.messages().filter("which is no plain name").size(), 2);
        QVERIFY(!MS::removeMachine(unfit));
        MS::removeEntries(machine, MS::Entry::Control, {unfit});
        MS::removeGroupUnlessListed(machine, MS::Entry::Device, unfit);
        // Three removals are tried and two such messages are expected, so at least one of the
        // calls declines without this text.
        QCOMPARE(log.messages().filter("nothing removed").size(), 2);
        QCOMPARE(StoreSnapshot::below(MS::machineGroup(machine) + "/devices"), devicesBefore);
        QCOMPARE(MS::entryKeys(machine, MS::Entry::Device), QStringList{device});

        // Its blank entry goes alone.
        QVERIFY(MS::removeMachine(QString()));
        QCOMPARE(MS::machineKeys(), QStringList{machine});
        QCOMPARE(MS::entryKeys(machine, MS::Entry::Device), QStringList{device});
    }

    // The value lists go through the same reader.
    void valueListsReadOnlyTheElementsHeld()
    {
        const QString colours = MS::referenceColorsPath("m");
        writeRawArray(colours, 2147483647, {{1, {"Series", "Bean"}}});
        // writeRawArray() takes one value per element, so the second value of each element is
        // added by hand.
        QSettings().setValue(colours + "/1/Color", QColor(Qt::blue));
        const QString channel = MS::channelGroup(MS::deviceGroup("m", "d"), 1);
        const QString points = channel + "/ControlPoints";
        // Elements 1 and 3 are there and 2 is missing, so this list is wrong in two ways, which is
        // why two of the three warnings below are about control points.
        writeRawArray(points, 2147483647, {{1, {"Input", 100.0}}, {3, {"Input", 300.0}}});
        QSettings().setValue(points + "/1/Output", 90.0);
        QSettings().setValue(points + "/3/Output", 310.0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("referenceColors gives its size"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ControlPoints gives its size"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ControlPoints misses elements"));
        const QList<MS::SeriesColor> read = MS::seriesColors(colours);
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first().color, QColor(Qt::blue));
        const QList<MS::ControlPoint> calibration = MS::controlPoints(channel);
        // In a key list the gap would read as an empty key. Here it is left out, since an empty
        // point would read as a real calibration value.
        QCOMPARE(calibration.size(), 2); // a gap is no point
        QCOMPARE(calibration.at(1).output, 310.0);
    }

    // The launch window's selector is built from this list at start-up.
    void aSelectorOverAnAbsurdListShowsTheMachinesHeld()
    {
        const QString machine = MS::createMachine("Held");
        // The size is spoiled before the selector is built, because the selector reads the list in
        // its constructor.
        QSettings().setValue("machineList/size", 2147483647);
        RoasterSelector selector;
        QCOMPARE(selector.count(), 1);
        // The machine key is carried as the item's data.
        QCOMPARE(selector.itemData(0).toString(), machine);
    }

    void nonFiniteNumbersReadAsAbsent_data()
    {
        // Qt converts these texts to double without reporting an error, so a check for a failed
        // conversion would let them through; the value itself has to be tested for being finite.
        QTest::addColumn<QString>("stored");
        QTest::newRow("nan") << "nan";
        QTest::newRow("inf") << "inf";
        QTest::newRow("-inf") << "-inf";
    }
    void nonFiniteNumbersReadAsAbsent()
    {
        QFETCH(QString, stored);
        const QString group = MS::channelGroup(MS::deviceGroup("m", "d"), 1);
        QSettings().setValue(group + "/EWMAalpha", stored);
        QSettings().setValue(group + "/MeasuredUpper", stored);
        LogCapture log;
        // The text counts as absent, so the usual defaults apply: 1.0 here, and for the upper
        // bound below 100 when shown and 0 at a roast.
        QCOMPARE(MS::read(group, MS::EwmaAlpha, Use::AtRoast), 1.0);
        QCOMPARE(MS::readDouble(group, MS::MeasuredUpper, Use::Shown), 100.0);
        QCOMPARE(MS::readDouble(group, MS::MeasuredUpper, Use::AtRoast), 0.0);
        // Each of the three reads warns, even the two of the same key; unlike with the lists, the
        // warning is not limited to the first read.
        QCOMPARE(log.messages().filter("not a finite number").size(), 3);
        QVERIFY(log.messages().first().contains("EWMAalpha"));
    }

    // Keys in the store may hold "%": the warning names the group as stored.
    void outOfRangeWarningNamesTheGroupAsStored()
    {
        // Both keys hold something that looks like a place marker. If the message were built by
        // chained arg() calls, later values could be put into the group's name.
        const QString group = MS::channelGroup(MS::deviceGroup("m%3", "d%1"), 1);
        QSettings().setValue(group + "/EWMAalpha", 5);
        QSettings settings;
        // boundedValue() reads from settings whose group is already open, and the warning still
        // has to give the full path.
        settings.beginGroup(group);
        LogCapture log;
        // 5 lies above the range of 0.01 to 1, so 1 is returned. The upper bound and the default
        // are both 1 here, so this result does not tell which of them is used.
        QCOMPARE(MS::boundedValue(settings, MS::EwmaAlpha, MS::MinimumEwmaAlpha, 1.0, Use::AtRoast), 1.0);
        // The whole list of messages is compared, so the wording counts and a second message would
        // fail the test.
        QCOMPARE(log.messages(), QStringList{"MachineSettings: machines/m%3/devices/d%1/channel1/EWMAalpha "
                                             "holds 5, outside 0.01 to 1; 1 is used"});
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so its moc output has to be included after
// it; without that the meta-object would be missing when linking.
QUIREL_APPLICATION_TEST_MAIN(MachineSettingsTest)
#include "tst_machinesettings.moc"
