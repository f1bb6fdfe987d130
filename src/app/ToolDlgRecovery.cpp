// The live port list, the lost-link notice and the reconnect to the same adapter.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>

#include "UiTexts.h"
#include "DataProcessDlg.h"
#include "Korvel_Quenta_ToolDlg.h"
#include "MessageBoxes.h"
#include "ObjectInfoDlg.h"
#include "PortWatcher.h"
#include "StringTable.h"

namespace {

enum StringId {
    kCaptionNote = 10001,
    kTextConnect = 10100,
    kTextDisconnect = 10101,
    kTextSensorLost = 10110,
    kTextDifferentSensor = 10111,
};

constexpr int kPortWatchIntervalMs = 1000;

}  // namespace

void CKorvel_Quenta_ToolDlg::StartPortWatch(int intervalMs) {
    m_portWatcher.reset();
    m_portWatcher = std::make_unique<CPortWatcher>(
        this, [this](const std::vector<SerialPortDescription>& ports) { OnPortsChanged(ports); },
        std::chrono::milliseconds(intervalMs));
    if (!m_retryTimer) {
        // Retries a found adapter that did not answer; runs only while waiting.
        m_retryTimer = new QTimer(this);
        connect(m_retryTimer, &QTimer::timeout, this, &CKorvel_Quenta_ToolDlg::TryReconnect);
    }
    m_retryTimer->setInterval(std::max(100, intervalMs));
}

void CKorvel_Quenta_ToolDlg::SetPortWatchInterval(int ms) { StartPortWatch(ms); }

void CKorvel_Quenta_ToolDlg::OnPortsChanged(const std::vector<SerialPortDescription>& ports) {
    FillPortList(ports);
    TryReconnect();
}

// Entries that stay keep their numbers (the registry never renumbers a device); the selected
// entry stays selected while it is listed.
void CKorvel_Quenta_ToolDlg::FillPortList(const std::vector<SerialPortDescription>& ports) {
    m_ports = ports;
    const int selected = m_portList->currentIndex() < 0 ? kNoPort : m_portList->currentData().toInt();
    int keep = -1;
    {
        const QSignalBlocker quiet(m_portList);
        m_portList->clear();
        for (const SerialPortDescription& port : ports) {
            if (port.number == selected)
                keep = m_portList->count();
            // The adapter's name is ours to translate ("Simulated sensor"); the path is not.
            SerialPortDescription shown = port;
            shown.description = TranslateUiText(port.description.c_str()).toStdString();
            m_portList->addItem(QString::fromStdString(shown.EntryText()), port.number);
        }
        m_portList->setCurrentIndex(keep >= 0 ? keep : (m_portList->count() > 0 ? 0 : -1));
    }
    // Entries carry the device path and adapter name: let the open list show them whole.
    int widest = m_portList->width();
    for (int i = 0; i < m_portList->count(); ++i)
        widest = std::max(widest, m_portList->fontMetrics().horizontalAdvance(m_portList->itemText(i)) + 24);
    m_portList->view()->setMinimumWidth(widest);
    // While a sensor is connected or awaited, its port stays the one the settings name.
    if (keep < 0 && !m_linkExpected)
        OnPortSelected();
    else
        m_portList->setToolTip(m_portList->currentText());
}

void CKorvel_Quenta_ToolDlg::BeginWaitingForSensor() {
    m_recovery.Begin(m_connectedAdapter, m_connectedSerialNumber);
    DbgOutputA(2, "Sensor lost on %s: waiting for it to return.\r\n", m_connectedAdapter.device.c_str());
    // Longer than the two lines of version and serial number: it wraps within the column.
    m_version->setWordWrap(true);
    m_version->setText(LoadStringById(kTextSensorLost));
    m_version->show();
    m_connect->setText(LoadStringById(kTextDisconnect));
    m_retryTimer->start();
    if (m_portWatcher)
        m_portWatcher->PollNow();
}

void CKorvel_Quenta_ToolDlg::CancelWaitingForSensor() {
    m_recovery.Cancel();
    // An attempt under way is waited out (its sequence is bounded by the handshake time-outs) so
    // that nothing else opens the handle meanwhile; a sensor it reached is let go again.
    if (m_attemptThread.joinable()) {
        m_attemptThread.join();
        ++m_attempt;
        if (m_link.IsConnected())
            m_link.Disconnect();
    }
    m_retryTimer->stop();
    m_linkExpected = false;
    DbgOutputA(2, "Waiting for the lost sensor cancelled.\r\n");
    m_connect->setText(LoadStringById(kTextConnect));
    m_version->hide();
}

void CKorvel_Quenta_ToolDlg::TryReconnect() {
    if (const auto port = m_recovery.PortToTry(m_ports, CLinkRecovery::Clock::now()))
        StartReconnectAttempt(*port);
}

// The connect sequence blocks for up to its handshake time-outs, so it runs off the interface
// thread on a copy of the parameter set; the window takes the result over when it ends.
void CKorvel_Quenta_ToolDlg::StartReconnectAttempt(const SerialPortDescription& port) {
    SensorSession* session = m_link.Session();
    if (!session)
        return;
    if (m_attemptThread.joinable())
        m_attemptThread.join();  // ended already: its result is what started this turn
    m_recovery.AttemptStarted();
    const uint64_t attempt = ++m_attempt;
    SerialSettings settings = m_link.Serial();
    settings.port = port.number;
    DbgOutputA(2, "Trying the sensor on %s again.\r\n", port.device.c_str());
    m_attemptThread = std::thread([this, session, settings, port, attempt, params = m_params]() mutable {
        const ConnectResult result = session->Connect(settings, params);
        QMetaObject::invokeMethod(
            this, [this, attempt, result, params, port] { OnReconnectAttemptEnded(attempt, result, params, port); },
            Qt::QueuedConnection);
    });
}

void CKorvel_Quenta_ToolDlg::OnReconnectAttemptEnded(uint64_t attempt, const ConnectResult& result,
                                                     const ParameterSet& params, const SerialPortDescription& port) {
    if (attempt != m_attempt || !m_recovery.Waiting())  // abandoned: the cancel dealt with it
        return;
    if (!result.Connected()) {
        m_recovery.AttemptFailed(CLinkRecovery::Clock::now());
        return;
    }
    const std::string expected = m_recovery.SensorSerialNumber();
    m_recovery.AttemptSucceeded();
    m_retryTimer->stop();
    m_params = params;
    m_link.Serial().port = port.number;
    m_connectedAdapter = AdapterIdentity::Of(port);
    m_connectedSerialNumber = result.identity.serialNumber;
    FillPortList(m_ports);
    if (const int index = m_portList->findData(port.number); index >= 0) {
        const QSignalBlocker quiet(m_portList);
        m_portList->setCurrentIndex(index);
    }
    CopySerialSettingsToFirmware();
    OnParameterSetRead();
    DbgOutputA(2, "Sensor back on %s (SN %s).\r\n", port.device.c_str(), result.identity.serialNumber.c_str());
    if (result.identity.serialNumber != expected) {
        // Another sensor's data must not continue the lost one's recording.
        m_realtimePage->TakeRunEndedByLostLink();
        m_capturePage->TakeCaptureEndedByLostLink();
        DbgOutputA(2, "A different sensor: SN %s in place of SN %s.\r\n", result.identity.serialNumber.c_str(),
                   expected.c_str());
        ShowToolMessageBox(this, {LoadStringById(kTextDifferentSensor)
                                      .arg(QString::fromStdString(result.identity.serialNumber),
                                           QString::fromStdString(expected)),
                                  LoadStringById(kCaptionNote), MessageIcon::Information, false});
        return;
    }
    ResumePagesAfterReconnect();
}

// Only a page still on screen resumes: one the user left meanwhile stays stopped.
void CKorvel_Quenta_ToolDlg::ResumePagesAfterReconnect() {
    if (m_realtimePage->TakeRunEndedByLostLink() && m_realtimePage->isVisible())
        m_realtimePage->StartAcquisition();
    if (m_capturePage->TakeCaptureEndedByLostLink() && m_capturePage->isVisible())
        m_capturePage->ResumeCapture();
}

void CKorvel_Quenta_ToolDlg::StopRecoveryThreads() {
    m_portWatcher.reset();
    m_recovery.Cancel();
    if (m_attemptThread.joinable())
        m_attemptThread.join();
}
