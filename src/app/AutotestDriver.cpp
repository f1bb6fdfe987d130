/*
 * Operates the main window by clicking its real buttons and prints what happened for a test to
 * read. Each driver hands a list of steps to RunSteps, whose timer polls the current step on the
 * interface thread, so the window keeps handling its events between looks. The steps share one
 * deadline, and the outcome becomes the window's dialog result. Objects passed by reference must
 * live until then.
 */
#include "AutotestDriver.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "Korvel_Quenta_ToolDlg.h"
#include "ObjectInfoDlg.h"
#include "SimulatedSensor.h"
#include "StringTable.h"

namespace {

using Dlg = CKorvel_Quenta_ToolDlg;

// Compared through the string table, so the check does not depend on the interface language.
bool ButtonSays(const Dlg& window, int stringId) {
    auto* button = static_cast<QPushButton*>(window.Control(Dlg::IDC_CONNECT));
    return button->text() == LoadStringById(stringId);
}

// Asks for the button text as well as the link, because link events arrive on the device library's
// thread and the window handles them later on its own.
bool Connected(const Dlg& window) {
    return Korvel_Interface_RadarDevice_IsConnected(window.Device()) && ButtonSays(window, 10101);
}

bool Disconnected(const Dlg& window) {
    return !Korvel_Interface_RadarDevice_IsConnected(window.Device()) && ButtonSays(window, 10100);
}

void Click(const Dlg& window, int id) {
    // click() runs directly connected slots before it returns, and does nothing on a disabled
    // button.
    static_cast<QAbstractButton*>(window.Control(id))->click();
}

void Say(const char* format, auto... values) {
    std::printf(format, values...);
    std::printf("\n");
    // Flushed so that a reader at the other end of a pipe sees each step as it happens.
    std::fflush(stdout);
}

// One step of a driver: true when it is done and the next one is due.
struct Step {
    const char* awaited;  // named when the deadline passes first
    std::function<bool()> run;
};

// Runs the steps in order, one look every 20 ms, then ends the window with 0.
void RunSteps(Dlg& window, std::vector<Step> steps, int deadlineMs) {
    auto* timer = new QTimer(&window);
    // Shared pointers, because the timer's lambda runs after this function has returned and its
    // own captures are const.
    auto clock = std::make_shared<QElapsedTimer>();
    auto next = std::make_shared<size_t>(0);
    clock->start();
    QObject::connect(timer, &QTimer::timeout, &window,
                     [&window, timer, clock, next, steps = std::move(steps), deadlineMs] {
                         // One limit for the whole list, not per step. The index is valid here
                         // because the timer stops as soon as the list is done.
                         if (clock->elapsed() > deadlineMs) {
                             std::fprintf(stderr, "autotest: no %s in time\n", steps[*next].awaited);
                             timer->stop();
                             window.done(3);
                             return;
                         }
                         // Steps that are already due run in the same look; the first one that is
                         // not is tried again at the next timeout.
                         while (*next < steps.size() && steps[*next].run())
                             ++*next;
                         if (*next < steps.size())
                             return;
                         timer->stop();
                         window.done(0);
                     });
    timer->start(20);
}

Step ConnectStep(Dlg& window) {
    return {"connect", [&window] {
                // A driver may be started before the window is shown, and the click waits for
                // that.
                if (!window.isVisible())
                    return false;
                Say("autotest: title %s", window.windowTitle().toUtf8().constData());
                Click(window, Dlg::IDC_CONNECT);
                return true;
            }};
}

Step WhenConnectedStep(Dlg& window, std::function<void()> then) {
    return {"connect", [&window, then = std::move(then)] {
                if (!Connected(window))
                    return false;
                Say("autotest: connected");
                then();
                return true;
            }};
}

Step WhenDisconnectedStep(Dlg& window) {
    return {"disconnect", [&window] {
                if (!Disconnected(window))
                    return false;
                Say("autotest: disconnected");
                return true;
            }};
}

}  // namespace

void StartConnectAndQuitDriver(Dlg& window, int deadlineMs) {
    RunSteps(window,
             {ConnectStep(window), WhenConnectedStep(window, [&window] { Click(window, Dlg::IDC_CONNECT); }),
              WhenDisconnectedStep(window)},
             deadlineMs);
}

void StartReplayAndQuitDriver(Dlg& window, const quenta_sim::SimulatedSensor& sensor, size_t frames,
                              int deadlineMs) {
    CObjectInfoDlg& page = *window.RealtimePage();
    // Timed where the page shows each report, not at the driver's looks.
    struct Timing {
        QElapsedTimer clock;
        // -1 means not reached yet.
        qint64 firstMs = -1, lastMs = -1;
        uint64_t ticksAtLast = 0;
    };
    auto timing = std::make_shared<Timing>();
    timing->clock.start();
    QObject::connect(&page, &CObjectInfoDlg::reportHandled, &window, [&page, &sensor, timing, frames] {
        const uint64_t shown = page.Acquisition().DecodedReports();
        if (timing->firstMs < 0)
            timing->firstMs = timing->clock.elapsed();
        // The first report that brings the count to frames fixes the end time and the sensor's
        // tick count; later ones change nothing.
        if (timing->lastMs < 0 && shown >= frames) {
            timing->lastMs = timing->clock.elapsed();
            timing->ticksAtLast = sensor.reportTicks();
        }
    });
    RunSteps(window,
             {ConnectStep(window),
              WhenConnectedStep(window, [&window] { Click(window, Dlg::IDC_PAGE_REALTIME); }),
              {"save file",
               [&page] {
                   const std::string path = page.Acquisition().SaveFilePath();
                   if (!page.IsRunning() || path.empty())
                       return false;
                   Say("autotest: saving to %s", path.c_str());
                   return true;
               }},
              {"last recorded frame",
               [timing] {
                   if (timing->lastMs < 0)
                       return false;
                   Say("autotest: frames shown in %lld ms",
                       static_cast<long long>(timing->lastMs - timing->firstMs));
                   return true;
               }},
              {"wait as long again",
               [&window, &page, &sensor, timing, frames] {
                   // Counted in the sensor's ticks, not in shown reports, so the wait does not
                   // hang on a page that has stopped. With 200 frames and 210 ticks at the last
                   // one, it ends at tick 410.
                   if (sensor.reportTicks() < timing->ticksAtLast + frames)
                       return false;
                   Say("autotest: as long again: %s, %s, %llu reports shown",
                       page.IsRunning() ? "running" : "stopped",
                       Connected(window) ? "connected" : "not connected",
                       static_cast<unsigned long long>(page.Acquisition().DecodedReports()));
                   Click(window, Dlg::IDC_PAGE_PARAM);
                   // The same button connects and disconnects, so it is pressed only while there
                   // is a link or a wait to end.
                   if (Connected(window) || window.WaitingForSensor())
                       Click(window, Dlg::IDC_CONNECT);
                   return true;
               }},
              WhenDisconnectedStep(window)},
             deadlineMs);
}
