/*
 * Tests the request object that carries an outcome between threads, together with the result and
 * table types it delivers. The first tests look at plain values: cells out of range, a table read
 * from an in-memory SQLite query. The later ones follow a request through markSent and
 * finishRequest and check which thread the finished signal comes on, how a QSqlError is mapped
 * onto the result, and when the request is deleted. Delivery from another thread and self-deletion
 * need a running event loop, so those tests let it run before they look.
 */
#include "RequestInfo.h"
#include "RequestResult.h"
#include "ResultTable.h"
#include "TestEnvironment.h"

#include <QPointer>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {
// The inner lists are rows, so value(1, 0) is 3 and value(0, 1) is 2.
ResultTable twoByTwo()
{
    ResultTable table;
    table.columns = {QStringLiteral("a"), QStringLiteral("b")};
    table.rows = {{1, 2}, {3, 4}};
    return table;
}
}

class RequestProtocolTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tableValueBounds_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("first") << 0 << 0 << QVariant(1);
        QTest::newRow("last") << 1 << 1 << QVariant(4);
        QTest::newRow("negative row") << -1 << 0 << QVariant();
        QTest::newRow("negative column") << 0 << -1 << QVariant();
        // Rows 0 and 1 exist, so 2 is the first index past the end; the negative rows cover the
        // other side.
        QTest::newRow("row count") << 2 << 0 << QVariant();
        QTest::newRow("column count") << 0 << 2 << QVariant();
    }
    void tableValueBounds()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QVariant, expected);
        QCOMPARE(twoByTwo().value(row, column), expected);
    }

    void resultValueBounds()
    {
        RequestResult result;
        result.tables = {twoByTwo()};
        // The arguments are table, row and column: row 1 of the table is {3, 4}, so column 0 gives
        // 3.
        QCOMPARE(result.value(0, 1, 0), QVariant(3));
        // An index out of range, be it the table's or the row's, gives an invalid QVariant instead
        // of reading past a list.
        QVERIFY(!result.value(1, 0, 0).isValid());
        QVERIFY(!result.value(-1, 0, 0).isValid());
        QVERIFY(!result.value(0, 5, 0).isValid());
    }

    void tableFromQuery()
    {
        // A connection name of its own leaves the default connection alone; removeDatabase below
        // needs the same name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tables"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        {
            // The query lives in an inner block so that it is destroyed before the connection is
            // closed and removed. Qt warns when removeDatabase runs while something still uses the
            // connection.
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("SELECT 1 AS one, 'x' AS two UNION ALL SELECT 2, 'y'")));
            ResultTable table;
            QVERIFY(ResultTable::read(query, table));
            QCOMPARE(table.columns, QStringList({QStringLiteral("one"), QStringLiteral("two")}));
            QCOMPARE(table.rowCount(), 2);
            QCOMPARE(table.value(1, 1).toString(), QStringLiteral("y"));
            QVERIFY(table.name.isEmpty());

            // A SELECT that matches nothing counts as a success: read returns true and leaves a
            // table with neither rows nor column names.
            QVERIFY(query.exec(QStringLiteral("SELECT 1 WHERE 0")));
            ResultTable empty;
            QVERIFY(ResultTable::read(query, empty));
            QVERIFY(empty.columns.isEmpty());
            QCOMPARE(empty.rowCount(), 0);
            QVERIFY(!empty.value(0, 0).isValid());
        }
        db.close();
        // This handle also refers to the connection, so it is let go before removeDatabase.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("tables"));
    }

    void newRequestIsEmpty()
    {
        RequestInfo request;
        QCOMPARE(request.requestType(), int(Request_None));
        QCOMPARE(request.retries(), 0);
        QVERIFY(request.parameters().isEmpty());
        // A request that nobody has finished already reports success, so succeeded() alone does
        // not tell that a result has arrived.
        QVERIFY(request.result().succeeded());
        QVERIFY(request.result().tables.isEmpty());
        request.setRequestType(Request_Run);
        request.incrementRetries();
        request.incrementRetries();
        QCOMPARE(request.requestType(), int(Request_Run));
        QCOMPARE(request.retries(), 2);
    }

    void finishStoresAndEmitsTheResult()
    {
        RequestInfo request(Request_CustomQuery);
        QSignalSpy spy(&request, &RequestInfo::requestFinished);
        RequestResult result;
        result.errorType = RequestResult::StatementError;
        result.errorText = QStringLiteral("boom");
        request.finishRequest(result);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<RequestResult>().errorText, QStringLiteral("boom"));
        QCOMPARE(request.result().errorType, int(RequestResult::StatementError));
        QVERIFY(QMetaType::fromName("RequestResult").isValid());
    }

    void resultFromAnotherThreadArrivesOnTheRequestsThread()
    {
        RequestInfo request(Request_Run);
        request.markSent();
        QThread *emittedOn = nullptr;
        QString received;
        // A direct connection runs the lambda in whichever thread emits, so emittedOn names the
        // emitting thread. The text joins the stored result and the signal's argument: "late/late"
        // shows that the result was stored before the signal went out.
        connect(&request, &RequestInfo::requestFinished, &request, [&](const RequestResult &result) {
            emittedOn = QThread::currentThread();
            received = request.result().errorText + QLatin1Char('/') + result.errorText;
        }, Qt::DirectConnection);
        std::unique_ptr<QThread> storage(QThread::create([&request] {
            RequestResult result;
            result.errorText = QStringLiteral("late");
            request.finishRequest(result);
        }));
        storage->start();
        QVERIFY(storage->wait(10000));
        // The worker has ended, but this thread has not run its event loop since. Until it does,
        // no signal comes, the stored result stays as it was and the request counts as in flight.
        QVERIFY(!emittedOn);
        QVERIFY(request.result().errorText.isEmpty()); // not written from the storage side
        QVERIFY(request.isInFlight());
        // QTRY_COMPARE runs the event loop while it waits, which lets the result through.
        QTRY_COMPARE(emittedOn, QThread::currentThread());
        QCOMPARE(received, QStringLiteral("late/late"));
        QVERIFY(!request.isInFlight());
    }

    void databaseErrorIsCopied_data()
    {
        QTest::addColumn<int>("sqlType");
        QTest::addColumn<int>("expected");
        QTest::newRow("connection") << int(QSqlError::ConnectionError) << int(RequestResult::ConnectionError);
        QTest::newRow("statement") << int(QSqlError::StatementError) << int(RequestResult::StatementError);
        QTest::newRow("transaction") << int(QSqlError::TransactionError) << int(RequestResult::TransactionError);
        QTest::newRow("unknown") << int(QSqlError::UnknownError) << int(RequestResult::OtherError);
        QTest::newRow("none keeps the type") << int(QSqlError::NoError) << int(RequestResult::ArgumentCountError);
    }
    void databaseErrorIsCopied()
    {
        QFETCH(int, sqlType);
        QFETCH(int, expected);
        RequestResult result;
        // None of the four real errors maps to this start value, so an error type left unset fails
        // their rows, while the NoError row expects it to survive.
        result.errorType = RequestResult::ArgumentCountError;
        result.setDatabaseError(QSqlError(QStringLiteral("driver"), QStringLiteral("database"),
                                          QSqlError::ErrorType(sqlType), QStringLiteral("42P01")));
        QCOMPARE(result.errorType, expected);
        QCOMPARE(result.errorCode, QStringLiteral("42P01"));
        QVERIFY(result.errorText.contains(QStringLiteral("database")));
    }

    void orphanedRequestDeletesItselfAfterDelivery()
    {
        auto *owner = new QObject;
        // QPointer turns null when the object is destroyed, which is how the deletion is seen
        // here.
        QPointer<RequestInfo> request = new RequestInfo(Request_Run);
        request->setOwner(owner);
        request->markSent();
        delete owner;
        // Deferred deletions are delivered by hand, so that one scheduled by the owner's end would
        // take effect before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(request); // still in flight: the worker may hold it
        request->finishRequest(RequestResult());
        QTRY_VERIFY(!request);
    }

    void idleRequestGoesWithItsOwner()
    {
        auto *owner = new QObject;
        QPointer<RequestInfo> request = new RequestInfo(Request_Run);
        request->setOwner(owner);
        request->markSent();
        request->finishRequest(RequestResult());
        QCoreApplication::processEvents();
        QVERIFY(request); // the owner still holds it to send again
        delete owner;
        // The result was delivered before the owner went, so the owner's end alone is enough to
        // delete the request.
        QTRY_VERIFY(!request);
    }
};

int main(int argc, char **argv)
{
    // Declared first and so destroyed last, the environment outlives the application object and
    // the test.
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    RequestProtocolTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_requestprotocol.moc"
