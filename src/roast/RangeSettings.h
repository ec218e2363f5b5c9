#pragma once

#include <QString>
#include <QtGlobal>


// The configuration of one timed range, as a range timer reads it once from
// its range group. Times are milliseconds.
struct RangeSettings
{
    QString name;
    QString channel;
    QString startNote;
    QString endNote;
    double startValue = -1.0;
    double endValue = -1.0;
    qint64 skip = 0;
    qint64 minDuration = 0;
    bool startOnBatch = false;
    bool startOnThreshold = false;
    bool startOnNote = false;
    bool endOnThreshold = false;
    bool endOnNote = false;
    bool showRate = false;
    bool showPercent = false;
    bool showModifiedPercent = false;
    int mpMode = 0;
    QString mpRange; // range key of the modified percentage's reference range

    enum ModifiedPercentMode { Substitute = 0, Exclude = 1 };

    // Reads the range group "machines/<machine>/ranges/<range>".
    static RangeSettings read(const QString &group);

    bool hasThresholdCondition() const { return startOnThreshold || endOnThreshold; }
    bool hasNoteCondition() const { return startOnNote || endOnNote; }
};
