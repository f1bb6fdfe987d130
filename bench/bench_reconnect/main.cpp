// The main window against the in-process simulated sensor, connected and then unplugged:
//   waiting_cpu_percent         the process's CPU time over --seconds of waiting for a sensor
//                               that does not return, per cent of one core (limit 2), and against
//   idle_disconnected_cpu_percent  the same window idle before it connected (the peer);
//   ui_max_stall_ms             the longest gap between two handled ticks of a 10 ms timer on the
//                               interface thread over the losses, waits and reconnects (limit 50);
//   reconnect_after_return_ms   from the port's return to the window showing the sensor
//                               connected again, mean of --replugs (limit 2000);
//   close_while_waiting_ms      destroying the window while it waits (limit 50).
// The machine's load average is printed with the figures.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "Korvel_Common.h"
#include "Korvel_DlgResource.h"
#include "Korvel_Quenta_ToolApp.h"
#include "Korvel_Quenta_ToolDlg.h"
#include "MessageBoxes.h"
#include "PumpUntil.h"
#include "SimulatedSensor.h"
#include "SimulatedSensorHost.h"

namespace {

using Clock = std::chrono::steady_clock;

// Waits look at their condition only every 5 ms, so they add little to the CPU time measured.
constexpr int kCheckEveryMs = 5;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The event loop alone for ms, with nothing of ours waking it.
void IdleFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The longest gap between ticks of a 10 ms timer while it runs.
class StallMeter {
public:
    StallMeter() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            if (m_last != Clock::time_point{})
                m_max = std::max(m_max, now - m_last);
            m_last = now;
        });
        m_timer.start(10);
    }
    double MaxMs() const { return std::chrono::duration<double, std::milli>(m_max).count(); }

private:
    QTimer m_timer;
    Clock::time_point m_last{};
    Clock::duration m_max{};
};

double LoadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 10, replugs = 3;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds")) seconds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--replugs")) replugs = std::max(1, std::atoi(argv[++i]));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    SetProgramPathOverride(home.path().toStdString());
    SetMessageBoxHook([](const MessageBoxRecord&) { return true; });
    {
        QWidget owner;  // the agreement, once per user
        KORVEL_EULA_DLG eula = Korvel_EULADlg_Create(&owner, "Tamsen-Pradix_TOOL", nullptr);
        if (Korvel_EULADlg_CheckShowEULA(eula))
            if (auto* agree = owner.findChild<QPushButton*>("EULAAgree")) agree->click();
        Korvel_EULADlg_Destroy(eula);
    }
    CSimulatedSensorHost sensor;
    if (!sensor.Start()) {
        std::fprintf(stderr, "sensor: %s\n", sensor.Error().c_str());
        return 1;
    }
    StartToolSession();
    auto window = std::make_unique<CKorvel_Quenta_ToolDlg>();
    window->show();
    auto* connect = static_cast<QPushButton*>(window->Control(CKorvel_Quenta_ToolDlg::IDC_CONNECT));
    auto connected = [&] {
        return Korvel_Interface_RadarDevice_IsConnected(window->Device()) && !window->WaitingForSensor() &&
               connect->text() == "Disconn.";
    };
    PumpUntil([] { return false; }, 1500, kCheckEveryMs);
    // The peer: the same window idle and disconnected, its port list followed as always.
    const double idleCpuBefore = CpuSeconds();
    const auto idleWallBefore = Clock::now();
    IdleFor(seconds * 1000);
    const double idlePercent = 100.0 * (CpuSeconds() - idleCpuBefore) /
                               std::chrono::duration<double>(Clock::now() - idleWallBefore).count();
    window->OnConnectClicked();
    if (!PumpUntil(connected, 30000, kCheckEveryMs)) {
        std::fprintf(stderr, "no connection\n");
        return 1;
    }

    auto stalls = std::make_unique<StallMeter>();
    double reconnectMs = 0;
    for (int i = 0; i < replugs; ++i) {
        const int before = sensor.Sensor().replugCount();
        sensor.Unplug(500);
        if (!PumpUntil([&] { return window->WaitingForSensor(); }, 30000, kCheckEveryMs) ||
            !PumpUntil([&] { return sensor.Sensor().replugCount() > before; }, 30000, kCheckEveryMs)) {
            std::fprintf(stderr, "no loss or no return\n");
            return 1;
        }
        const auto returned = Clock::now();
        if (!PumpUntil(connected, 30000, kCheckEveryMs)) {
            std::fprintf(stderr, "no reconnect\n");
            return 1;
        }
        reconnectMs += std::chrono::duration<double, std::milli>(Clock::now() - returned).count();
    }

    sensor.Unplug(24 * 3600 * 1000);
    PumpUntil([&] { return window->WaitingForSensor(); }, 30000, kCheckEveryMs);
    PumpUntil([] { return false; }, 1500, kCheckEveryMs);  // the loss handled, the last attempt over
    const double stallMs = stalls->MaxMs();
    stalls.reset();  // its ticks would be counted as the window's
    const double cpuBefore = CpuSeconds();
    const auto wallBefore = Clock::now();
    IdleFor(seconds * 1000);
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    const double cpuPercent = 100.0 * (CpuSeconds() - cpuBefore) / wall;

    const auto closeStart = Clock::now();
    window.reset();
    const double closeMs = std::chrono::duration<double, std::milli>(Clock::now() - closeStart).count();
    EndToolSession();

    std::printf("load_average_1min: %.2f\n", LoadAverage());
    std::printf("idle_disconnected_cpu_percent: %.3f\n", idlePercent);
    std::printf("waiting_cpu_percent: %.3f (limit 2, ratio %.3f; against idle %.3f)\n", cpuPercent, cpuPercent / 2.0,
                idlePercent > 0 ? cpuPercent / idlePercent : 0.0);
    std::printf("ui_max_stall_ms: %.1f (limit 50, ratio %.3f)\n", stallMs, stallMs / 50.0);
    std::printf("reconnect_after_return_ms: %.0f (limit 2000, ratio %.3f)\n", reconnectMs / replugs,
                reconnectMs / replugs / 2000.0);
    std::printf("close_while_waiting_ms: %.1f (limit 50, ratio %.3f)\n", closeMs, closeMs / 50.0);
    return 0;
}
