#pragma once

#include "RequestInfo.h"

#include <QMutex>

#include <deque>
#include <memory>

class ReportRun;

// The request of a report window: kind 7, posted once or again whenever the
// window's options change. Each post queues a run made from the inputs held
// at that moment; the storage thread executes the runs in posting order.
// When a run's result arrives, its rows replace the request's rows only if
// it is the run posted last, and refresh() follows: an older result never
// replaces a newer page.
class ReportRequest : public RequestInfo
{
    Q_OBJECT

public:
    ReportRequest();
    ~ReportRequest() override;

    // GUI thread: queues a run of the current inputs and sends the request
    // through the application's storage front.
    void post();
    // GUI thread: queues a run of the current inputs without sending; for a
    // caller that serves the request itself.
    void queueRun();

    // Storage thread: executes the oldest queued run.
    void run(QSqlDatabase &db) final;

    // Whether a run's rows have been taken over.
    bool isLoaded() const { return m_loaded; }

Q_SIGNALS:
    // The rows of the latest run are in; the page can be built.
    void refresh();

protected:
    // GUI thread: a run holding copies of the current inputs.
    virtual std::unique_ptr<ReportRun> makeRun() const = 0;
    // GUI thread: takes over the rows of a finished run.
    virtual void takeRows(ReportRun &run) = 0;

private:
    void runDelivered();

    struct QueuedRun
    {
        quint64 serial = 0;
        std::unique_ptr<ReportRun> run;
    };

    QMutex m_queueLock; // the run queues are the one thing both threads touch
    std::deque<QueuedRun> m_pending;
    std::deque<QueuedRun> m_finished;
    quint64 m_lastSerial = 0; // GUI thread: the run queued last
    bool m_loaded = false;
};
