#include "InMemoryCredentialStore.h"
#include "KeychainCredentialStore.h"
#include "PrivateTestServer.h"
#include "RequestInfo.h"
#include "RequestRecorder.h"
#include "StorageInterface.h"
#include "TestEnvironment.h"

#include <QThread>
#include <QTimer>
#include <optional>
#include <QtTest>

#include <qt6keychain/keychain.h>

#include <memory>

namespace {
// A keyring that takes every job and never answers (locked, hung).
class StalledKeychain : public KeychainCredentialStore
{
public:
    StalledKeychain() : KeychainCredentialStore(100) {}

protected:
    void startJob(QKeychain::Job *job) override
    {
        QObject::connect(QThread::currentThread(), &QThread::finished, job, &QObject::deleteLater);
    }
};
}

// End to end on the private keyring that scripts/test-services unlocks.
// A keyring that answers "done" to every job, but only after the bound has
// passed (a daemon stopped and then resumed). It never reaches the real
// keyring: QtKeychain keeps its job queue on the thread that used it first,
// which is the process-wide store's.
class LateKeychain : public KeychainCredentialStore
{
public:
    LateKeychain() : KeychainCredentialStore(100) {}

protected:
    void startJob(QKeychain::Job *job) override
    {
        QTimer::singleShot(400, job, [job] { Q_EMIT job->finished(job); });
    }
};

class KeychainTest : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<KeychainCredentialStore> m_store;

private Q_SLOTS:
    void initTestCase()
    {
        if (!qEnvironmentVariableIsSet("QUIREL_TEST_KEYRING"))
            QSKIP("needs the private keyring (scripts/test-services)");
        m_store = std::make_shared<KeychainCredentialStore>();
        CredentialStore::install(m_store);
    }

    void writesAndReadsFromAnyThread()
    {
        bool written = false;
        CredentialStore::Reading reading;
        QThread *worker = QThread::create([&] {
            written = m_store->writePassword(QStringLiteral("from-a-worker"));
            reading = m_store->readPassword();
        });
        worker->start();
        QVERIFY(worker->wait(30000));
        delete worker;
        QVERIFY(written);
        QCOMPARE(reading.status, CredentialStore::ReadStatus::Found);
        QCOMPARE(reading.password, QStringLiteral("from-a-worker"));
    }

    void laterWriteAnswersOnTheCallersThread()
    {
        QObject context;
        QThread *answeredOn = nullptr;
        std::optional<CredentialStore::WriteStatus> written;
        m_store->writePasswordLater(QStringLiteral("from-the-window"), &context,
                                    [&](CredentialStore::WriteStatus status) {
                                        written = status;
                                        answeredOn = QThread::currentThread();
                                    });
        QTRY_VERIFY_WITH_TIMEOUT(answeredOn, 30000);
        QCOMPARE(*written, CredentialStore::WriteStatus::Written);
        QCOMPARE(answeredOn, QThread::currentThread());
        QCOMPARE(m_store->readPassword().password, QStringLiteral("from-the-window"));
    }

    void laterReadAnswersOnTheCallersThread()
    {
        QVERIFY(m_store->writePassword(QStringLiteral("read-later")));
        QObject context;
        QThread *answeredOn = nullptr;
        CredentialStore::Reading reading;
        m_store->readPasswordLater(&context, [&](const CredentialStore::Reading &answer) {
            reading = answer;
            answeredOn = QThread::currentThread();
        });
        QTRY_VERIFY_WITH_TIMEOUT(answeredOn, 30000);
        QCOMPARE(answeredOn, QThread::currentThread());
        QCOMPARE(reading.status, CredentialStore::ReadStatus::Found);
        QCOMPARE(reading.password, QStringLiteral("read-later"));
    }

    // Every call of a keyring that never answers ends at the bound: a read
    // as a failure, a write as not answered (and nothing after).
    void stalledKeyringIsBounded()
    {
        StalledKeychain stalled;
        QObject context;
        QList<CredentialStore::WriteStatus> written;
        std::optional<CredentialStore::Reading> read;
        for (int i = 0; i < 4; ++i)
            QTest::ignoreMessage(QtWarningMsg, "The keyring did not answer in time.");
        stalled.writePasswordLater(QStringLiteral("lost"), &context,
                                   [&](CredentialStore::WriteStatus status) { written.append(status); });
        stalled.readPasswordLater(&context, [&](const CredentialStore::Reading &answer) { read = answer; });
        QVERIFY(!stalled.writePassword(QStringLiteral("lost")));
        QCOMPARE(stalled.readPassword().status, CredentialStore::ReadStatus::Failed);
        QTRY_VERIFY(!written.isEmpty() && read.has_value());
        QCOMPARE(written, QList<CredentialStore::WriteStatus>{CredentialStore::WriteStatus::NotAnswered});
        QCOMPARE(read->status, CredentialStore::ReadStatus::Failed);
    }

    // A keyring slower than the bound: the write is first told as not
    // answered, then as stored once the keyring answers; a late answer to a
    // read is dropped, the read having failed at the bound.
    void aLateAnswerToAWriteIsToldToo()
    {
        LateKeychain slow;
        QObject context;
        QList<CredentialStore::WriteStatus> told;
        QList<CredentialStore::ReadStatus> read;
        QTest::ignoreMessage(QtWarningMsg, "The keyring did not answer in time.");
        QTest::ignoreMessage(QtWarningMsg, "The keyring did not answer in time.");
        slow.writePasswordLater(QStringLiteral("late-but-stored"), &context,
                                [&](CredentialStore::WriteStatus status) { told.append(status); });
        slow.readPasswordLater(&context, [&](const CredentialStore::Reading &answer) { read.append(answer.status); });
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 2, 30000);
        QCOMPARE(told, (QList<CredentialStore::WriteStatus>{CredentialStore::WriteStatus::NotAnswered,
                                                             CredentialStore::WriteStatus::Written}));
        QTest::qWait(100); // past the read's own late answer
        QCOMPARE(read, QList<CredentialStore::ReadStatus>{CredentialStore::ReadStatus::Failed});
    }

    void storageLogsInWithTheKeyringPassword()
    {
        PrivateTestServer server;
        if (!server.isValid())
            QSKIP("needs QUIREL_TEST_PGBIN");
        const QString password = QStringLiteral("kr-%1").arg(QCoreApplication::applicationPid());
        QVERIFY(server.createDatabase(QStringLiteral("roastery")));
        QVERIFY(server.requirePassword(password));
        server.writeSettings(QStringLiteral("roastery"));
        QVERIFY(m_store->writePassword(password));

        RequestRecorder recorder;
        StorageInterface storage;
        auto *request = new RequestInfo(Request_ConnectionTest);
        request->setOwner(&recorder);
        recorder.watch(request);
        storage.sendRequest(request);
        QVERIFY(recorder.waitFor(1));
        QVERIFY2(recorder.results.at(0).succeeded(), qPrintable(recorder.results.at(0).errorText));

        // A wrong password fails with one clear line, and the request fails.
        QVERIFY(m_store->writePassword(QStringLiteral("wrong")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Database connection failed:.*password"));
        storage.sendReset();
        request->setParameters({});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Database connection failed:.*password"));
        storage.sendRequest(request);
        QVERIFY(recorder.waitFor(2));
        QCOMPARE(recorder.results.at(1).errorType, int(RequestResult::ConnectionError));
    }
};

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    KeychainTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_keychain.moc"
