// Two figures of the realtime page, each against a simulated sensor on a pseudo-terminal:
//   added_latency_p99_ms    from the sensor's write of a report's last byte to the page
//                           handling that report's message (goal <= 2 ms over >= 500 reports,
//                           after two seconds of warm-up reported on their own);
//   page_overhead_p99_ms    of the same reports, from the link's delivery (the worker decoding
//                           the report) to the page's handling of it: the page's own cost
//                           without the machine's scheduling of the link (goal <= 0.5 ms);
//   page_cpu_p99_ms         the same span on the interface thread's own processor clock: all
//                           the work that thread did between the delivery and the handling (the
//                           handler, and any paint or timer it had to finish first), without the
//                           time it slept or waited for a processor. A kernel that does not
//                           account interrupts apart charges them to the thread they interrupt,
//                           so this is an upper bound on the page's work in the span;
//   lost_reports_at_200fps  reports sent minus reports decoded over 30 s at 200 per second
//                           (goal 0), with ui_max_stall_ms, the longest gap between two handled
//                           ticks of a 10 ms timer on the interface thread (goal <= 50).
// Options: --reports N (latency reports, default 600), --rate R (their rate per second, default
// 7, the sensor's own), --seconds S (throughput run, default 30).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "AppConfig.h"
#include "BytewiseFrameScan.h"
#include "Korvel_Common.h"
#include "ObjectInfoDlg.h"
#include "PumpUntil.h"
#include "SensorModes.h"
#include "SensorOpen.h"
#include "SimulatedSensor.h"

namespace {

using Clock = std::chrono::steady_clock;

// Waits look at their condition every millisecond, so a wait ends close to what it waits for.
constexpr int kCheckEveryMs = 1;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Processor time a thread has used, in nanoseconds; exact even while the thread runs.
long long CpuNs(clockid_t clock) {
    timespec t{};
    return clock_gettime(clock, &t) == 0 ? (long long)t.tv_sec * 1000000000LL + t.tv_nsec : -1;
}

void PumpFor(int ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    PumpUntil([&] { return elapsed.elapsed() >= ms; }, ms + 1000, kCheckEveryMs);
}

// A sensor, a handle opened on it, and a shown realtime page.
struct Rig {
    explicit Rig(double reportRate) {
        quenta_sim::SimConfig config;
        config.reportRate = reportRate;
        sensor = std::make_unique<quenta_sim::SimulatedSensor>(config);
        if (!sensor->start()) {
            std::fprintf(stderr, "sensor: %s\n", sensor->lastError().c_str());
            return;
        }
        port = RegisterSerialPortPath(sensor->devicePath(), "simulated sensor");
        device = Korvel_Interface_RadarDevice_Serial_Create();
        ok = bool(OpenSensorPort(device, SerialSettings{port}, OpenHandshake::LeaveCommandMode, kImmediateOpen));
        page = std::make_unique<CObjectInfoDlg>();
        page->SetDevice(device);
        page->SetParameterSet(&params);
        page->resize(900, 600);
    }
    ~Rig() {
        page.reset();
        if (device)
            Korvel_Interface_RadarDevice_Serial_Destroy(device);
        if (sensor) {
            UnregisterSerialPortPath(sensor->devicePath());
            sensor->stop();
        }
    }
    // Shows the page and waits until the stream runs.
    bool Start() {
        page->show();
        return PumpUntil([&] { return sensor->mode() == quenta_sim::kModeEngineering; }, 5000, kCheckEveryMs);
    }

    std::unique_ptr<quenta_sim::SimulatedSensor> sensor;
    int port = 0;
    KORVEL_RADAR_DEVICE device = nullptr;
    bool ok = false;
    ParameterSet params;
    std::unique_ptr<CObjectInfoDlg> page;
};

quenta_sim::Report NumberedReport(uint16_t number) {
    quenta_sim::Report report;
    report.state = 0x01;
    report.rangeCm = number;
    for (int gate = 0; gate < 16; ++gate) {
        report.motion[gate] = 500 * (gate + 1);
        report.motionless[gate] = 50 * (gate + 1);
    }
    return report;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// Sends reports numbered 1..count at rate per second from the sensor's thread, recording when the
// last byte of each had been written to the terminal.
class NumberedWriter {
public:
    NumberedWriter(quenta_sim::SimulatedSensor& sensor, int count, int rate) : m_sentAt(size_t(count)) {
        m_thread = std::thread([this, &sensor, count, rate] {
            for (int k = 0; k < count; ++k) {
                const quenta_sim::Bytes frame = quenta_sim::encodeReportFrame(NumberedReport(uint16_t(k + 1)));
                sensor.post([this, k, frame](quenta_sim::SimContext& ctx) {
                    ctx.sendBytes(frame);  // written to the terminal before this returns
                    m_sentAt[size_t(k)] = Clock::now();
                    m_sent.store(k + 1, std::memory_order_release);
                });
                std::this_thread::sleep_for(std::chrono::microseconds(1000000 / rate));
            }
        });
    }
    ~NumberedWriter() { Join(); }
    void Join() {
        if (m_thread.joinable())
            m_thread.join();
    }
    int Sent() const { return m_sent.load(std::memory_order_acquire); }
    Clock::time_point SentAt(int k) const { return m_sentAt[size_t(k)]; }

private:
    std::vector<Clock::time_point> m_sentAt;
    std::atomic<int> m_sent{0};
    std::thread m_thread;
};

void PrintLatencies(const char* prefix, const std::vector<double>& latencies) {
    std::printf("%s_p50_ms: %.3f\n", prefix, Percentile(latencies, 0.50));
    std::printf("%s_p99_ms: %.3f\n", prefix, Percentile(latencies, 0.99));
    std::printf("%s_max_ms: %.3f\n", prefix, Percentile(latencies, 1.0));
}

// The link alone, for comparison: a thread that fetches and scans as the worker does, without
// the page, its charts or the interface thread.
void MeasureLinkLatency(int reports, int rate) {
    Rig rig(0.01);
    if (!rig.ok)
        return;
    rig.page.reset();
    StartEngineeringStream(rig.device);
    std::vector<Clock::time_point> decodedAt;
    decodedAt.reserve(size_t(reports));
    CFrameScanner scanner;
    // The stream begins with the sensor's own first report of engineering mode: only numbered
    // reports are paired with the times they were sent.
    const quenta_sim::Report numbered = NumberedReport(0);
    CRadarReportFunction onReport([&](const RadarReport& report) {
        if (report.motionEnergy[0] == numbered.motion[0] && report.motionlessEnergy[0] == numbered.motionless[0])
            decodedAt.push_back(Clock::now());
        return true;
    });
    NumberedWriter writer(*rig.sensor, reports, rate);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(reports * 1000 / rate + 10000);
    while (int(decodedAt.size()) < reports && Clock::now() < deadline) {
        DataBlock block;
        if (!Korvel_Interface_RadarDevice_FetchDataBuffer(rig.device, &block, 200))
            continue;
        scanner.Feed(block.pBuffer, block.nLength, onReport);
        Korvel_Interface_RadarDevice_CommitDataBuffer(rig.device, &block);
    }
    writer.Join();
    Korvel_Interface_RadarDevice_Stop(rig.device);
    std::vector<double> latencies;
    for (size_t k = 0; k < decodedAt.size() && int(k) < writer.Sent(); ++k)
        latencies.push_back(Ms(decodedAt[k] - writer.SentAt(int(k))));
    PrintLatencies("link_only_latency", latencies);
}

// The link's delivery of each numbered report, noted by the worker as it decodes the report,
// with the interface thread's processor time at that moment.
struct Deliveries {
    Deliveries(int count, clockid_t uiClock) : at(size_t(count)), uiCpuNs(size_t(count), -1), uiClock(uiClock) {}
    static void Note(void* context, const RadarReport& report) {
        auto* self = static_cast<Deliveries*>(context);
        const size_t k = size_t(report.rangeCm) - 1;  // reports are numbered from 1 in their range
        if (report.rangeCm <= 0 || k >= self->at.size())
            return;
        self->uiCpuNs[k] = CpuNs(self->uiClock);
        self->at[k] = Clock::now();
    }
    // Written by the worker before it posts the report's message.
    std::vector<Clock::time_point> at;
    std::vector<long long> uiCpuNs;
    clockid_t uiClock;
};

bool MeasureLatency(int reports, int rate) {
    Rig rig(0.01);  // the scenario stays quiet; the numbered reports are the only ones
    const int warmup = std::max(1, rate * 2);
    const int total = warmup + reports;
    clockid_t uiClock{};
    if (pthread_getcpuclockid(pthread_self(), &uiClock) != 0)
        return false;
    Deliveries delivered(total, uiClock);
    if (rig.page)
        rig.page->Acquisition().SetReportObserver(&Deliveries::Note, &delivered);
    if (!rig.ok || !rig.Start())
        return false;
    PumpFor(200);  // command mode left and streaming on

    // The first reports after showing the page meet its first paints (fonts, glyph caches, the
    // storage balloon); they are reported apart from the steady state.
    std::vector<Clock::time_point> handledAt(static_cast<size_t>(total));
    std::vector<long long> handledCpuNs(static_cast<size_t>(total), -1);

    int handled = 0;
    QObject::connect(rig.page.get(), &CObjectInfoDlg::reportHandled, [&] {
        if (handled < total) {
            handledCpuNs[size_t(handled)] = CpuNs(CLOCK_THREAD_CPUTIME_ID);
            handledAt[size_t(handled++)] = Clock::now();
        }
    });
    NumberedWriter writer(*rig.sensor, total, rate);
    const bool all = PumpUntil([&] { return handled >= total; }, total * 1000 / rate + 10000, kCheckEveryMs);
    writer.Join();
    rig.page->hide();

    // Messages are handled in the order of the reports, one each.
    std::vector<double> warm, steady, overhead, cpu;
    for (int k = 0; k < handled && k < writer.Sent(); ++k) {
        const size_t i = size_t(k);
        (k < warmup ? warm : steady).push_back(Ms(handledAt[i] - writer.SentAt(k)));
        if (k < warmup)
            continue;
        overhead.push_back(Ms(handledAt[i] - delivered.at[i]));
        if (delivered.uiCpuNs[i] >= 0 && handledCpuNs[i] >= delivered.uiCpuNs[i])
            cpu.push_back(double(handledCpuNs[i] - delivered.uiCpuNs[i]) / 1e6);
    }
    std::printf("latency_warmup_reports: %d\n", int(warm.size()));
    std::printf("latency_warmup_max_ms: %.3f\n", Percentile(warm, 1.0));
    std::printf("latency_reports: %d\n", int(steady.size()));
    std::printf("latency_report_rate_per_s: %d\n", rate);
    PrintLatencies("added_latency", steady);
    PrintLatencies("page_overhead", overhead);
    PrintLatencies("page_cpu", cpu);
    return all;
}

bool MeasureThroughput(int seconds) {
    Rig rig(200.0);
    if (!rig.ok)
        return false;
    rig.sensor->setReport(NumberedReport(321));
    rig.sensor->markCapture();
    const uint64_t decodedBefore = rig.page->Acquisition().DecodedReports();
    if (!rig.Start())
        return false;

    Clock::time_point lastTick = Clock::now();
    double maxStall = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        maxStall = std::max(maxStall, Ms(now - lastTick));
        lastTick = now;
    });
    lastTick = Clock::now();
    ticker.start(10);
    PumpFor(seconds * 1000);
    ticker.stop();

    // The sensor stops its engineering output first, so every frame it sent can still arrive.
    rig.sensor->post([](quenta_sim::SimContext& ctx) { ctx.setMode(quenta_sim::kModeDataTransfer); });
    PumpFor(500);
    const uint64_t decoded = rig.page->Acquisition().DecodedReports() - decodedBefore;
    rig.page->hide();  // closes the save file

    // Frames the sensor sent before the library's stream was switched on never reach a consumer;
    // the save file holds exactly what was fetched, so count from where it starts.
    const quenta_sim::Bytes bytes = rig.sensor->captured();
    QFile file(QString::fromStdString(rig.page->Acquisition().SaveFilePath()));
    const QByteArray saved = file.open(QIODevice::ReadOnly) ? file.read(64 * 1024) : QByteArray();
    auto start = std::search(bytes.begin(), bytes.end(), saved.begin(), saved.end(),
                             [](uint8_t a, char b) { return a == uint8_t(b); });
    if (saved.isEmpty() || start == bytes.end())
        start = bytes.begin();
    FrameScanStats before, after;
    const size_t offset = size_t(start - bytes.begin());
    BytewiseFrameScan(bytes.data(), offset, before, [](const uint8_t*) {});
    BytewiseFrameScan(bytes.data() + offset, bytes.size() - offset, after, [](const uint8_t*) {});
    std::printf("reports_sent_before_stream_start: %llu\n", static_cast<unsigned long long>(before.reports));
    std::printf("reports_sent_at_200fps: %llu\n", static_cast<unsigned long long>(after.reports));
    std::printf("reports_decoded_at_200fps: %llu\n", static_cast<unsigned long long>(decoded));
    std::printf("lost_reports_at_200fps: %lld\n", static_cast<long long>(after.reports) - static_cast<long long>(decoded));
    std::printf("ui_max_stall_ms: %.1f\n", maxStall);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int reports = 600, rate = 7, seconds = 30;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--reports"))
            reports = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--rate"))
            rate = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::max(1, std::atoi(argv[++i]));
    }
    QApplication app(argc, argv);
    QTemporaryDir home;
    SetProgramPathOverride(home.path().toStdString());
    LoadAppConfig();

    MeasureLinkLatency(reports, rate);
    const bool latencyOk = MeasureLatency(reports, rate);
    const bool throughputOk = MeasureThroughput(seconds);
    return latencyOk && throughputOk ? 0 : 1;
}
