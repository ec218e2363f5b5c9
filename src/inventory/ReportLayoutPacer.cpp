#include "ReportLayoutPacer.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimerEvent>

#include <algorithm>

namespace {
// Layout work per tick: a handful of table rows at a time, up to this long.
const qint64 StepMilliseconds = 15;
// Characters asked for at once: the layout itself goes on to its next
// check point (some 80 rows, or the end of the table at hand).
const int PositionsPerRequest = 2000;
} // namespace

ReportLayoutPacer::ReportLayoutPacer(QObject *parent) : QObject(parent) {}

void ReportLayoutPacer::pace(QTextDocument *document)
{
    if (m_layout)
        m_layout->removeEventFilter(this);
    m_document = document;
    m_layout = document ? document->documentLayout() : nullptr;
    if (m_layout)
        m_layout->installEventFilter(this);
    restart();
}

void ReportLayoutPacer::restart()
{
    // Asking for a place already laid out costs nothing, so starting low is
    // always safe; starting too high would lay out all up to there at once.
    m_reached = 0;
}

bool ReportLayoutPacer::isLaidOut() const
{
    if (!m_layout)
        return true;
    const auto *dispatcher = QAbstractEventDispatcher::instance(m_layout->thread());
    if (!dispatcher)
        return true;
    const auto timers = dispatcher->registeredTimers(m_layout);
    for (const auto &timer : timers) {
        if (timer.interval > 0)
            return false;
    }
    return true;
}

bool ReportLayoutPacer::isBackgroundTick(int timerId) const
{
    // The layout runs two timers: the repeating one that lays out the rest
    // of the page, and one of no delay that reports the new size.
    const auto *dispatcher = QAbstractEventDispatcher::instance(m_layout->thread());
    if (!dispatcher)
        return false;
    const auto timers = dispatcher->registeredTimers(m_layout);
    for (const auto &timer : timers) {
        if (timer.timerId == timerId)
            return timer.interval > 0;
    }
    return false;
}

bool ReportLayoutPacer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_layout || event->type() != QEvent::Timer || !m_document)
        return false;
    if (!isBackgroundTick(static_cast<QTimerEvent *>(event)->timerId()))
        return false;
    step();
    return true;
}

void ReportLayoutPacer::step()
{
    QElapsedTimer clock;
    clock.start();
    const int end = m_document->characterCount();
    if (m_reached >= end)
        restart(); // laid out again from the top without a word to us
    while (m_reached < end && clock.elapsed() < StepMilliseconds) {
        m_reached = std::min(end, m_reached + PositionsPerRequest);
        // A block's place needs the layout up to that block, and no further.
        m_layout->blockBoundingRect(m_document->findBlock(m_reached - 1));
    }
}
