#include "InMemoryCredentialStore.h"
#include "KeychainCredentialStore.h"
#include "PrivateTestServer.h"
#include "RequestInfo.h"
#include "RequestRecorder.h"
#include "StorageInterface.h"
#include "TestEnvironment.h"

#include <QThread>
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
        bool written = false;
        m_store->writePasswordLater(QStringLiteral("from-the-window"), &context, [&](bool ok) {
            written = ok;
            answeredOn = QThread::currentThread();
        });
        QTRY_VERIFY_WITH_TIMEOUT(answeredOn, 30000);
        QVERIFY(written);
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

    // Every call of a keyring that never answers ends at the bound, as a
    // failure.
    void stalledKeyringIsBounded()
    {
        StalledKeychain stalled;
        QObject context;
        std::optional<bool> written;
        std::optional<CredentialStore::Reading> read;
        for (int i = 0; i < 4; ++i)
            QTest::ignoreMessage(QtWarningMsg, "The keyring did not answer in time.");
        stalled.writePasswordLater(QStringLiteral("lost"), &context, [&](bool ok) { written = ok; });
        stalled.readPasswordLater(&context, [&](const CredentialStore::Reading &answer) { read = answer; });
        QVERIFY(!stalled.writePassword(QStringLiteral("lost")));
        QCOMPARE(stalled.readPassword().status, CredentialStore::ReadStatus::Failed);
        QTRY_VERIFY(written.has_value() && read.has_value());
        QVERIFY(!*written);
        QCOMPARE(read->status, CredentialStore::ReadStatus::Failed);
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
