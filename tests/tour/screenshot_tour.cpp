// Walks the window program through its pages with a simulated sensor and saves a picture of the
// screen at each stop, for looking at painting, clipping and blur by eye:
//   xvfb-run -s "-screen 0 1600x1000x24" env QT_SCALE_FACTOR=2 quenta_screenshot_tour OUTDIR CHS
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "Korvel_Common.h"
#include "Korvel_Quenta_ToolApp.h"
#include "Korvel_Quenta_ToolDlg.h"
#include "ObjectInfoDlg.h"
#include "SimulatedSensor.h"
#include "SimulatedSensorHost.h"

namespace {

// Runs the event loop for 300 ms first, so that pending layout and painting reach the screen
// before it is grabbed. Window id 0 stands for the whole screen, so dialogs and popups outside the
// main window are in the picture too.
void Shot(const QString& folder, const QString& name) {
    QTest::qWait(300);
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    screen.save(QDir(folder).filePath(name + ".png"));
    std::printf("%s\n", qPrintable(name));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: quenta_screenshot_tour OUTDIR ENG|CHS [WIDTHxHEIGHT]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QTemporaryDir home;
    // The program folder is moved to a temporary one before the window is made, so the tour runs
    // on the small configuration written here.
    SetProgramPathOverride(home.path().toStdString());
    QFile config(home.filePath("appConfig.xml"));
    config.open(QIODevice::WriteOnly);
    config.write(QString("<AppConfig Language=\"%1\"/>").arg(argv[2]).toUtf8());
    // Closing flushes the buffered text to disk, so a later reader gets the whole file.
    config.close();

    quenta_sim::SimConfig simulation;
    simulation.scenario = quenta_sim::Scenario::Walking;
    CSimulatedSensorHost sensor(simulation);
    if (!sensor.Start())
        return 1;
    StartToolSession();
    {
        // The inner block destroys the window before EndToolSession runs, while the simulated
        // sensor outlives both.
        CKorvel_Quenta_ToolDlg window;
        window.show();
        if (argc > 3) {
            // For example, 1280x800 splits into a width of 1280 and a height of 800.
            const QStringList size = QString(argv[3]).split('x');
            window.resize(size[0].toInt(), size[1].toInt());
        }
        (void)QTest::qWaitForWindowExposed(&window);
        Shot(out, "00-agreement");
        if (auto* agree = window.findChild<QPushButton*>("EULAAgree"); agree && agree->isVisible())
            agree->click();
        else if (auto* close = window.findChild<QPushButton*>("EULAClose"))
            close->click();
        Shot(out, "01-parameters");
        // The wait below ends as soon as the device reports a connection and lasts at most 15
        // seconds; the tour then goes on either way.
        window.OnConnectClicked();
        (void)QTest::qWaitFor([&] { return Korvel_Interface_RadarDevice_IsConnected(window.Device()) != 0; }, 15000);
        Shot(out, "02-parameters-connected");
        window.OnPageChosen(CKorvel_Quenta_ToolDlg::IDC_PAGE_REALTIME);
        Shot(out, "03-realtime-balloon");
        QTest::qWait(8000);
        Shot(out, "04-realtime-running");
        window.OnPageChosen(CKorvel_Quenta_ToolDlg::IDC_PAGE_CAPTURE);
        Shot(out, "05-capture");
        // Ten seconds recorded on the capture page fill its charts and heat map.
        if (auto* capture = window.findChild<QPushButton*>("captureButton")) {
            capture->click();
            QTest::qWait(10000);
            // The same button starts and stops the recording, so this second click ends it before
            // the picture is taken.
            capture->click();
            Shot(out, "05-capture-recorded");
        }
        window.OnPageChosen(CKorvel_Quenta_ToolDlg::IDC_PAGE_FIRMWARE);
        Shot(out, "06-firmware");
        window.OnPageChosen(CKorvel_Quenta_ToolDlg::IDC_PAGE_PARAM);
        window.ShowAbout();
        Shot(out, "07-about");
    }
    EndToolSession();
    return 0;
}
