#pragma once

#include "Measurement.h"

#include <QObject>

#include <optional>

// Re-times a series to the start of the batch: while running, every reading
// comes out with its time counted from the batch start.
class TimeAdjuster : public QObject
{
    Q_OBJECT

public:
    TimeAdjuster();

    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void newData(Measurement m);
    // While running: the series has a gap after the reading given last.
    void gapBegins();

public Q_SLOTS:
    void input(Measurement m);
    // Starts at a session time. A last reading that is still current is
    // given again at time 0, so the batch column begins with it; an old one,
    // or one a gap followed, is not: the column starts empty.
    void start(qlonglong time);
    void stop();
    // No reading follows the last one until the next input().
    void markGap();

private:
    qint64 m_startTime = 0;
    bool m_running = false;
    std::optional<Measurement> m_lastInput;
    bool m_gapSinceInput = false;
};
