#include "AutotestDriver.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "Korvel_Quenta_ToolDlg.h"
#include "StringTable.h"

namespace {

enum class Step { Connect, WaitConnected, WaitDisconnected };

bool ButtonSays(const CKorvel_Quenta_ToolDlg& window, int stringId) {
    auto* button = static_cast<QPushButton*>(window.Control(CKorvel_Quenta_ToolDlg::IDC_CONNECT));
    return button->text() == LoadStringById(stringId);
}

bool Connected(const CKorvel_Quenta_ToolDlg& window) {
    return Korvel_Interface_RadarDevice_IsConnected(window.Device()) && ButtonSays(window, 10101);
}

}  // namespace

void StartConnectAndQuitDriver(CKorvel_Quenta_ToolDlg& window, int deadlineMs) {
    auto* timer = new QTimer(&window);
    auto clock = std::make_shared<QElapsedTimer>();
    auto step = std::make_shared<Step>(Step::Connect);
    clock->start();
    QObject::connect(timer, &QTimer::timeout, &window, [&window, timer, clock, step, deadlineMs] {
        if (clock->elapsed() > deadlineMs) {
            std::fprintf(stderr, "autotest: no %s in time\n", *step == Step::WaitDisconnected ? "disconnect" : "connect");
            timer->stop();
            window.done(3);
            return;
        }
        switch (*step) {
        case Step::Connect:
            if (!window.isVisible())
                return;
            std::printf("autotest: title %s\n", window.windowTitle().toUtf8().constData());
            window.OnConnectClicked();
            *step = Step::WaitConnected;
            return;
        case Step::WaitConnected:
            if (!Connected(window))
                return;
            std::printf("autotest: connected\n");
            window.OnConnectClicked();
            *step = Step::WaitDisconnected;
            return;
        case Step::WaitDisconnected:
            if (Korvel_Interface_RadarDevice_IsConnected(window.Device()) || !ButtonSays(window, 10100))
                return;
            std::printf("autotest: disconnected\n");
            std::fflush(stdout);
            timer->stop();
            window.done(0);
            return;
        }
    });
    timer->start(50);
}
