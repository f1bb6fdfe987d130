// The inhibit against a private session bus with a stand-in screen-saver service.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>

#include "SleepInhibitor.h"
#include "TestWaits.h"

namespace {

using quenta_test::WaitUntil;

// Here inhibits is the total of requests and active the grants not yet given back. The class info
// has to carry the real interface name, since callers address the slots by it. A Q_OBJECT class in
// a .cpp also needs the moc include at the end.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    int inhibits = 0;
    int active = 0;
    QString application;
public slots:
    uint Inhibit(const QString& app, const QString&) {
        application = app;
        ++inhibits;
        ++active;
        return 41u + uint(inhibits);
    }
    void UnInhibit(uint) { --active; }
};

QString g_busAddress;

TEST(SleepInhibitorTest, InhibitsWhileRequestedAndReleasesOnce) {
    if (g_busAddress.isEmpty())
        GTEST_SKIP() << "no dbus-daemon to run a private session bus";
    QDBusConnection service = QDBusConnection::connectToBus(g_busAddress, "fake-screensaver");
    ASSERT_TRUE(service.isConnected());
    FakeScreenSaver saver;
    // The object is exported before the name is claimed, so whoever sees the name finds the object
    // behind it.
    ASSERT_TRUE(service.registerObject("/org/freedesktop/ScreenSaver", &saver, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService("org.freedesktop.ScreenSaver"));
    ASSERT_TRUE(CSleepInhibitor::ServiceAvailable());

    CSleepInhibitor inhibitor("quenta-tool");
    inhibitor.Inhibit("acquiring");
    inhibitor.Inhibit("acquiring");  // a second request while one holds changes nothing
    ASSERT_TRUE(WaitUntil([&] { return inhibitor.IsGranted(); }));
    EXPECT_EQ(saver.inhibits, 1);
    EXPECT_EQ(saver.application, "quenta-tool");
    inhibitor.Release();
    inhibitor.Release();
    ASSERT_TRUE(WaitUntil([&] { return saver.active == 0; }));

    // Released before the answer came: the late grant is given back at once.
    inhibitor.Inhibit("acquiring");
    inhibitor.Release();
    // active is already 0 before the call arrives, so the count of 2 is what makes this wait cover
    // the second request.
    ASSERT_TRUE(WaitUntil([&] { return saver.inhibits == 2 && saver.active == 0; }));
    EXPECT_FALSE(inhibitor.IsGranted());
    // The named connection outlives its handle, so the name has to be given up for the next test
    // to find no service.
    service.unregisterService("org.freedesktop.ScreenSaver");
}

TEST(SleepInhibitorTest, WithoutTheServiceNothingHappens) {
    CSleepInhibitor inhibitor("quenta-tool");
    if (CSleepInhibitor::ServiceAvailable())
        GTEST_SKIP() << "a screen-saver service is running";
    inhibitor.Inhibit("acquiring");
    EXPECT_TRUE(inhibitor.IsRequested());
    EXPECT_FALSE(inhibitor.IsGranted());
    inhibitor.Release();
    EXPECT_FALSE(inhibitor.IsRequested());
}

}  // namespace

int main(int argc, char** argv) {
    // A bus of our own, so the test never touches the desktop's.
    QProcess daemon;
    const QString program = QStandardPaths::findExecutable("dbus-daemon");
    if (!program.isEmpty()) {
        daemon.start(program, {"--session", "--nofork", "--print-address"});
        if (daemon.waitForStarted(5000) && daemon.waitForReadyRead(5000))
            g_busAddress = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    // This has to happen before Qt first connects to the session bus, as the address is read then.
    // Without a private bus g_busAddress stays empty, which skips the first test.
    if (!g_busAddress.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", g_busAddress.toUtf8());
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    int result = 0;
    {
        // The inner scope destroys the application before the bus daemon is stopped.
        QCoreApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (daemon.state() != QProcess::NotRunning) {
        daemon.terminate();
        daemon.waitForFinished(3000);
    }
    return result;
}

#include "test_sleep_inhibitor.moc"
