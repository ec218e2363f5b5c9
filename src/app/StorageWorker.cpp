/*
 * Serves database requests one after another over a single PostgreSQL connection, which it opens,
 * checks and reopens itself. receiveRequest mends a broken connection, then serve picks a handler
 * by request type and finishes the request with the handler's result. Most handlers run their
 * statements through execute, which leaves a failure in m_lastError and m_connectionBroken;
 * settleFailure then chooses between another attempt and reporting the error. init has to run
 * before the first request, and once a stop is asked for, further requests are dropped.
 */
#include "StorageWorker.h"

#include "BoundTexts.h"
#include "CheckDatabase.h"
#include "ConnectionHealth.h"
#include "CredentialStore.h"
#include "DatabasePassword.h"
#include "RequestInfo.h"
#include "ResultTable.h"
#include "WriteTransaction.h"

#include <QDebug>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace {
// Qt's own name for the default connection, so code that names no connection gets this one too.
const char *const ConnectionName = "qt_sql_default_connection";

// Takes the plan and the unroasted columns from each item's latest row. LIMIT 1 matters when two
// rows share that latest time, since a subquery used as a value may return only one row; an item
// without a row gets NULL.
const char *const RoastedCoffeesStatement =
    "SELECT item, (SELECT name FROM items WHERE id = item) AS name, "
    "(SELECT files[1] FROM item_files WHERE item_files.item = current_items.item "
    "AND time = (SELECT max(time) FROM item_files WHERE item_files.item = current_items.item) "
    "LIMIT 1) AS plan, "
    "(SELECT unroasted_id FROM roasting_log WHERE roasted_id = item "
    "AND time = (SELECT max(time) FROM roasting_log WHERE roasted_id = item) LIMIT 1) AS unroasted_id, "
    "(SELECT unroasted_quantity FROM roasting_log WHERE roasted_id = item "
    "AND time = (SELECT max(time) FROM roasting_log WHERE roasted_id = item) LIMIT 1) AS unroasted_quantity "
    "FROM (SELECT DISTINCT item FROM current_items) AS current_items ORDER BY name";
// A negative quantity passes the filter; zero and NULL do not.
const char *const GreenCoffeesStatement =
    "SELECT id, concat(name, ' (', id, ')') AS name, quantity, "
    "(SELECT conversion FROM lb_bag_conversion WHERE item = id) "
    "FROM coffees WHERE quantity <> 0 ORDER BY name";
// insertBatch needs the returned id to link the batch and the plan to the file.
const char *const InsertFileStatement =
    "INSERT INTO files (id, name, type, note, file) VALUES (default, :name, 'profile', NULL, :data) "
    "RETURNING id";
const char *const InsertRoastingStatement =
    "INSERT INTO roasting_log (time, unroasted_id, unroasted_quantity, unroasted_total_quantity, "
    "roasted_id, roasted_quantity, transaction_type, annotation, machine, duration, approval, files, "
    "person) VALUES (:time, :unroasted_id, :unroasted_quantity, :unroasted_total_quantity, "
    ":roasted_id, :roasted_quantity, 'ROAST', :notes, :machine, :duration, :approval, :files, :user)";
const char *const InsertPlanStatement =
    "INSERT INTO item_files(time, item, files) VALUES (:time, :roasted_id, :file_id)";
// A batch is one per machine and time: found there, it is stored.
const char *const StoredBatchStatement =
    "SELECT 1 FROM roasting_log WHERE \"time\" = CAST(:time AS timestamp) AND machine = :machine";
const char *const LoadFileStatement = "SELECT file, name FROM files WHERE id = :id";
// Both ends of the range are included. Grouping by id keeps two items of the same name on separate
// rows.
const char *const ProductionStatement =
    "SELECT (SELECT name FROM items WHERE id = roasted_id) AS name, sum(roasted_quantity) AS quantity "
    "FROM roasting_log WHERE time >= :startDate AND time <= :endDate AND roasted_quantity > 0 "
    "GROUP BY roasted_id ORDER BY name ASC";

// insertBatch reads positions 0 to 13 without checking them, so its indexes, this count and the
// number in the error text have to change together.
const int SaveBatchArgumentCount = 14;
}

StorageWorker::StorageWorker() = default;

StorageWorker::~StorageWorker()
{
    // The member handle is emptied before removeDatabase, because Qt warns that a connection is
    // still in use when it is removed while a handle refers to it.
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QString::fromLatin1(ConnectionName));
    }
}

// Called directly from the front's thread, not through a signal, so it takes effect while the
// worker is busy: requests queued ahead of the stop signal are then dropped instead of served.
void StorageWorker::requestStop()
{
    m_stopping = true;
}

void StorageWorker::init()
{
    // Created here and not in the constructor: a Qt database connection may be used only on the
    // thread that created it, and the constructor runs before the worker is moved to the storage
    // thread.
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QString::fromLatin1(ConnectionName));
    connectDatabase();
}

void StorageWorker::aboutToQuit()
{
    m_stopped = true;
    m_db.close();
}

void StorageWorker::receiveReset()
{
    if (m_stopped || m_stopping)
        return;
    // Reconnecting reads the settings and the password again, so changes to them take effect now.
    reconnect();
}

void StorageWorker::connectDatabase()
{
    // Spares the quit a wait for the connect timeout. After reconnect the connection is already
    // closed here, so a statement that still follows fails in execute.
    if (m_stopping)
        return;
    QSettings settings;
    settings.beginGroup(QStringLiteral("database"));
    m_db.setHostName(settings.value(QStringLiteral("hostName"), QString()).toString());
    m_db.setDatabaseName(settings.value(QStringLiteral("databaseName"), QString()).toString());
    m_db.setUserName(settings.value(QStringLiteral("userName"), QString()).toString());
    settings.endGroup();
    m_db.setPassword(DatabasePassword::read(CredentialStore::instance()));
    // Bounds an unreachable server, so neither a request nor the quit hangs.
    m_db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(ConnectTimeoutSeconds));

    // Cleared before opening, so that a break noticed during the schema check below stays noted
    // for the next request.
    m_connectionBroken = false;
    ConnectionHealth::clearMark(m_db);
    if (!m_db.open()) {
        // Not reported to any request here; a statement run on the closed connection gets its
        // error from closedConnectionError.
        qWarning().noquote() << "Database connection failed:" << m_db.lastError().text().simplified();
        return;
    }
    runSchemaCheck();
}

void StorageWorker::reconnect()
{
    m_db.close();
    connectDatabase();
}

void StorageWorker::runSchemaCheck()
{
    // Served directly, ahead of every request queued meanwhile; not through
    // receiveRequest, whose reconnect would lead back here.
    CheckDatabase check;
    serve(&check);
}

void StorageWorker::receiveRequest(RequestInfo *request)
{
    if (!request || m_stopped || m_stopping)
        return; // dropped: the program is closing
    // A dropped connection is mended before serving, so that kinds that are
    // never retried do not fail on it; this is not a retry of the request.
    if (m_connectionBroken || ConnectionHealth::needsReconnect(m_db))
        reconnect();
    serve(request);
}

// Handlers return whether the result is still to be delivered. False means that a retry has
// already served the same request in a nested call and finished it there, so finishing it again
// here would deliver it twice.
void StorageWorker::serve(RequestInfo *request)
{
    RequestResult result;
    bool deliver = true;
    switch (request->requestType()) {
    case Request_None:
        break;
    case Request_ConnectionTest:
        deliver = serveConnectionTest(result);
        break;
    case Request_CustomQuery:
        deliver = serveStatementLists(request, result);
        break;
    case Request_NewBatchLists:
        deliver = serveNewBatchLists(request, result);
        break;
    case Request_SaveBatch:
        deliver = serveSaveBatch(request, result);
        break;
    case Request_LoadFile:
        deliver = serveLoadFile(request, result);
        break;
    case Request_ProductionSummary:
        deliver = serveProductionSummary(request, result);
        break;
    case Request_Run:
        serveRun(request);
        break;
    default:
        result.errorType = RequestResult::OtherError;
        result.errorCode = QStringLiteral("QUIREL_INVALID_REQUEST");
        result.errorText = QStringLiteral("Invalid request type");
        result.errorDetail = QStringLiteral("Invalid request failed successfully.");
        break;
    }
    if (deliver)
        request->finishRequest(result);
}

// Returns true when another attempt was made, whether or not that attempt succeeded: the nested
// serve has delivered its outcome, and the caller must drop its own result. The count is raised
// before serving, which ends the recursion, as each nested attempt sees a higher count until
// MaximumRetries is reached.
bool StorageWorker::retried(RequestInfo *request)
{
    if (request->retries() >= MaximumRetries || m_stopping)
        return false;
    request->incrementRetries();
    reconnect();
    serve(request);
    return true;
}

// Call right after a failure noted in m_lastError. The return value is meant to be passed on by
// the handler: false after a retry, true when the error has been put into the result and is to be
// delivered.
bool StorageWorker::settleFailure(RequestInfo *request, RequestResult &result)
{
    const QSqlError error = m_lastError;
    if (retried(request))
        return false;
    result.setDatabaseError(error);
    return true;
}

// On false, m_lastError holds the reason. The query has to be built on m_db by the caller, who
// reads its rows or keeps it alive afterwards.
bool StorageWorker::execute(QSqlQuery &query, const QString &statement, const Bindings &bindings)
{
    if (!m_db.isOpen())
        return noteFailure(closedConnectionError());
    bool ok = query.prepare(statement);
    if (ok) {
        for (const auto &binding : bindings)
            query.bindValue(binding.first, binding.second);
        ok = BoundTexts::exec(query);
    }
    return ok || noteFailure(query.lastError());
}

bool StorageWorker::executeTable(const QString &statement, const Bindings &bindings, ResultTable &table)
{
    QSqlQuery query(m_db);
    if (!execute(query, statement, bindings))
        return false;
    // Reading the rows can fail after the statement succeeded, and counts as a failure of the
    // statement.
    return ResultTable::read(query, table) || noteFailure(query.lastError());
}

// Always returns false, so that callers can write "ok || noteFailure(...)". The broken flag is
// only ever set here; connectDatabase clears it.
bool StorageWorker::noteFailure(const QSqlError &error)
{
    m_lastError = error;
    ConnectionHealth::noteFailure(m_db, m_lastError);
    if (ConnectionHealth::needsReconnect(m_db))
        m_connectionBroken = true;
    return false;
}

QSqlError StorageWorker::closedConnectionError() const
{
    // A closed connection has no error of its own; never let that pass as
    // success.
    return QSqlError(QStringLiteral("No connection to the database"), m_db.lastError().text(),
                     QSqlError::ConnectionError);
}

bool StorageWorker::serveConnectionTest(RequestResult &result)
{
    QSqlQuery query(m_db);
    // Not retried: the test reports the state of the connection as this one attempt finds it.
    if (!execute(query, QStringLiteral("SELECT 1"))) {
        result.setDatabaseError(m_lastError);
        result.errorDetail = QStringLiteral("Connection test failed.");
    }
    return true;
}

bool StorageWorker::serveStatementLists(RequestInfo *request, RequestResult &result)
{
    const QList<QVariant> lists = request->parameters();
    for (const QVariant &entry : lists) {
        const QList<QVariant> list = entry.toList();
        if (list.isEmpty())
            continue;
        const QString statement = list.at(0).toString();
        Bindings bindings;
        // Names and values alternate after the statement. A list of five entries binds the pairs
        // at 1 and 2 and at 3 and 4; with four entries the loop stops after the first pair, and
        // the name left without a value is ignored.
        for (int i = 1; i + 1 < list.size(); i += 2)
            bindings.append({list.at(i).toString(), list.at(i + 1)});
        ResultTable table;
        if (executeTable(statement, bindings, table)) {
            result.tables.append(table);
            continue;
        }
        // A retry starts over from the first statement with an empty result, so statements that
        // succeeded before the failure run again.
        if (!settleFailure(request, result))
            return false;
        // The statements after the failed one are skipped, while the tables read before it stay in
        // the result beside the error.
        result.errorDetail = QStringLiteral("Custom query failed: ") + statement;
        break;
    }
    return true;
}

bool StorageWorker::serveNewBatchLists(RequestInfo *request, RequestResult &result)
{
    ResultTable roasted;
    if (executeTable(QString::fromLatin1(RoastedCoffeesStatement), {}, roasted))
        result.tables.append(roasted);
    else if (!settleFailure(request, result))
        return false;

    ResultTable green;
    if (executeTable(QString::fromLatin1(GreenCoffeesStatement), {}, green)) {
        result.tables.append(green);
        return true;
    }
    // The first list is withdrawn when the second fails, so this error arrives without a table.
    result.tables.clear();
    return settleFailure(request, result);
}

bool StorageWorker::serveSaveBatch(RequestInfo *request, RequestResult &result)
{
    const QList<QVariant> p = request->parameters();
    if (p.size() != SaveBatchArgumentCount) {
        result.errorType = RequestResult::ArgumentCountError;
        result.errorCode = QStringLiteral("QUIREL_ARGUMENT_ERROR");
        result.errorText = QStringLiteral("Incorrect argument count");
        result.errorDetail = QStringLiteral("Request_SaveBatch requires 14 arguments");
        return true;
    }

    // File, batch and plan are stored together or not at all.
    WriteTransaction transaction(m_db);
    transaction.setOwnRowsStatement(QString::fromLatin1(StoredBatchStatement),
                                    {{QStringLiteral(":time"), p.at(2).toString()},
                                     {QStringLiteral(":machine"), p.at(9).toInt()}});
    // Nothing has been written yet, so trying the whole save again cannot store the batch twice.
    if (!transaction.begin()) {
        noteFailure(transaction.lastError());
        return settleFailure(request, result);
    }
    const SaveStep failed = insertBatch(transaction, p);
    if (failed == SaveStep::None) {
        switch (transaction.commit()) {
        case WriteTransaction::Outcome::Committed:
            return true;
        case WriteTransaction::Outcome::Unknown:
            // Never tried again: it may be stored.
            result.setCommitUnknown(transaction.lastError());
            return true;
        // Leaves the switch with failed still None, which leads to the retry below.
        case WriteTransaction::Outcome::NotCommitted:
            noteFailure(transaction.lastError());
            break;
        }
    }
    // The whole save is tried again after a broken connection, and after
    // any failure of its first statement; a refused batch or plan row is
    // final.
    if (failed == SaveStep::File || failed == SaveStep::None || m_connectionBroken)
        return settleFailure(request, result);
    result.setDatabaseError(m_lastError);
    return true;
}

// Stores the file first, because the batch and the plan refer to its id, and returns the step that
// failed or None. It never commits: on success the queries are destroyed on return, and the caller
// commits after that.
StorageWorker::SaveStep StorageWorker::insertBatch(WriteTransaction &transaction, const QList<QVariant> &p)
{
    // Rolled back while the statements are alive: their clean-up would
    // fail inside the aborted transaction.
    const auto failed = [&transaction](SaveStep step) {
        transaction.rollback();
        return step;
    };
    QSqlQuery file(m_db);
    if (!execute(file, QString::fromLatin1(InsertFileStatement),
                 {{QStringLiteral(":name"), p.at(0).toString()},
                  {QStringLiteral(":data"), p.at(1).toByteArray()}}))
        return failed(SaveStep::File);
    // The statement itself succeeded, so execute noted no error; one is set here for the caller to
    // report.
    if (!file.next()) {
        m_lastError = QSqlError(QStringLiteral("The stored file has no id"), QString(), QSqlError::StatementError);
        return failed(SaveStep::File);
    }
    // A PostgreSQL array literal with one element: id 42 becomes "{42}". Both inserts below bind
    // it to their files column.
    const QString fileIds = QStringLiteral("{%1}").arg(file.value(0).toInt());

    QSqlQuery roasting(m_db);
    if (!execute(roasting, QString::fromLatin1(InsertRoastingStatement),
                 {{QStringLiteral(":time"), p.at(2).toString()},
                  {QStringLiteral(":unroasted_id"), p.at(3).toString()},
                  {QStringLiteral(":unroasted_quantity"), p.at(4).toString()},
                  {QStringLiteral(":unroasted_total_quantity"), p.at(5).toDouble()},
                  {QStringLiteral(":roasted_id"), p.at(6).toInt()},
                  {QStringLiteral(":roasted_quantity"), p.at(7).toDouble()},
                  {QStringLiteral(":notes"), p.at(8).toString()},
                  {QStringLiteral(":machine"), p.at(9).toInt()},
                  {QStringLiteral(":duration"), p.at(10).toString()},
                  {QStringLiteral(":approval"), p.at(11).toBool()},
                  {QStringLiteral(":files"), fileIds},
                  {QStringLiteral(":user"), p.at(12).toString()}}))
        return failed(SaveStep::Roasting);

    QSqlQuery plan(m_db);
    // The last argument decides whether the file also becomes the item's plan. Batch and plan
    // share the time at position 2, and RoastedCoffeesStatement takes the plan with the latest
    // time.
    if (p.at(13).toBool()
        && !execute(plan, QString::fromLatin1(InsertPlanStatement),
                    {{QStringLiteral(":time"), p.at(2).toString()},
                     {QStringLiteral(":roasted_id"), p.at(6).toInt()},
                     {QStringLiteral(":file_id"), fileIds}}))
        return failed(SaveStep::Plan);
    return SaveStep::None;
}

// Shared by the handlers that answer with one table; the return value follows the same rule as
// theirs.
bool StorageWorker::serveSingleTable(RequestInfo *request, RequestResult &result,
                                     const QString &statement, const Bindings &bindings)
{
    ResultTable table;
    if (!executeTable(statement, bindings, table))
        return settleFailure(request, result);
    result.tables.append(table);
    return true;
}

bool StorageWorker::serveLoadFile(RequestInfo *request, RequestResult &result)
{
    const QList<QVariant> p = request->parameters();
    // Without an id no statement is run, and the request is finished with no table added.
    if (p.isEmpty())
        return true;
    return serveSingleTable(request, result, QString::fromLatin1(LoadFileStatement),
                            {{QStringLiteral(":id"), p.at(0).toInt()}});
}

bool StorageWorker::serveProductionSummary(RequestInfo *request, RequestResult &result)
{
    const QList<QVariant> p = request->parameters();
    // Exactly a start and an end are expected; with any other count the request is finished
    // without a query.
    if (p.size() != 2)
        return true;
    return serveSingleTable(request, result, QString::fromLatin1(ProductionStatement),
                            {{QStringLiteral(":startDate"), p.at(0).toString()},
                             {QStringLiteral(":endDate"), p.at(1).toString()}});
}

// The request works on the connection directly, in whatever state it is, and is not retried from
// here. Since nothing is returned, serve always finishes it afterwards with a result that this
// worker left untouched.
void StorageWorker::serveRun(RequestInfo *request)
{
    request->run(m_db);
    // The request keeps its own errors; learn from the connection whether
    // it broke or was marked unusable meanwhile, so the next request
    // reconnects first.
    if (ConnectionHealth::needsReconnect(m_db))
        m_connectionBroken = true;
}
