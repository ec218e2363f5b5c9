#include "Application.h"
#include "LogCapture.h"
#include "MachineSettings.h"
#include "OffsetClock.h"
#include "Phidget22.h"
#include "Phidget22Wrapper.h"
#include "TestEnvironment.h"

#include <QtTest>

// The application owns the one wrapper of the vendor library, and a device
// built the way the roasting session builds it goes through that wrapper.
class Phidget22ApplicationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void devicesUseTheApplicationsWrapper()
    {
        Phidget22Wrapper *wrapper = Application::instance()->phidget22Wrapper();
        QVERIFY(wrapper);
        OffsetClock clock([] { return qint64(0); });
        LogCapture log;
        Phidget22 device(&clock, MachineSettings::deviceGroup(MachineSettings::newKey(), MachineSettings::newKey()));
        QCOMPARE(device.channelCount(), 1);
        QCOMPARE(log.messages().contains(QStringLiteral("open returned: %1").arg(Phidget22Wrapper::NotLoaded)),
                 !wrapper->isLoaded());
    }
};

QUIREL_APPLICATION_TEST_MAIN(Phidget22ApplicationTest)
#include "tst_phidget22application.moc"
