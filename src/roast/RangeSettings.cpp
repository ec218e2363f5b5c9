#include "RangeSettings.h"

#include "MachineSettings.h"

#include <QSettings>

RangeSettings RangeSettings::read(const QString &group)
{
    using M = MachineSettings;
    constexpr M::Default roast = M::Default::AtRoast;

    QSettings store;
    store.beginGroup(group);
    RangeSettings range;
    range.name = M::value(store, M::RangeName, roast);
    range.channel = M::value(store, M::RangeChannel, roast);
    range.minDuration = M::milliseconds(store, M::MinDuration, roast);

    switch (M::value(store, M::StartCondition, roast)) {
    case M::BatchBoundary:
        range.startOnBatch = true;
        break;
    case M::ThresholdValue:
        range.startOnThreshold = true;
        range.startValue = M::doubleValue(store, M::StartValue, roast);
        range.skip = M::milliseconds(store, M::RangeSkip, roast);
        break;
    case M::NoteText:
        range.startOnNote = true;
        range.startNote = M::value(store, M::StartNote, roast);
        break;
    default: // the range never starts
        break;
    }
    switch (M::value(store, M::EndCondition, roast)) {
    case M::ThresholdValue:
        range.endOnThreshold = true;
        range.endValue = M::doubleValue(store, M::EndValue, roast);
        break;
    case M::NoteText:
        range.endOnNote = true;
        range.endNote = M::value(store, M::EndNote, roast);
        break;
    default: // the range ends with the batch
        break;
    }

    range.showRate = M::value(store, M::ShowRate, roast);
    range.showPercent = M::value(store, M::ShowPercent, roast);
    range.showModifiedPercent = M::value(store, M::ShowModifiedPercent, roast);
    range.mpMode = M::value(store, M::ModifiedPercentMode, roast);
    // Names a group: "../x" or "a/b" would reach past the machine's ranges.
    range.mpRange = M::checkedKey(M::value(store, M::ModifiedPercentRange, roast),
                                  store.group() + QLatin1Char('/') + QLatin1String(M::ModifiedPercentRange.name));
    return range;
}
