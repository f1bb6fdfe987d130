// The main window's connection controls and the link events.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>

#include "UiTexts.h"
#include "AppConfig.h"
#include "DataProcessDlg.h"
#include "DownloadDlg.h"
#include "Korvel_Quenta_ToolDlg.h"
#include "MessageBoxes.h"
#include "ObjectInfoDlg.h"
#include "ParamSettingDlg.h"
#include "RunLog.h"
#include "StringTable.h"

namespace {

// Keys for LoadStringById and ShowToolMessageBox; a number changed here makes the window show a
// different table entry.
enum StringId {
    kCaptionError = 10000,
    kCaptionNote = 10001,
    kTextConnect = 10100,
    kTextDisconnect = 10101,
    kTextNoDevice = 10102,
    kTextOpenFailed = 10104,
    kTextPortInUse = 10108,
    kTextDataTransferModeFailed = 10106,
    kTextFunctionModeFailed = 10107,
    kTextNewFirmware = 10440,
};

// The wait cursor for the length of a scope.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so each push here needs exactly one pop in the
    // destructor. A copy of the object would pop twice, hence the deleted copy operations.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

void CKorvel_Quenta_ToolDlg::LoadSerialSettingsFromConfig() {
    const XMLNode root = GetAppConfigRoot();
    LoadSerialSettings([&](const char* name) { return root.GetAttributeValue(name); }, m_link.Serial(), m_params);
}

void CKorvel_Quenta_ToolDlg::WriteSerialSettingsToConfig() {
    XMLNode root = GetAppConfigRoot();
    WriteSerialSettings([&](const char* name, int64_t value) { root.SetAttributeInt64(name, value); },
                        m_link.Serial());
}

void CKorvel_Quenta_ToolDlg::OnRefresh() {
    {
        // Emptying the list drops the current entry, so FillPortList finds nothing to keep and
        // selects the first port. The blocker keeps slots from seeing the list while it is empty.
        const QSignalBlocker quiet(m_portList);
        m_portList->clear();
    }
    FillPortList(EnumerateSerialPorts());
    if (m_portList->count() > 0) {
        const QSignalBlocker quiet(m_portList);
        m_portList->setCurrentIndex(0);
    }
    OnPortSelected();
}

void CKorvel_Quenta_ToolDlg::OnPortSelected() {
    const int index = m_portList->currentIndex();
    // The entry's data is the port number stored by FillPortList, so the shown text can be
    // translated without affecting the choice. With an empty list the index is -1 and the port
    // becomes kNoPort.
    m_link.Serial().port = index < 0 ? kNoPort : m_portList->itemData(index).toInt();
    m_portList->setToolTip(m_portList->currentText());
    CopySerialSettingsToFirmware();
}

void CKorvel_Quenta_ToolDlg::OnBaudEdited(const QString& text) {
    m_link.Serial().baud = BaudFromText(text.toStdString());
    CopySerialSettingsToFirmware();
}

// The firmware window is handed its own set of serial settings, so this has to follow each change
// of port or baud rate in m_link.Serial(); otherwise that window would go on with the former
// values.
void CKorvel_Quenta_ToolDlg::CopySerialSettingsToFirmware() {
    const SerialSettings& s = m_link.Serial();
    m_downloadDlg->SetSerialSettings(s.port, int(s.baud), s.byteSize, s.parity, s.stopBits);
}

void CKorvel_Quenta_ToolDlg::OnConnectClicked() {
    // During the wait for a lost sensor the button reads as Disconnect, so a click gives up the
    // wait and must not reach ConnectOrDisconnect.
    if (m_recovery.Waiting()) {
        CancelWaitingForSensor();
        WriteSerialSettingsToConfig();
        return;
    }
    ConnectOutcome outcome;
    {
        const WaitCursor wait;
        outcome = m_link.ConnectOrDisconnect(*this);
        // m_linkExpected is settled before the outcome is reported, because a message box may run
        // the event loop and deliver the queued HandleDeviceDisconnected. With the flag still
        // true, a wanted disconnect would be taken for a lost link.
        if (outcome.kind == ConnectOutcome::Kind::Connected)
            RememberConnectedAdapter();
        else if (outcome.kind == ConnectOutcome::Kind::Disconnected)
            m_linkExpected = false;
        ReportConnectOutcome(outcome);
    }
    WriteSerialSettingsToConfig();
}

// Keeps what BeginWaitingForSensor later hands to m_recovery for finding the same adapter again.
void CKorvel_Quenta_ToolDlg::RememberConnectedAdapter() {
    m_linkExpected = true;
    const int number = m_link.Serial().port;
    const auto listed = std::find_if(m_ports.begin(), m_ports.end(), [&](const auto& p) { return p.number == number; });
    if (listed != m_ports.end()) {
        m_connectedAdapter = AdapterIdentity::Of(*listed);
    } else {
        // The port is not in the latest listing, so the device path is the only part of the
        // identity that can be filled in; the reset clears what an earlier adapter left.
        m_connectedAdapter = {};
        m_connectedAdapter.device = GetSerialPortDeviceByNumber(number);
    }
}

// Also called after a reconnect, once m_params has been replaced, so that the pages take up the
// values just read.
void CKorvel_Quenta_ToolDlg::OnParameterSetRead() {
    m_paramPage->Refresh();
    m_realtimePage->OnParametersChanged();
    m_capturePage->ApplySliceLength();
}

void CKorvel_Quenta_ToolDlg::OnDisconnecting() { StopPageWorkers(); }

// For a wanted stop. A lost link goes through StopForLostLink instead, so that
// ResumePagesAfterReconnect can tell which page to start again.
void CKorvel_Quenta_ToolDlg::StopPageWorkers() {
    if (m_realtimePage)
        m_realtimePage->StopAcquisition();
    if (m_capturePage)
        m_capturePage->Stop();
}

void CKorvel_Quenta_ToolDlg::ReportConnectOutcome(const ConnectOutcome& outcome) {
    LogConnectOutcome(outcome, m_link.Serial(), m_link.Device());
    // Every kind but Connected returns inside the switch; the checks below it are for an open
    // link.
    switch (outcome.kind) {
    case ConnectOutcome::Kind::Disconnected:
        if (outcome.functionModeFailed)
            ShowToolMessageBox(this, kTextFunctionModeFailed, kCaptionError, MessageIcon::Error);
        return;
    case ConnectOutcome::Kind::NoPort:
        ShowToolMessageBox(this, kTextNoDevice, kCaptionError, MessageIcon::Error, true);
        return;
    case ConnectOutcome::Kind::OpenFailed:
        ShowToolMessageBox(this, kTextOpenFailed, kCaptionError, MessageIcon::Error, true);
        return;
    case ConnectOutcome::Kind::PortInUse:
        ShowToolMessageBox(this, kTextPortInUse, kCaptionError, MessageIcon::Error, true);
        return;
    case ConnectOutcome::Kind::Connected: break;
    }
    // A failed switch to data transfer does not undo the connection: the user is told and the
    // firmware check still follows.
    if (outcome.dataTransferModeFailed)
        ShowToolMessageBox(this, kTextDataTransferModeFailed, kCaptionError, MessageIcon::Error);
    std::string newer;
    if (m_downloadDlg->CheckLocalFirmware(outcome.version, newer)) {
        QString text = LoadStringById(kTextNewFirmware);
        // The table text carries a printf-style placeholder, which QString::arg would not fill.
        text.replace("%s", QString::fromStdString(newer));
        ShowToolMessageBox(this, {text, LoadStringById(kCaptionNote), MessageIcon::Information, false});
    }
}

// The library calls these on its own thread: the work is queued to the interface thread and
// never waited for, so a library thread that holds its own lock cannot deadlock with us.
void CKorvel_Quenta_ToolDlg::OnRadarDeviceConnected(KORVEL_RADAR_DEVICE /*device*/) {
    QMetaObject::invokeMethod(this, &CKorvel_Quenta_ToolDlg::HandleDeviceConnected, Qt::QueuedConnection);
}

void CKorvel_Quenta_ToolDlg::OnRadarDeviceDisconnected(KORVEL_RADAR_DEVICE /*device*/) {
    // By the time the queued call runs the link may have changed again, so the handler asks m_link
    // for the present state and does not rely on the event.
    QMetaObject::invokeMethod(this, &CKorvel_Quenta_ToolDlg::HandleDeviceDisconnected, Qt::QueuedConnection);
}

void CKorvel_Quenta_ToolDlg::HandleDeviceConnected() {
    const SensorIdentity identity = ReadSensorIdentity(m_link.Device());
    // Kept for the recovery, which compares it with the serial number of the sensor that answers
    // later.
    m_connectedSerialNumber = identity.serialNumber;
    // Passing both strings in one arg call fills both places at once, so a percent sign and digit
    // inside the version text is not taken for a placeholder.
    m_version->setText(TranslateUiText("Ver: %1\r\nSN: %2")
                           .arg(QString::fromStdString(identity.version), QString::fromStdString(identity.serialNumber)));
    m_connect->setText(LoadStringById(kTextDisconnect));
    m_version->show();
}

void CKorvel_Quenta_ToolDlg::HandleDeviceDisconnected() {
    // Not after a Disconnect click, and not when a reconnect already got the link back.
    const bool lost = m_linkExpected && !m_link.IsConnected();
    // m_linkExpected stays true through the wait, which keeps FillPortList from moving the
    // settings to another port. A second notice during the wait stops the pages again but does not
    // begin a new wait.
    if (lost) {
        m_realtimePage->StopForLostLink();
        m_capturePage->StopForLostLink();
        if (!m_recovery.Waiting())
            BeginWaitingForSensor();
        return;
    }
    // A late notice from an earlier link: the present one is up, so its pages and labels are left
    // alone.
    if (m_link.IsConnected())
        return;
    StopPageWorkers();
    m_connect->setText(LoadStringById(kTextConnect));
    m_version->hide();
}
