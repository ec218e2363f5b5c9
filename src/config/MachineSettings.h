#pragma once

#include "DeferredStoreWrite.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

#include <functional>
#include <optional>

// The layout of the machine configurations in the settings store: every key
// name, its defaults, the group paths and the list rules. Every reader and
// writer of a machine's configuration goes through here, so each key is
// spelled once.
//
// A key knows two defaults: the value a configuration page shows when the key
// is absent, and the value the roasting session uses then. Readers say which
// one they want.
//
// Each operation that takes a group path opens its own QSettings and drops it
// when done; the overloads that take a QSettings read or write relative to the
// group it has open. While page edits wait for their file write, the edits and
// the single-value and key-list reads use the store object that holds them.
class MachineSettings
{
public:
    enum class Default { Shown, AtRoast };

    // A default text, translated when read in the context of the class that
    // shows it. A null context means the text is never translated.
    struct Text
    {
        const char *context;
        const char *source;
        QString toString() const;
    };

    template <typename T>
    struct Key
    {
        const char *name;
        T shown;
        T atRoast;
    };
    using IntKey = Key<int>;
    using DoubleKey = Key<double>;
    using BoolKey = Key<bool>;
    using TextKey = Key<Text>;
    using ColorKey = Key<QColor>;

    // Lists of keys; each element holds one value, "key".
    enum class Entry { Device, Control, Range };

    struct SeriesColor
    {
        QString series;
        QColor color;
    };
    struct ControlPoint
    {
        double input = 0.0;
        double output = 0.0;
    };

    // Root values.
    static constexpr const char *MachineList = "machineList";
    static constexpr const char *MachineSelectionIndex = "machineSelectionIndex";

    // Machine group "machines/%1".
    static constexpr TextKey MachineName{"name", {}, {}};
    static constexpr IntKey DatabaseId{"databaseId", 0, 0};
    static constexpr DoubleKey MinimumBatchWeight{"minimumBatchWeight", 0.0, 0.0};
    static constexpr TextKey MinimumBatchUnit{"minimumBatchUnit", {nullptr, "Lb"}, {nullptr, "Lb"}};
    static constexpr DoubleKey MaximumBatchWeight{"maximumBatchWeight", 1000.0, 1000.0};
    static constexpr TextKey MaximumBatchUnit{"maximumBatchUnit", {nullptr, "Lb"}, {nullptr, "Lb"}};
    static constexpr IntKey MeasurementInterval{"measurementInterval", 250, 250};
    static constexpr int MinimumMeasurementInterval = 1;    // ms
    static constexpr int MaximumMeasurementInterval = 1000; // ms
    // The sample period at roast time: a stored value outside the range the
    // configuration offers is taken to the nearer bound, so a 0 or negative
    // value can never make the sample timer spin.
    static int measurementInterval(const QSettings &settings);
    // The stored count of decimal places, within what the editor offers.
    static int decimalPlaces(const QSettings &settings);
    // A stored weight within [lowest, highest], as its editor offers it.
    static double boundedValue(const QSettings &settings, const DoubleKey &key, double lowest,
                               double highest, Default use);
    // A stored whole number within [lowest, highest].
    static int boundedValue(const QSettings &settings, const IntKey &key, int lowest, int highest, Default use);
    static constexpr const char *DeviceList = "deviceList";
    static constexpr const char *ControlList = "controlList";
    static constexpr const char *RangeList = "rangeList";
    static constexpr const char *ReferenceColors = "referenceColors";

    // Graph values, in the machine group. At roast time an absent axis value
    // is 0: showing a machine once in the configuration writes all of them.
    static constexpr IntKey GraphDuration{"graphDuration", 20, 0};
    static constexpr IntKey GraphDurationTickInterval{"graphDurationTickInterval", 2, 0};
    // The longest graph span and tick interval a roast reads, in minutes: a
    // day, far beyond a roast, keeps the graphs' seconds and milliseconds
    // well within an int. A stored value below 0 reads as 0, which paints
    // nothing.
    static constexpr int MaximumGraphMinutes = 24 * 60;
    static constexpr IntKey GraphMinTempC{"graphMinTempC", 50, 0};
    static constexpr IntKey GraphMaxTempC{"graphMaxTempC", 250, 0};
    static constexpr IntKey GraphTempCTickInterval{"graphTempCTickInterval", 50, 0};
    static constexpr IntKey GraphMinTempF{"graphMinTempF", 100, 0};
    static constexpr IntKey GraphMaxTempF{"graphMaxTempF", 500, 0};
    static constexpr IntKey GraphTempFTickInterval{"graphTempFTickInterval", 100, 0};
    static constexpr IntKey GraphMinRateC{"graphMinRateC", 0, 0};
    static constexpr IntKey GraphMaxRateC{"graphMaxRateC", 15, 0};
    static constexpr IntKey GraphRateTickC{"graphRateTickC", 5, 0};
    static constexpr IntKey GraphMinRateF{"graphMinRateF", 0, 0};
    static constexpr IntKey GraphMaxRateF{"graphMaxRateF", 30, 0};
    static constexpr IntKey GraphRateTickF{"graphRateTickF", 10, 0};
    static constexpr IntKey GraphUnitlessMin{"graphUnitlessMin", 0, 0};
    static constexpr IntKey GraphUnitlessMax{"graphUnitlessMax", 100, 0};
    static constexpr IntKey GraphUnitlessTick{"graphUnitlessTick", 50, 0};
    static constexpr DoubleKey GraphPenWidth{"graphPenWidth", 1.0, 1.0};
    static constexpr IntKey GraphNoteRadius{"graphNoteRadius", 3, 3};
    // The seventeen integer axis values in the order the graph page edits them.
    static QList<IntKey> graphAxisKeys();

    // Translation group "machines/%1/translation". At roast time an absent
    // "column" means the live batch's first column, which only the caller knows.
    static constexpr TextKey TranslationColumn{"column", {}, {}};
    static constexpr BoolKey TranslationAutoEnabled{"autoEnabled", false, false};
    static constexpr IntKey TranslationThreshold{"threshold", 300, 300};
    static constexpr IntKey TranslationSkip{"skip", 90, 90}; // seconds

    // Device group "machines/%1/devices/%2".
    static constexpr const char *DI145Driver = "DI145";
    static constexpr const char *Phidget22TemperatureDriver = "Phidget22Temperature";
    static constexpr int DI145ChannelCount = 4;
    static constexpr TextKey Driver{"driver", {}, {}};
    static constexpr TextKey DI145DeviceName{"name",
        {"DI145ConfigDialog", QT_TRANSLATE_NOOP("DI145ConfigDialog", "DI-145")},
        {}};
    static constexpr TextKey Phidget22DeviceName{"name", {}, {}};
    static constexpr TextKey DeviceIdentifier{"deviceIdentifier", {}, {}};
    static constexpr TextKey Port{"port", {}, {}};
    static constexpr TextKey SerialNumber{"serialNumber", {}, {}};
    static constexpr TextKey HubPort{"hubPort", {}, {}};
    static constexpr TextKey ChannelIndex{"channelIndex", {}, {}};
    static constexpr IntKey Subclass{"subclass", 0, 0};
    static constexpr IntKey ThermocoupleType{"thermocoupleType", 0, 0};
    static constexpr IntKey RtdType{"rtdType", 0, 0};
    static constexpr IntKey RtdWiring{"rtdWiring", 0, 0};
    // The Phidget22 library's own enumeration values, as stored.
    static constexpr int RtdSubclass = 32;
    static constexpr int ThermocoupleSubclass = 33;

    // Channel group: a DI-145 "channel1".."channel4" or a Phidget22 device group.
    static constexpr BoolKey ChannelEnabled{"enabled", false, false};
    static constexpr TextKey ChannelName{"name",
        {"DI145ChannelConfigPage", QT_TRANSLATE_NOOP("DI145ChannelConfigPage", "Channel Name")},
        {}};
    static constexpr IntKey ChannelUnit{"unit", 0, 0}; // 0 temperature, 1 unitless
    static constexpr int UnitlessChannelUnit = 1;
    static constexpr BoolKey GrossCalibration{"GrossCalibration", true, false};
    static constexpr IntKey MeasuredLower{"MeasuredLower", 0, 0};
    static constexpr IntKey MappedLower{"MappedLower", 0, 0};
    static constexpr IntKey MeasuredUpper{"MeasuredUpper", 100, 0};
    static constexpr IntKey MappedUpper{"MappedUpper", 100, 0};
    static constexpr BoolKey Clamp{"Clamp", false, false};
    static const ColorKey DI145ChannelColor;
    static const ColorKey Phidget22ChannelColor;
    static constexpr BoolKey ShowIndicator{"showIndicator", true, true};
    static constexpr BoolKey LogChannel{"logChannel", true, true};
    static constexpr BoolKey LimitPrecision{"limitPrecision", false, false};
    static constexpr IntKey DecimalPlaces{"decimalPlaces", 0, 0};
    static constexpr int MaximumDecimalPlaces = 99;
    static constexpr IntKey RateScale{"RateScale", 1, 1}; // seconds
    static constexpr TextKey RateName{"RateName",
        {"RateConfigPage", QT_TRANSLATE_NOOP("RateConfigPage", "Rate")},
        {"Roaster", QT_TRANSLATE_NOOP("Roaster", "Rate")}};
    static constexpr BoolKey LogRate{"LogRate", true, true};
    static const ColorKey RateColor;
    static constexpr DoubleKey EwmaAlpha{"EWMAalpha", 1.0, 1.0};
    static constexpr double MinimumEwmaAlpha = 0.01;
    static constexpr IntKey SmoothingWindow{"SmoothingWindow", 0, 0}; // seconds
    static constexpr DoubleKey LinearWeight{"LinearWeight", 1.0, 1.0};
    static constexpr const char *ControlPoints = "ControlPoints";

    // Control group "machines/%1/controls/%2".
    static constexpr const char *ButtonControlType = "Button";
    static constexpr TextKey ControlType{"controlType", {}, {}};
    static constexpr TextKey ControlName{"name",
        {"ButtonDialog", QT_TRANSLATE_NOOP("ButtonDialog", "Button")},
        {}};
    static constexpr TextKey ControlText{"text",
        {"ButtonDialog", QT_TRANSLATE_NOOP("ButtonDialog", "Button")},
        {}};
    static constexpr TextKey ControlNote{"note",
        {"ButtonDialog", QT_TRANSLATE_NOOP("ButtonDialog", "Note")},
        {}};

    // Range group "machines/%1/ranges/%2".
    static constexpr TextKey RangeName{"name",
        {"RangeSettingsDialog", QT_TRANSLATE_NOOP("RangeSettingsDialog", "New Range")},
        {}};
    static constexpr TextKey RangeChannel{"channel", {}, {}};
    static constexpr IntKey StartCondition{"startCondition", 0, 0};
    static constexpr IntKey StartValue{"startValue", 0, 0};
    static constexpr IntKey RangeSkip{"skip", 90, 90}; // seconds
    static constexpr TextKey StartNote{"startNote", {}, {}};
    static constexpr IntKey EndCondition{"endCondition", 0, 0};
    static constexpr IntKey EndValue{"endValue", 0, 0};
    static constexpr TextKey EndNote{"endNote", {}, {}};
    static constexpr IntKey MinDuration{"minDuration", 0, 0}; // seconds
    static constexpr BoolKey ShowRate{"showRate", true, true};
    static constexpr BoolKey ShowPercent{"showPercent", false, false};
    static constexpr BoolKey ShowModifiedPercent{"showModifiedPercent", false, false};
    static constexpr IntKey ModifiedPercentMode{"mpMode", 0, 0};
    static constexpr TextKey ModifiedPercentRange{"mpRange", {}, {}};
    enum Condition { BatchBoundary = 0, ThresholdValue = 1, NoteText = 2 };

    // Identifiers and group paths.
    static QString newKey();
    static bool isKey(const QString &text);
    static QString machineGroup(const QString &machineKey);
    static QString deviceGroup(const QString &machineKey, const QString &deviceKey);
    static QString channelGroup(const QString &deviceGroup, int channelNumber); // 1 to 4
    static QString controlGroup(const QString &machineKey, const QString &controlKey);
    static QString rangeGroup(const QString &machineKey, const QString &rangeKey);
    static QString relativeRangeGroup(const QString &rangeKey); // below the machine group
    static QString referenceColorsPath(const QString &machineKey);
    static QString translationGroup(const QString &machineKey);
    static QString rangeListPath(const QString &machineKey);
    static QString entryGroup(const QString &machineKey, Entry entry, const QString &entryKey);
    // The machine key of any group below "machines/%1": its second part.
    static QString machineKeyOfGroup(const QString &group);

    // Typed reads: the stored value converted as the key's type, or the
    // chosen default when the key is absent.
    static int value(const QSettings &settings, const IntKey &key, Default use);
    static double value(const QSettings &settings, const DoubleKey &key, Default use);
    static bool value(const QSettings &settings, const BoolKey &key, Default use);
    static QString value(const QSettings &settings, const TextKey &key, Default use);
    static QColor value(const QSettings &settings, const ColorKey &key, Default use);
    // Keys stored as whole numbers that some readers take as doubles.
    static double doubleValue(const QSettings &settings, const IntKey &key, Default use);
    // Keys stored in seconds, read as milliseconds.
    static qint64 milliseconds(const QSettings &settings, const IntKey &key, Default use);

    template <typename K>
    static auto read(const QString &group, const K &key, Default use)
    {
        return readThrough([&](QSettings &settings) {
            settings.beginGroup(group);
            const auto stored = value(settings, key, use);
            settings.endGroup();
            return stored;
        });
    }
    static double readDouble(const QString &group, const IntKey &key, Default use);
    static qint64 readMilliseconds(const QString &group, const IntKey &key, Default use);
    static bool contains(const QString &group, const char *keyName);
    // Whether anything is stored below the group.
    static bool holdsGroup(const QString &group);

    // Typed writes, each as the QVariant type of its key.
    static void setValue(QSettings &settings, const IntKey &key, int value);
    static void setValue(QSettings &settings, const DoubleKey &key, double value);
    static void setValue(QSettings &settings, const BoolKey &key, bool value);
    static void setValue(QSettings &settings, const TextKey &key, const QString &value);
    static void setValue(QSettings &settings, const ColorKey &key, const QColor &value);

    template <typename K, typename V>
    static void write(const QString &group, const K &key, const V &newValue)
    {
        QSettings settings;
        settings.beginGroup(group);
        setValue(settings, key, newValue);
    }

    static QColor toColor(const QVariant &stored);

    // Lists of keys, by the full path of the array. A key read that is no
    // plain name reads as an empty element, as a gap does: neither names a
    // group. A key listed again is taken once.
    static QStringList readKeyList(const QString &arrayPath);
    // Removes the list whole, then writes the keys: readers take every
    // element held, whatever "size" says.
    static void writeKeyList(const QString &arrayPath, const QStringList &keys);
    static void appendKey(const QString &arrayPath, const QString &key);
    // Whether a key from the store may name a group: not empty, no slash or
    // backslash (the store reads both as group separators), and not "." or
    // "..".
    static bool isPlainName(const QString &text);
    // The key, or an empty one with a warning (once) when it is no plain
    // name; `where` names the value or list that holds it.
    static QString checkedKey(const QString &key, const QString &where);
    static void removeGroup(const QString &group);

    // The machine list.
    static QStringList machineKeys();
    // Writes the new machine's name and appends its key; returns the key.
    static QString createMachine(const QString &name);
    // Removes the machine's group and its list entry. An empty key removes
    // the first empty list element only (a gap, or a key lost to editing by
    // hand, or one that is no plain name), never a group: its group path
    // would be every machine's. A key that is no plain name removes nothing,
    // as its group path could be another machine's. The
    // stored selection follows the machine it named, and moves to the first
    // listed machine when that one is the one removed. False when nothing
    // was removed.
    static bool removeMachine(const QString &machineKey);
    // Everything stored below the machine's group, by relative key path, as
    // text (a value reads back from the file as text, whatever type it was
    // set as): a roasting session built on it sees a change as a difference.
    static QMap<QString, QString> configuration(const QString &machineKey);

    // A machine's devices, controls and ranges.
    static QString entryListPath(const QString &machineKey, Entry entry);
    static QStringList entryKeys(const QString &machineKey, Entry entry);
    static void appendEntry(const QString &machineKey, Entry entry, const QString &entryKey);
    // Removes each entry's group and drops the first equal key from the list;
    // empty keys are skipped, as their group path would be the whole kind's,
    // and so are keys that are no plain name.
    static void removeEntries(const QString &machineKey, Entry entry, const QStringList &entryKeys);
    // Removes the entry's group when its key is no longer listed: a dialog
    // accepted after its entry was deleted wrote a group that no list names,
    // which would lie there for good, or be read by a range naming it.
    static void removeGroupUnlessListed(const QString &machineKey, Entry entry, const QString &entryKey);

    // The series colour list, as stored, and as a name-ordered map in which a
    // repeated name keeps its later colour.
    static QList<SeriesColor> seriesColors(const QString &arrayPath);
    static QMap<QString, QColor> seriesColorMap(const QString &arrayPath);
    // Removes the list, then writes it in name order.
    static void writeSeriesColors(const QString &arrayPath, const QMap<QString, QColor> &colors);

    // The calibration points of a channel group, as stored, and written in
    // ascending input order after removing the old list.
    static QList<ControlPoint> controlPoints(const QString &channelGroup);
    static void writeControlPoints(const QString &channelGroup, const QMap<double, double> &points);

    // --- Machine pages and their dialogs ---

    // A control or range as its page lists it: its key and stored name
    // (empty when absent).
    struct NamedEntry
    {
        QString key;
        QString name;
    };
    // The machine's controls or ranges in list order.
    static QList<NamedEntry> namedEntries(const QString &machineKey, Entry entry);
    // Whether the machine is still in "machineList".
    static bool machineExists(const QString &machineKey);
    // Whether the group lies below a machine that still exists. A dialog left
    // open while its machine was deleted asks this before it writes, so it
    // never brings back part of a deleted machine; it logs when it refuses.
    static bool belongsToListedMachine(const QString &group);
    // Writes the value unless the store holds it already (compared as text,
    // as every reader converts it). The store ends up the same either way,
    // and on a file-backed store every write rewrites the whole file, so the
    // pages, which write back what they load, write only what changes.
    // Outside a write batch this is a page's edit: the value is set at once
    // and the file written once the edits pause (DeferredStoreWrite).
    template <typename K, typename V>
    static void update(const QString &group, const K &key, const V &newValue)
    {
        updateValue(group, key.name, QVariant::fromValue(newValue));
    }

    // While one exists, update() and writeGraphValues() collect their writes,
    // and the batch applies them through one store object when it ends. On a
    // file-backed store every write rewrites the whole file, and binding a
    // machine writes from several pages; nothing reads those values back
    // before the bind is over.
    class WriteBatch
    {
    public:
        WriteBatch();
        ~WriteBatch();
        WriteBatch(const WriteBatch &) = delete;
        WriteBatch &operator=(const WriteBatch &) = delete;

    private:
        friend class MachineSettings;
        QSettings m_store;
        QMap<QString, QVariant> m_writes; // by key path, the last value given
        WriteBatch *m_outer = nullptr;
    };
    // Leaves every graph value of the machine stored as given (each written
    // through update()): binding a machine stores all nineteen.
    static void writeGraphValues(const QString &machineKey, const QList<QPair<IntKey, int>> &axisValues,
                                 double penWidth, int noteRadius);

    // ---- Devices and their channels, as the device pages and dialogs edit them ----

    // One row of a machine's device list.
    struct DeviceEntry
    {
        QString key;
        QString name;
        QString driver;
        QString identifier;
    };
    // The machine's devices in list order; a key without a group gives a row
    // of empty texts.
    static QList<DeviceEntry> devices(const QString &machineKey);
    // (machineExists and belongsToListedMachine, above, guard the dialogs.)

    // A stored whole number (as a number or its decimal text), or nothing
    // when absent, empty or no number.
    static std::optional<int> optionalInt(const QSettings &settings, const IntKey &key);
    // Writes the number, or an empty value, which reads back as absent.
    static void setOptionalValue(QSettings &settings, const IntKey &key, std::optional<int> value);
    // The calibration points into the channel group the store object has
    // open, removing the old list first.
    static void writeControlPoints(QSettings &settings, const QMap<double, double> &points);

    // ---- end of devices and channels ----

private:
    // Runs a read on the store object that holds page edits, if one does:
    // opening an own one would write the file with them first. The machine
    // selectors reread every name while one is typed.
    template <typename F>
    static auto readThrough(F &&read)
    {
        if (QSettings *held = DeferredStoreWrite::heldStore())
            return read(*held);
        QSettings own;
        return read(own);
    }
    // Visits the elements of the array at the path that the store holds, in
    // stored order, with the array index set on each: every element held,
    // whatever the stored size claims, and a warning once when the size
    // disagrees. A run of missing elements below the last one held is
    // visited once, as a gap (held false, nothing to read). Every list
    // reader goes through here.
    static void visitArray(QSettings &settings, const QString &arrayPath,
                           const std::function<void(bool held)> &visit);
    static void warnOnce(const QString &message);
    // After a machine was removed from the list.
    static void keepSelection(const QStringList &listed, const QStringList &kept,
                              const QString &removedKey);
    static bool holds(const QSettings &settings, const char *keyName, const QVariant &value);
    static double finiteOr(double stored, double fallback, const QSettings &settings, const char *keyName);
    static void updateValue(const QString &group, const char *keyName, const QVariant &value);
    // Per thread: a bind gathers the writes of its own thread only.
    static thread_local WriteBatch *s_batch;

    static constexpr const char *KeyElement = "key";
    static constexpr const char *SeriesElement = "Series";
    static constexpr const char *ColorElement = "Color";
    static constexpr const char *InputElement = "Input";
    static constexpr const char *OutputElement = "Output";
};
