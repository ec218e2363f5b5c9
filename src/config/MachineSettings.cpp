/*
 * Reads and writes the machine editor's settings through QSettings: group paths are built from
 * machine and entry keys, typed keys supply names and defaults, and lists are stored as QSettings
 * arrays. List readers go through visitArray, which trusts the elements held rather than the
 * stored size, so list writers clear the old array first. Page edits run through updateValue,
 * which skips values already stored and sends the rest to the current thread's open WriteBatch, to
 * the deferred store or straight to a settings object. Keys taken from a store are checked before
 * they become part of a path, because an empty key or one with a separator would address another
 * group.
 */
#include "MachineSettings.h"

#include "TextHelpers.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cmath>

const MachineSettings::ColorKey MachineSettings::DI145ChannelColor{"color", QColor(Qt::red), QColor()};
// The two channel keys read the same stored name, "color", and differ in one of their two
// defaults: here both are red.
const MachineSettings::ColorKey MachineSettings::Phidget22ChannelColor{"color", QColor(Qt::red),
                                                                      QColor(Qt::red)};
// Without a default colour on either side, an absent value comes back as an invalid QColor, which
// a caller can tell apart with isValid().
const MachineSettings::ColorKey MachineSettings::RateColor{"RateColor", QColor(), QColor()};

namespace {
// Value lists are removed whole first, so no element of a longer old list
// survives, then written in the map's order.
template <typename Map>
void rewriteArray(QSettings &settings, const QString &arrayPath, const Map &elements,
                  const char *keyName, const char *valueName)
{
    // The size goes in with beginWriteArray, so an empty map still leaves a size of 0, which
    // visitArray accepts as agreeing with no elements.
    settings.remove(arrayPath);
    settings.beginWriteArray(arrayPath, int(elements.size()));
    int i = 0;
    for (auto it = elements.cbegin(); it != elements.cend(); ++it, ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QLatin1String(keyName), it.key());
        settings.setValue(QLatin1String(valueName), it.value());
    }
    settings.endArray();
}

// A key carries two defaults, and the caller's choice picks one. The result is a reference into
// the key itself, so the key must outlive its use.
template <typename K>
const auto &defaultOf(const K &key, MachineSettings::Default use)
{
    return use == MachineSettings::Default::Shown ? key.shown : key.atRoast;
}

// A stored value taken to the nearer bound of [lowest, highest], said once
// in the log when it was outside.
template <typename T>
T withinBounds(const QSettings &settings, const char *keyName, T stored, T lowest, T highest)
{
    // qBound needs lowest <= highest. With bounds 0 and 300 a stored 450 gives 300 and a warning,
    // while 300 itself passes silently. Doubles arrive here through value(), which has already
    // replaced nan and inf, so the comparisons hold.
    const T bounded = qBound(lowest, stored, highest);
    if (bounded != stored)
        qWarning().noquote() << QStringLiteral("MachineSettings: %1/%2 holds %3, outside %4 to %5; %6 is used")
                                    .arg(settings.group(), QLatin1String(keyName), QString::number(stored),
                                         QString::number(lowest), QString::number(highest),
                                         QString::number(bounded));
    return bounded;
}
} // namespace

// The translation is looked up at each call and not kept, so the text follows the translators
// installed at that moment. A text without a context is returned untranslated, and one without a
// source is empty.
QString MachineSettings::Text::toString() const
{
    if (!source)
        return QString();
    if (!context)
        return QString::fromLatin1(source);
    return QCoreApplication::translate(context, source);
}

// The order is part of the contract: the graph page keeps its editors in this same order. These
// seventeen keys, with the pen width and the note radius, make up the nineteen graph values.
QList<MachineSettings::IntKey> MachineSettings::graphAxisKeys()
{
    return {GraphDuration,  GraphDurationTickInterval, GraphMinTempC,     GraphMaxTempC,
            GraphTempCTickInterval, GraphMinTempF,     GraphMaxTempF,     GraphTempFTickInterval,
            GraphMinRateC,  GraphMinRateF,             GraphMaxRateC,     GraphMaxRateF,
            GraphRateTickC, GraphRateTickF,            GraphUnitlessMin,  GraphUnitlessMax,
            GraphUnitlessTick};
}

// Id128 gives the 32 hexadecimal digits without braces or hyphens, the form isKey accepts, so the
// key can stand as one segment of a group path.
QString MachineSettings::newKey()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

bool MachineSettings::isKey(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}$"));
    return form.match(text).hasMatch();
}

QString MachineSettings::machineGroup(const QString &machineKey)
{
    return QStringLiteral("machines/%1").arg(machineKey);
}

QString MachineSettings::deviceGroup(const QString &machineKey, const QString &deviceKey)
{
    return QStringLiteral("machines/%1/devices/%2").arg(machineKey, deviceKey);
}

// The number is turned into text first so that both arguments go into one arg() call. That call
// replaces the markers in a single pass, so a "%2" inside the device group would stay as it is.
QString MachineSettings::channelGroup(const QString &deviceGroup, int channelNumber)
{
    return QStringLiteral("%1/channel%2").arg(deviceGroup, QString::number(channelNumber));
}

QString MachineSettings::controlGroup(const QString &machineKey, const QString &controlKey)
{
    return QStringLiteral("machines/%1/controls/%2").arg(machineKey, controlKey);
}

QString MachineSettings::rangeGroup(const QString &machineKey, const QString &rangeKey)
{
    return QStringLiteral("machines/%1/ranges/%2").arg(machineKey, rangeKey);
}

// The tail of rangeGroup, for use on a settings object that already stands in the machine's group.
QString MachineSettings::relativeRangeGroup(const QString &rangeKey)
{
    return QStringLiteral("ranges/%1").arg(rangeKey);
}

QString MachineSettings::referenceColorsPath(const QString &machineKey)
{
    return QStringLiteral("machines/%1/referenceColors").arg(machineKey);
}

QString MachineSettings::translationGroup(const QString &machineKey)
{
    return QStringLiteral("machines/%1/translation").arg(machineKey);
}

QString MachineSettings::rangeListPath(const QString &machineKey)
{
    return QStringLiteral("machines/%1/rangeList").arg(machineKey);
}

// The key is put into the path unchecked. With an empty key the path names the group holding all
// entries of that kind, so callers that remove or begin the group must sort out empty keys first.
QString MachineSettings::entryGroup(const QString &machineKey, Entry entry, const QString &entryKey)
{
    switch (entry) {
    case Entry::Device:
        return deviceGroup(machineKey, entryKey);
    case Entry::Control:
        return controlGroup(machineKey, entryKey);
    case Entry::Range:
        break;
    }
    return rangeGroup(machineKey, entryKey);
}

QString MachineSettings::entryListPath(const QString &machineKey, Entry entry)
{
    const char *list = RangeList;
    if (entry == Entry::Device)
        list = DeviceList;
    else if (entry == Entry::Control)
        list = ControlList;
    return machineGroup(machineKey) + QLatin1Char('/') + QLatin1String(list);
}

// Takes the second segment: "machines/m1/controls/c1" gives "m1". A path with fewer segments gives
// an empty string, which machineExists refuses.
QString MachineSettings::machineKeyOfGroup(const QString &group)
{
    return group.section(QLatin1Char('/'), 1, 1);
}

// The default stands in for an absent value, not for an unreadable one: a stored text such as
// "abc" converts to 0.
int MachineSettings::value(const QSettings &settings, const IntKey &key, Default use)
{
    return settings.value(QLatin1String(key.name), defaultOf(key, use)).toInt();
}

double MachineSettings::value(const QSettings &settings, const DoubleKey &key, Default use)
{
    return finiteOr(settings.value(QLatin1String(key.name), defaultOf(key, use)).toDouble(),
                    defaultOf(key, use), settings, key.name);
}

// "nan" and "inf" read as numbers; no editor and no processing stage can use
// them, so such a value counts as absent.
double MachineSettings::finiteOr(double stored, double fallback, const QSettings &settings,
                                 const char *keyName)
{
    if (std::isfinite(stored))
        return stored;
    const QString path = settings.group() + QLatin1Char('/') + QLatin1String(keyName);
    qWarning().noquote() << "MachineSettings:" << path << "is not a finite number; the default"
                         << fallback << "is used";
    return fallback;
}

bool MachineSettings::value(const QSettings &settings, const BoolKey &key, Default use)
{
    return settings.value(QLatin1String(key.name), defaultOf(key, use)).toBool();
}

// The default is built only when nothing is stored, which saves a translation lookup. A stored
// empty text counts as a value and is returned empty.
QString MachineSettings::value(const QSettings &settings, const TextKey &key, Default use)
{
    const QVariant stored = settings.value(QLatin1String(key.name));
    return stored.isValid() ? stored.toString() : defaultOf(key, use).toString();
}

// A stored value that cannot be read as a colour gives an invalid QColor, not the key's default.
QColor MachineSettings::value(const QSettings &settings, const ColorKey &key, Default use)
{
    const QVariant stored = settings.value(QLatin1String(key.name));
    return stored.isValid() ? toColor(stored) : defaultOf(key, use);
}

// A value outside the limits is moved to the nearer one without a log entry, unlike in
// boundedValue and decimalPlaces.
int MachineSettings::measurementInterval(const QSettings &settings)
{
    return qBound(MinimumMeasurementInterval, value(settings, MeasurementInterval, Default::AtRoast),
                  MaximumMeasurementInterval);
}

int MachineSettings::decimalPlaces(const QSettings &settings)
{
    // Rounding to a power of ten beyond a double's range gives no number.
    const int stored = value(settings, DecimalPlaces, Default::AtRoast);
    const int places = qBound(0, stored, MaximumDecimalPlaces);
    if (places != stored)
        qWarning().noquote() << "MachineSettings:" << settings.group() + QLatin1Char('/')
                                    + QLatin1String(DecimalPlaces.name)
                             << "holds" << stored << "decimal places;" << places << "are used";
    return places;
}

double MachineSettings::boundedValue(const QSettings &settings, const DoubleKey &key, double lowest,
                                     double highest, Default use)
{
    return withinBounds(settings, key.name, value(settings, key, use), lowest, highest);
}

int MachineSettings::boundedValue(const QSettings &settings, const IntKey &key, int lowest, int highest,
                                  Default use)
{
    return withinBounds(settings, key.name, value(settings, key, use), lowest, highest);
}

double MachineSettings::doubleValue(const QSettings &settings, const IntKey &key, Default use)
{
    return finiteOr(settings.value(QLatin1String(key.name), defaultOf(key, use)).toDouble(),
                    defaultOf(key, use), settings, key.name);
}

qint64 MachineSettings::milliseconds(const QSettings &settings, const IntKey &key, Default use)
{
    // Widened before the multiplication: 3000000 becomes 3000000000, which is more than the
    // 2147483647 an int can hold.
    return qint64(value(settings, key, use)) * 1000;
}

double MachineSettings::readDouble(const QString &group, const IntKey &key, Default use)
{
    QSettings settings;
    settings.beginGroup(group);
    return doubleValue(settings, key, use);
}

qint64 MachineSettings::readMilliseconds(const QString &group, const IntKey &key, Default use)
{
    QSettings settings;
    settings.beginGroup(group);
    return milliseconds(settings, key, use);
}

bool MachineSettings::holdsGroup(const QString &group)
{
    return readThrough([&](QSettings &settings) {
        // The settings object belongs to readThrough, so the group begun here is ended before
        // returning. A group counts as held if it has either a value or a subgroup.
        settings.beginGroup(group);
        const bool holds = !settings.childKeys().isEmpty() || !settings.childGroups().isEmpty();
        settings.endGroup();
        return holds;
    });
}

bool MachineSettings::contains(const QString &group, const char *keyName)
{
    QSettings settings;
    settings.beginGroup(group);
    return settings.contains(QLatin1String(keyName));
}

// The setValue overloads write into whichever group the caller has begun, and they write even when
// the value is unchanged. updateValue is the one that compares first.
void MachineSettings::setValue(QSettings &settings, const IntKey &key, int value)
{
    settings.setValue(QLatin1String(key.name), value);
}

void MachineSettings::setValue(QSettings &settings, const DoubleKey &key, double value)
{
    settings.setValue(QLatin1String(key.name), value);
}

void MachineSettings::setValue(QSettings &settings, const BoolKey &key, bool value)
{
    settings.setValue(QLatin1String(key.name), value);
}

void MachineSettings::setValue(QSettings &settings, const TextKey &key, const QString &value)
{
    settings.setValue(QLatin1String(key.name), value);
}

void MachineSettings::setValue(QSettings &settings, const ColorKey &key, const QColor &value)
{
    settings.setValue(QLatin1String(key.name), value);
}

// A colour stored as a QColor is taken directly, and other values go through their text, such as
// "#ffff0000". What is neither gives an invalid colour, so callers can test isValid().
QColor MachineSettings::toColor(const QVariant &stored)
{
    if (stored.metaType().id() == QMetaType::QColor)
        return stored.value<QColor>();
    if (stored.canConvert<QString>())
        return QColor::fromString(stored.toString());
    return QColor();
}

// Tells whether a text can stand as one path segment: "v1.2" can, while "a/b", ".." and an empty
// text cannot. Since list readers hand out empty keys for gaps, callers that accept those test for
// empty before asking here.
bool MachineSettings::isPlainName(const QString &text)
{
    static const QRegularExpression onlyPoints(QStringLiteral("^\\.+$"));
    return !text.isEmpty() && !text.contains(QLatin1Char('/')) && !text.contains(QLatin1Char('\\'))
           && !onlyPoints.match(text).hasMatch();
}

// Returns an empty string instead of dropping the key, so the element keeps its place in the list.
// The quoted key is shortened to keep a damaged value from flooding the log.
QString MachineSettings::checkedKey(const QString &key, const QString &where)
{
    if (key.isEmpty() || isPlainName(key))
        return key;
    warnOnce(QStringLiteral("MachineSettings: %1 holds the key \"%2\", which is no plain name; it "
                            "names no group and is taken as an empty element")
                 .arg(where, leftWholeCharacters(key, 80)));
    return QString();
}

// Gaps and unusable keys stay in the result as empty strings, while a repeated key is dropped.
// Elements 1 "a", 3 "b" and 4 "a" give "a", "", "b". Callers must therefore expect empty keys and
// skip them before building a group path.
QStringList MachineSettings::readKeyList(const QString &arrayPath)
{
    return readThrough([&](QSettings &settings) {
        QStringList keys;
        visitArray(settings, arrayPath, [&](bool held) {
            // Taken as a group path, "<machine>/deviceList" would name
            // another machine's list.
            const QString key =
                held ? checkedKey(settings.value(QLatin1String(KeyElement)).toString(), arrayPath) : QString();
            // A store written before every element held was read may hold
            // copies of listed keys past its size: one device or range
            // built twice.
            if (!key.isEmpty() && keys.contains(key)) {
                warnOnce(QStringLiteral("MachineSettings: %1 lists the key %2 more than once; it is "
                                        "taken once")
                             .arg(arrayPath, leftWholeCharacters(key, 80)));
                return;
            }
            keys.append(key);
        });
        return keys;
    });
}

// Calls visit(true) with the settings object standing on the element, so the visitor reads its
// values by plain name, and visit(false) once per run of missing elements. The path is relative to
// the group the caller has begun, and that group is current again afterwards.
void MachineSettings::visitArray(QSettings &settings, const QString &arrayPath,
                                 const std::function<void(bool held)> &visit)
{
    // Element names and size are fetched through an ordinary group, because after setArrayIndex
    // reads are resolved inside a single element.
    settings.beginGroup(arrayPath);
    const QStringList groups = settings.childGroups();
    const QVariant storedSize = settings.value(QStringLiteral("size"));
    settings.endGroup();
    settings.beginReadArray(arrayPath);
    // The stored size is only a claim: a hand-edited or damaged store may
    // give any text, a number too small or too large, so the loop runs over
    // what the store holds.
    QList<int> held; // element numbers, 1-based as stored
    for (const QString &name : groups) {
        bool ok = false;
        const int number = name.toInt(&ok);
        // Comparing the text again rejects names such as "01" or "+1", which convert to 1 but are
        // not the name of element 1. Taking them would visit that element twice.
        if (ok && number >= 1 && name == QString::number(number))
            held.append(number);
    }
    // Group names are texts, in which "10" sorts before "2". The gap search below needs ascending
    // numbers.
    std::sort(held.begin(), held.end());
    int next = 1;
    bool gaps = false;
    for (int number : std::as_const(held)) {
        // With elements 1, 2 and 5 held, next is 3 when 5 comes up, so the visitor sees held,
        // held, gap, held: 3 and 4 together make one gap. setArrayIndex counts from 0, hence the
        // subtraction below.
        if (number > next) {
            gaps = true;
            visit(false);
        }
        settings.setArrayIndex(number - 1);
        visit(true);
        next = number + 1;
    }
    settings.endArray();
    // Built after endArray, since until then group() would include the array's own path.
    const QString path = settings.group().isEmpty() ? arrayPath
                                                    : settings.group() + QLatin1Char('/') + arrayPath;
    const int last = held.isEmpty() ? 0 : held.last();
    bool sizeIsNumber = false;
    const int size = storedSize.toString().toInt(&sizeIsNumber);
    // The size is compared with the highest element number, not with the count: elements 1, 2 and
    // 5 with size 5 agree, and only the gap is reported. An absent size is accepted just when
    // there are no elements.
    const bool agrees = storedSize.isValid() ? sizeIsNumber && size == last : last == 0;
    if (!agrees)
        warnOnce(QStringLiteral("MachineSettings: %1 gives its size as \"%2\" but holds %3 elements; "
                                "the elements held are read")
                     .arg(path, leftWholeCharacters(storedSize.toString(), 80),
                          QString::number(held.size())));
    if (gaps)
        warnOnce(QStringLiteral("MachineSettings: %1 misses elements below its last one; each gap "
                                "reads as one empty element")
                     .arg(path));
}

// The lists are read at every keystroke of a name; one warning per damaged
// list is enough.
void MachineSettings::warnOnce(const QString &message)
{
    // The whole message is what is remembered, so the same list is logged again once its text
    // changes, for instance with another element count. The set lasts as long as the process, and
    // the mutex lets several threads report.
    static QMutex mutex;
    static QSet<QString> warned;
    {
        // The lock covers the set alone and is released before logging, so a message handler that
        // reads settings and comes back here does not wait on its own lock.
        QMutexLocker locker(&mutex);
        if (warned.contains(message))
            return;
        warned.insert(message);
    }
    qWarning().noquote() << message;
}

// Empty keys are written as elements of their own. A list read as "a", "", "b" thus goes back as
// three elements with size 3, and its gap is no longer one the next time it is read.
void MachineSettings::writeKeyList(const QString &arrayPath, const QStringList &keys)
{
    QSettings settings;
    // Readers take every element held, whatever the size says: no element of
    // the old list may stay behind the new one.
    settings.remove(arrayPath);
    settings.beginWriteArray(arrayPath, int(keys.size()));
    for (int i = 0; i < keys.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QLatin1String(KeyElement), keys.at(i));
    }
    settings.endArray();
}

void MachineSettings::appendKey(const QString &arrayPath, const QString &key)
{
    QStringList keys = readKeyList(arrayPath);
    keys.append(key);
    writeKeyList(arrayPath, keys);
}

// QSettings::remove takes the group with everything below it, and for an empty path it clears the
// whole store. Callers must make sure the path names what they mean to delete.
void MachineSettings::removeGroup(const QString &group)
{
    QSettings().remove(group);
}

QStringList MachineSettings::machineKeys()
{
    return readKeyList(QLatin1String(MachineList));
}

QString MachineSettings::createMachine(const QString &name)
{
    const QString key = newKey();
    // The name is stored before the key is listed, so whoever finds the key in the list also finds
    // the name.
    write(machineGroup(key), MachineName, name);
    appendKey(QLatin1String(MachineList), key);
    return key;
}

// Returns false when nothing was removed. An empty key stands for a gap in the list: one empty
// element goes, and no group is touched, because the path made from an empty key would cover all
// machines.
bool MachineSettings::removeMachine(const QString &machineKey)
{
    // The list as it was is kept beside the new one, since the stored selection is an index into
    // the old order.
    const QStringList listed = machineKeys();
    QStringList kept = listed;
    if (machineKey.isEmpty()) {
        if (!kept.removeOne(QString())) {
            qWarning() << "MachineSettings: no machine key given; nothing removed";
            return false;
        }
        qInfo() << "MachineSettings: an empty element of the machine list was removed";
    } else if (!isPlainName(machineKey)) {
        qWarning().noquote() << "MachineSettings: the machine key" << leftWholeCharacters(machineKey, 80)
                             << "is no plain name; nothing removed";
        return false;
    } else {
        removeGroup(machineGroup(machineKey));
        kept.removeAll(machineKey);
    }
    writeKeyList(QLatin1String(MachineList), kept);
    keepSelection(listed, kept, machineKey);
    return true;
}

// Moves the stored index so that it still points at the same machine. With A, B, C listed and C
// selected (2), removing A gives 1, and removing C gives 0. An index outside the old list also
// becomes 0, and an unchanged index is not written.
void MachineSettings::keepSelection(const QStringList &listed, const QStringList &kept,
                                    const QString &removedKey)
{
    QSettings settings;
    const QString indexKey = QLatin1String(MachineSelectionIndex);
    const int stored = settings.value(indexKey, 0).toInt();
    const bool named = stored >= 0 && stored < listed.size();
    const int selection = named && listed.at(stored) != removedKey
                              ? qMax(0, int(kept.indexOf(listed.at(stored))))
                              : 0; // the removed one, or none: the first listed
    if (selection != stored)
        settings.setValue(indexKey, selection);
}

// allKeys descends into subgroups, so the map holds paths relative to the machine, such as those
// below "controls/". Colours are written as #AARRGGBB to keep their alpha: opaque red becomes
// "#ffff0000".
QMap<QString, QString> MachineSettings::configuration(const QString &machineKey)
{
    return readThrough([&](QSettings &settings) {
        QMap<QString, QString> values;
        settings.beginGroup(machineGroup(machineKey));
        for (const QString &key : settings.allKeys()) {
            const QVariant value = settings.value(key);
            values.insert(key, value.metaType().id() == QMetaType::QColor
                                   ? value.value<QColor>().name(QColor::HexArgb)
                                   : value.toString());
        }
        settings.endGroup();
        return values;
    });
}

QStringList MachineSettings::entryKeys(const QString &machineKey, Entry entry)
{
    return readKeyList(entryListPath(machineKey, entry));
}

void MachineSettings::appendEntry(const QString &machineKey, Entry entry, const QString &entryKey)
{
    appendKey(entryListPath(machineKey, entry), entryKey);
}

void MachineSettings::removeEntries(const QString &machineKey, Entry entry,
                                    const QStringList &entryKeys)
{
    // Without a machine key the paths below would not belong to a machine, so the call ends before
    // reading or deleting.
    if (machineKey.isEmpty()) {
        qWarning() << "MachineSettings: no machine key given; no entries removed";
        return;
    }
    const QString listPath = entryListPath(machineKey, entry);
    QStringList keys = readKeyList(listPath);
    for (const QString &key : entryKeys) {
        if (key.isEmpty()) {
            qWarning() << "MachineSettings: an empty key names no entry; nothing removed for it";
            continue;
        }
        if (!isPlainName(key)) {
            qWarning().noquote() << "MachineSettings: the key" << leftWholeCharacters(key, 80)
                                 << "is no plain name; nothing removed for it";
            continue;
        }
        // The group goes even if the key is not listed. One removeOne is enough, because
        // readKeyList returns a non-empty key once at most. The shortened list is written once,
        // after the loop.
        removeGroup(entryGroup(machineKey, entry, key));
        keys.removeOne(key);
    }
    writeKeyList(listPath, keys);
}

// Clears a group that was written after its entry had left the list; a listed entry is left alone.
// If the whole machine is gone, its list reads as empty and the group is removed as well.
void MachineSettings::removeGroupUnlessListed(const QString &machineKey, Entry entry,
                                              const QString &entryKey)
{
    if (!isPlainName(machineKey) || !isPlainName(entryKey))
        return; // the group path would be a whole machine's or kind's, or another's
    if (!entryKeys(machineKey, entry).contains(entryKey))
        removeGroup(entryGroup(machineKey, entry, entryKey));
}

// Keeps the stored order and repeated series names. Gaps are left out here, unlike in key lists,
// so a position in the result may differ from the element number.
QList<MachineSettings::SeriesColor> MachineSettings::seriesColors(const QString &arrayPath)
{
    QSettings settings;
    QList<SeriesColor> colors;
    visitArray(settings, arrayPath, [&](bool held) {
        if (held)
            colors.append({settings.value(QLatin1String(SeriesElement)).toString(),
                           toColor(settings.value(QLatin1String(ColorElement)))});
    });
    return colors;
}

QMap<QString, QColor> MachineSettings::seriesColorMap(const QString &arrayPath)
{
    // Sorted by series name, and a later element replaces an earlier one of the same name: red
    // then blue for one series gives blue.
    QMap<QString, QColor> map;
    for (const SeriesColor &entry : seriesColors(arrayPath))
        map.insert(entry.series, entry.color);
    return map;
}

void MachineSettings::writeSeriesColors(const QString &arrayPath,
                                        const QMap<QString, QColor> &colors)
{
    QSettings settings;
    rewriteArray(settings, arrayPath, colors, SeriesElement, ColorElement);
}

QList<MachineSettings::ControlPoint> MachineSettings::controlPoints(const QString &channelGroup)
{
    QSettings settings;
    // visitArray works relative to this group, and its warnings then name the full path of the
    // channel's points.
    settings.beginGroup(channelGroup);
    QList<ControlPoint> points;
    int element = 0;
    visitArray(settings, QLatin1String(ControlPoints), [&](bool held) {
        ++element;
        if (!held)
            return;
        const ControlPoint point{settings.value(QLatin1String(InputElement)).toDouble(),
                                 settings.value(QLatin1String(OutputElement)).toDouble()};
        // "nan" and "inf" read as numbers; such a point would calibrate
        // every reading near it to no number.
        if (std::isfinite(point.input) && std::isfinite(point.output))
            points.append(point);
        else
            qWarning().noquote() << "MachineSettings: control point" << element << "of"
                                 << channelGroup << "is not a pair of finite numbers and is left out";
    });
    return points;
}

// The map orders the points by ascending input and holds one output per input, so they are stored
// that way too.
void MachineSettings::writeControlPoints(const QString &channelGroup,
                                         const QMap<double, double> &points)
{
    QSettings settings;
    settings.beginGroup(channelGroup);
    writeControlPoints(settings, points);
}

// --- Machine pages and their dialogs ---

QList<MachineSettings::NamedEntry> MachineSettings::namedEntries(const QString &machineKey, Entry entry)
{
    // Kinds other than Range are read under the control name; devices have their own reader,
    // devices().
    const TextKey &nameKey = entry == Entry::Range ? RangeName : ControlName;
    QList<NamedEntry> entries;
    QSettings settings;
    for (const QString &key : entryKeys(machineKey, entry)) {
        if (key.isEmpty()) {
            entries.append({key, QString()}); // a gap names no group
            continue;
        }
        // One settings object serves all entries, so each group must be ended before the next
        // begins, or the paths would nest. The result has one row per listed key, in list order,
        // and a missing name reads as empty.
        settings.beginGroup(entryGroup(machineKey, entry, key));
        entries.append({key, settings.value(QLatin1String(nameKey.name)).toString()});
        settings.endGroup();
    }
    return entries;
}

bool MachineSettings::machineExists(const QString &machineKey)
{
    // The test for empty is needed because a gap in the machine list is read as an empty key,
    // which contains() would find.
    return !machineKey.isEmpty() && machineKeys().contains(machineKey);
}

bool MachineSettings::belongsToListedMachine(const QString &group)
{
    if (machineExists(machineKeyOfGroup(group)))
        return true;
    qWarning().noquote() << "MachineSettings: the machine of" << group
                         << "no longer exists; nothing written";
    return false;
}

// Each value passes through updateValue, so those already stored cause no write, and absent ones
// are stored even if they equal a default. Inside a WriteBatch all of them are collected and
// written together.
void MachineSettings::writeGraphValues(const QString &machineKey,
                                       const QList<QPair<IntKey, int>> &axisValues, double penWidth,
                                       int noteRadius)
{
    const QString group = machineGroup(machineKey);
    for (const auto &[key, value] : axisValues)
        updateValue(group, key.name, value);
    updateValue(group, GraphPenWidth.name, penWidth);
    updateValue(group, GraphNoteRadius.name, noteRadius);
}

// The innermost open batch of the current thread, null when there is none. Other threads do not
// see it, so their updates are not drawn into it.
thread_local MachineSettings::WriteBatch *MachineSettings::s_batch = nullptr;

// Remembers the enclosing batch, so batches can be nested. They must end in the reverse order of
// their start and on the thread that started them.
MachineSettings::WriteBatch::WriteBatch() : m_outer(s_batch)
{
    s_batch = this;
}

MachineSettings::WriteBatch::~WriteBatch()
{
    // The enclosing batch becomes current again first. This one then writes its own collected
    // values rather than passing them outward, so an inner batch is stored before the outer one
    // ends.
    s_batch = m_outer;
    for (auto it = m_writes.cbegin(); it != m_writes.cend(); ++it)
        m_store.setValue(it.key(), it.value());
    // m_store's own end, right after this, writes the store once.
}

void MachineSettings::updateValue(const QString &group, const char *keyName, const QVariant &value)
{
    // An open batch takes precedence over the deferred store. With neither, the value is written
    // through the local settings object below.
    DeferredStoreWrite *deferral = s_batch ? nullptr : DeferredStoreWrite::instance();
    if (deferral) {
        // An edit: set at once, where every reader sees it; the file is
        // written once the edits pause.
        QSettings &settings = deferral->store();
        settings.beginGroup(group);
        if (!holds(settings, keyName, value))
            settings.setValue(QLatin1String(keyName), value);
        settings.endGroup();
        deferral->edited(); // the held store object goes with the wait, written or not
        return;
    }
    QSettings settings;
    settings.beginGroup(group);
    // Compares with the store, which does not yet contain what the batch has collected. With 5
    // stored, an update to 7 is collected; a following update to 5 matches the store, so the 7 is
    // taken out and nothing is written.
    const bool stored = holds(settings, keyName, value);
    if (s_batch) {
        // A value changed back within the batch must not leave the earlier one.
        const QString path = group + QLatin1Char('/') + QLatin1String(keyName);
        if (stored)
            s_batch->m_writes.remove(path);
        else
            s_batch->m_writes.insert(path, value);
    } else if (!stored) {
        settings.setValue(QLatin1String(keyName), value);
    }
}

// Compares as text because a settings file can return a number or a switch as a string: a stored
// "12" equals the int 12. Validity is tested separately, as an absent value also gives an empty
// text and would otherwise pass for a stored empty one.
bool MachineSettings::holds(const QSettings &settings, const char *keyName, const QVariant &value)
{
    const QVariant stored = settings.value(QLatin1String(keyName));
    return stored.isValid() && stored.toString() == value.toString();
}

// ---- Devices and their channels, as the device pages and dialogs edit them ----

QList<MachineSettings::DeviceEntry> MachineSettings::devices(const QString &machineKey)
{
    QList<DeviceEntry> entries;
    QSettings settings;
    for (const QString &deviceKey : entryKeys(machineKey, Entry::Device)) {
        if (deviceKey.isEmpty()) {
            entries.append({deviceKey, QString(), QString(), QString()}); // a gap names no group
            continue;
        }
        // Absent values take the defaults meant for display. The name is read under the same key
        // whichever driver the device uses.
        settings.beginGroup(deviceGroup(machineKey, deviceKey));
        entries.append({deviceKey, value(settings, Phidget22DeviceName, Default::Shown),
                        value(settings, Driver, Default::Shown),
                        value(settings, DeviceIdentifier, Default::Shown)});
        settings.endGroup();
    }
    return entries;
}

// Keeps "nothing stored" apart from a number: "12" gives 12, while an absent value or a text that
// is no integer gives nullopt, where value() would return a default or 0.
std::optional<int> MachineSettings::optionalInt(const QSettings &settings, const IntKey &key)
{
    const QVariant stored = settings.value(QLatin1String(key.name));
    bool ok = false;
    const int number = stored.toInt(&ok);
    if (!stored.isValid() || !ok)
        return std::nullopt;
    return number;
}

void MachineSettings::setOptionalValue(QSettings &settings, const IntKey &key, std::optional<int> value)
{
    // An empty optional stores an invalid QVariant under the key instead of removing it, and
    // optionalInt reads that back as nullopt.
    settings.setValue(QLatin1String(key.name), value ? QVariant(*value) : QVariant());
}

// The array path is relative, so the caller must already have begun the channel's group on this
// object, as the overload taking a group path does.
void MachineSettings::writeControlPoints(QSettings &settings, const QMap<double, double> &points)
{
    rewriteArray(settings, QLatin1String(ControlPoints), points, InputElement, OutputElement);
}

// ---- end of devices and channels ----
