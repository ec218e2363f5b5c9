#pragma once

#include "ComponentModel.h"
#include "MultiBatchModel.h"
#include "SeriesType.h"

#include <QList>
#include <QtGlobal>

// The settings and state of one graph (temperatures, rates or control
// values). Every change is forwarded by a signal, so each of its widgets
// follows; a widget made later starts from the stored values.
class GraphModel : public ComponentModel
{
    Q_OBJECT

public:
    GraphModel();

    // Appends a value range and returns its index; it is shown once selected
    // with setUnitIndex().
    int addUnitRange(int minimum, int maximum, int tickInterval);

    QWidget *createDisplay() override;

Q_SIGNALS:
    void durationChanged(int duration);
    void durationIntervalChanged(int interval);
    void valueMinChanged(int value);
    void valueMaxChanged(int value);
    void valueIntervalChanged(int value);
    void modelChanged(MultiBatchModel *model);
    void penWidthChanged(double width);
    void recordingChanged(bool recording);
    void recordingTimeChanged(qlonglong time);
    void noteRadiusChanged(int radius);
    void showNotesChanged(bool show);
    void seriesTypeChanged(SeriesType type);
    void liveTranslationChanged(qlonglong t);

public Q_SLOTS:
    void setDuration(int duration);
    void setDurationTickInterval(int interval);
    void setModel(MultiBatchModel *m);
    void setPenWidth(double width);
    void setRecording(bool r);
    void setRecordingTime(qlonglong t);
    void setNoteRadius(int r);
    void setShowNotes(bool show);
    void setSeriesType(SeriesType type);
    void setLiveTranslation(qlonglong t);
    void setUnitIndex(int unit);

private:
    struct ValueRange
    {
        int minimum;
        int maximum;
        int tickInterval;
    };

    int m_duration = 1200;
    int m_durationTickInterval = 120;
    int m_unitIndex = -1;
    QList<ValueRange> m_valueRanges;
    MultiBatchModel *m_model = nullptr; // not owned
    double m_penWidth = 0.0;
    bool m_recording = false;
    qint64 m_recordingTime = 0;
    int m_noteRadius = 3;
    bool m_showNotes = true;
    SeriesType m_seriesType = SeriesType::Temperature;
    qint64 m_liveTranslation = 0;
};
