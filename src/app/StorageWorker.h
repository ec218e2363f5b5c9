#pragma once

#include "RequestResult.h"

#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QVariant>

#include <atomic>

class QSqlQuery;
class RequestInfo;
class ResultTable;
class WriteTransaction;

// Lives on the storage thread and owns the program's one database
// connection. Requests are served one at a time, in arrival order; a failed
// statement of a built-in kind reconnects and serves the request again, at
// most three times in the request's life.
class StorageWorker : public QObject
{
    Q_OBJECT

public:
    static constexpr int ConnectTimeoutSeconds = 5;
    static constexpr int MaximumRetries = 3;

    StorageWorker();
    ~StorageWorker() override;

    // Safe from any thread. From now on nothing new is served, retried or
    // connected; a statement that is running still finishes.
    void requestStop();

public Q_SLOTS:
    void init();
    void aboutToQuit();
    void receiveRequest(RequestInfo *request);
    void receiveReset();

private:
    void connectDatabase();
    void reconnect();
    void runSchemaCheck();

    using Bindings = QList<QPair<QString, QVariant>>;

    // One attempt; a retry attempt runs inside it and delivers instead.
    // The serve functions return whether this attempt delivers.
    void serve(RequestInfo *request);
    // Reconnects and serves the request again when it has retries left.
    bool retried(RequestInfo *request);
    // After a failed statement: a retry attempt, or the error made final.
    bool settleFailure(RequestInfo *request, RequestResult &result);

    bool serveConnectionTest(RequestResult &result);
    bool serveStatementLists(RequestInfo *request, RequestResult &result);
    bool serveNewBatchLists(RequestInfo *request, RequestResult &result);
    bool serveSaveBatch(RequestInfo *request, RequestResult &result);
    enum class SaveStep { None, File, Roasting, Plan };
    // Runs the three statements of a save; returns the one that failed,
    // after rolling back.
    SaveStep insertBatch(WriteTransaction &transaction, const QList<QVariant> &parameters);
    bool serveLoadFile(RequestInfo *request, RequestResult &result);
    bool serveProductionSummary(RequestInfo *request, RequestResult &result);
    bool serveSingleTable(RequestInfo *request, RequestResult &result, const QString &statement,
                          const Bindings &bindings);
    void serveRun(RequestInfo *request);

    // Prepares, binds and runs; on failure m_lastError tells why.
    bool execute(QSqlQuery &query, const QString &statement, const Bindings &bindings = {});
    // The same, and reads every row; a statement that fails while its rows
    // are read has failed.
    bool executeTable(const QString &statement, const Bindings &bindings, ResultTable &table);
    // Keeps error as m_lastError and marks a lost connection; false.
    bool noteFailure(const QSqlError &error);
    QSqlError closedConnectionError() const;

    QSqlDatabase m_db;
    QSqlError m_lastError;
    bool m_connectionBroken = false;
    bool m_stopped = false;
    std::atomic_bool m_stopping{false};
};
