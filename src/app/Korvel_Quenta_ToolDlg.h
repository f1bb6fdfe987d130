#pragma once
// The main window: connection controls in the left column, four page buttons, the page area
// with exactly one page visible, the debug log and the agreement dialog.
#include <QDialog>
#include <QSize>
#include <array>
#include <memory>
#include <thread>
#include <vector>

#include "DebugLogFile.h"
#include "LinkRecovery.h"
#include "Korvel_DataProcess.h"
#include "Korvel_DlgResource.h"
#include "ParameterSet.h"
#include "RadarConnection.h"
#include "WndResizeTool.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class CPortWatcher;
class CParamSettingDlg;
class CObjectInfoDlg;
class CDataProcessDlg;
class CDownloadDlg;
class CAboutDlg;

class CKorvel_Quenta_ToolDlg : public QDialog, public IRadarDeviceListener, private IConnectionPages {
    Q_OBJECT
public:
    // Control ids of the window (the page buttons' ids double as page numbers).
    enum ControlId {
        IDC_REFRESH = 1100,
        IDC_PORT_LIST = 1101,
        IDC_BAUD_EDIT = 1102,
        IDC_CONNECT = 1103,
        IDC_VERSION = 1104,
        IDC_PAGE_PARAM = 1187,
        IDC_PAGE_REALTIME = 1188,
        IDC_PAGE_CAPTURE = 1189,
        IDC_PAGE_FIRMWARE = 1190,
        IDC_PAGE_AREA = 1200,
    };

    explicit CKorvel_Quenta_ToolDlg(QWidget* parent = nullptr);
    ~CKorvel_Quenta_ToolDlg() override;

    // Link events, called on the device library's thread; handled on the interface thread.
    void OnRadarDeviceConnected(KORVEL_RADAR_DEVICE device) override;
    void OnRadarDeviceDisconnected(KORVEL_RADAR_DEVICE device) override;

    KORVEL_RADAR_DEVICE Device() const { return m_link.Device(); }
    const SerialSettings& Serial() const { return m_link.Serial(); }
    ParameterSet& Parameters() { return m_params; }
    double ScaleFactor() const { return m_scale; }
    const std::string& LogFilePath() const { return m_log.Path(); }
    CParamSettingDlg* ParamPage() const { return m_paramPage; }
    CObjectInfoDlg* RealtimePage() const { return m_realtimePage; }
    CDataProcessDlg* CapturePage() const { return m_capturePage; }
    CDownloadDlg* FirmwareWindow() const { return m_downloadDlg; }
    QWidget* Control(int id) const;

    void OnRefresh();
    void OnConnectClicked();
    // Waiting for a lost sensor to come back (the version text says so).
    bool WaitingForSensor() const { return m_recovery.Waiting(); }
    // How often the port list is looked at (tests shorten it); restarts the watcher.
    void SetPortWatchInterval(int ms);
    void OnPageChosen(int id);
    void ShowAbout();
    // The About window once it has been opened, else null.
    CAboutDlg* AboutWindow() const { return m_about; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void CreateControls();
    void CreatePages();
    // The three pages and the firmware window.
    std::array<QWidget*, 4> Pages() const;
    void RecordLayout();
    void FitIntoScreen();
    void LoadSerialSettingsFromConfig();
    void WriteSerialSettingsToConfig();
    void OnPortSelected();
    void OnBaudEdited(const QString& text);
    void CopySerialSettingsToFirmware();
    void ReportConnectOutcome(const ConnectOutcome& outcome);
    void HandleDeviceConnected();
    void HandleDeviceDisconnected();
    void OnParameterSetRead() override;
    void OnDisconnecting() override;
    void StopPageWorkers();
    // The live port list and the reconnect after a lost link (ToolDlgRecovery.cpp).
    void StartPortWatch(int intervalMs);
    void OnPortsChanged(const std::vector<SerialPortDescription>& ports);
    void FillPortList(const std::vector<SerialPortDescription>& ports);
    void BeginWaitingForSensor();
    void CancelWaitingForSensor();
    void TryReconnect();
    void StartReconnectAttempt(const SerialPortDescription& port);
    void OnReconnectAttemptEnded(uint64_t attempt, const ConnectResult& result, const ParameterSet& params,
                                 const SerialPortDescription& port);
    void ResumePagesAfterReconnect();
    void StopRecoveryThreads();
    void RememberConnectedAdapter();

    ParameterSet m_params;
    CRadarConnection m_link{m_params};
    CWndResizeTool m_resizeTool;
    CDebugLogFile m_log;
    KORVEL_EULA_DLG m_eula = nullptr;
    double m_scale = 1.0;
    QSize m_referenceSize;

    QPushButton* m_refresh = nullptr;
    QComboBox* m_portList = nullptr;
    QLineEdit* m_baudEdit = nullptr;
    QPushButton* m_connect = nullptr;
    QPushButton* m_aboutButton = nullptr;
    CAboutDlg* m_about = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_pageArea = nullptr;
    QButtonGroup* m_pageButtons = nullptr;

    // A Connect that succeeded and no Disconnect since: a vanished link is then a lost one.
    bool m_linkExpected = false;
    AdapterIdentity m_connectedAdapter;
    std::string m_connectedSerialNumber;
    std::vector<SerialPortDescription> m_ports;  // the latest list
    CLinkRecovery m_recovery;
    QTimer* m_retryTimer = nullptr;
    std::unique_ptr<CPortWatcher> m_portWatcher;
    std::thread m_attemptThread;
    uint64_t m_attempt = 0;  // numbers the attempts; a result of an abandoned one is ignored

    CParamSettingDlg* m_paramPage = nullptr;
    CObjectInfoDlg* m_realtimePage = nullptr;
    CDataProcessDlg* m_capturePage = nullptr;
    CDownloadDlg* m_downloadDlg = nullptr;
};
