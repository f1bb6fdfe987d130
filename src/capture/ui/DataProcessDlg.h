#pragma once
#include <utility>
// Capture and analysis page: sliced capture files, loading, the noise scan over a time window.
// It owns the worker "ReadData", the 33 arrays of the scan, three charts, a self-closing message
// box and a waiting dialog. The modal parts (error box, storage notice, folder and file choice)
// are protected virtuals, so tests observe them and answer them without blocking.
#include <QEvent>
#include <QMessageBox>
#include <QWidget>

#include <atomic>
#include <memory>
#include <string>

#include "DataProcessSettings.h"
#include "Korvel_DataProcess.h"
#include "Korvel_DlgResource.h"
#include "NoiseScan.h"
#include "NoiseScanRun.h"
#include "ParameterSet.h"
#include "ChartTypes.h"
#include "TimeWindow.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class CCaptureCharts;
class CHeatMapWnd;
class CSummarySpans;
class CDigitalEdit;
class CSleepInhibitor;
class CWaveWnd;

class CDataProcessDlg : public QWidget, private INoiseScanRunSink {
    Q_OBJECT
public:
    enum ControlId {
        IDC_SCAN_TIME = 4003,
        IDC_SAVE_PATH = 4004,
        IDC_BROWSE = 4005,
        IDC_RANGE_LIST = 4010,
        IDC_CAPTURE = 4011,
        IDC_LOAD = 4012,
        IDC_EXPORT_CSV = 4013,
        IDC_HEAT_MAP_KIND = 4014,
        IDC_MOTION_CHART = 4020,
        IDC_MOTIONLESS_CHART = 4021,
        IDC_RANGE_CHART = 4022,
        IDC_HEAT_MAP = 4023,
    };
    // Posted by the worker when it ends; carries the run it belongs to.
    static constexpr QEvent::Type kWorkerEndedEvent = QEvent::Type(QEvent::User + 0x102);

    explicit CDataProcessDlg(QWidget* parent = nullptr);
    ~CDataProcessDlg() override;

    void SetDevice(KORVEL_RADAR_DEVICE device) { m_device = device; }
    void SetParameterSet(ParameterSet* params);
    // New scale factor: the charts are configured again and the slice length re-applied.
    void SetScaleFactor(double scale);
    // Re-applies the slice length (after connecting, on being shown): window back to the whole
    // slice, arrays reallocated when the length changed, charts fed.
    void ApplySliceLength();
    // Stops a running capture or load; returns once the worker has ended. Safe when none runs.
    void Stop();
    // The link went away: stops, remembering whether a capture was under way.
    void StopForLostLink();
    // True once after a capture ended by a lost link (a later start forgets it).
    bool TakeCaptureEndedByLostLink() { return std::exchange(m_captureEndedByLostLink, false); }
    // Starts capturing again after the link came back, into a new slice file.
    bool ResumeCapture();

    // Observation, for tests and assistive technology.
    bool IsRunning() const { return m_running; }
    bool IsLoading() const { return m_running && m_loadMode; }
    QWidget* Control(int id) const;
    CWaveWnd* Chart(int id) const;
    CCaptureCharts& Charts() const { return *m_charts; }
    CHeatMapWnd* HeatMap() const { return m_heatMap; }
    const CNoiseScan& Scan() const { return m_scan; }
    const CNoiseScanRun& Run() const { return *m_run; }
    const DataProcessSettings& Settings() const { return m_settings; }
    TimeWindow Window() const { return m_window; }
    int RangeIndex() const { return m_rangeIndex; }
    CSleepInhibitor& SleepInhibitor() const { return *m_inhibitor; }
    const std::string& LoadPath() const { return m_loadPath; }

signals:
    // After the worker's end has been handled (charts fed, waiting dialog hidden).
    void runEnded();

protected:
    // Error and notice boxes; the defaults show them without blocking the caller.
    virtual void ShowMessageBox(const QString& text, const QString& caption, QMessageBox::Icon icon);
    virtual void ShowStorageNotice(const QString& text, const QString& caption);
    // The chosen folder, or empty when cancelled.
    virtual QString ChooseCaptureFolder(const QString& current);
    // The chosen capture file, or empty when cancelled.
    virtual QString ChooseCaptureFile(const QString& initialPath);
    // Where "Export CSV..." writes, or empty when cancelled.
    virtual QString ChooseCsvFile(const QString& suggestedPath);
    virtual void ShowWaitingDialog(const QString& text);
    virtual void HideWaitingDialog();

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void LoadSettings();
    void StoreSettings() const;
    void FillRangeList();
    const ParameterSet& Params() const;
    bool IsConnected() const;
    bool m_captureEndedByLostLink = false;
    bool Start();
    void SetRunningControls(bool running);
    void OnCaptureClicked();
    void OnLoadClicked();
    void OnBrowseClicked();
    // The loaded window as CSV, of the chosen gate or (allGates) of every gate.
    void ExportCsv(bool allGates);
    void OnScanTimeChanged();
    void OnRangeChanged(int index);
    void OnWorkerEnded();
    void ShowWindow(const TimeWindow& window);
    void ResetWindow();
    // Time-axis navigation, ahead of the charts' (and the heat map's) own handling of the same
    // input; plot is the target's plot rectangle.
    bool HandleChartMouse(QWidget* target, const WaveRect& plot, bool mirrorX, QEvent* event);
    // The heat map's view of the current window, scale and colour choice.
    void ShowHeatMap();

    // INoiseScanRunSink, worker thread
    void OnNoiseScanFrame() override;
    void OnNoiseScanEnded() override;

    KORVEL_RADAR_DEVICE m_device = nullptr;
    ParameterSet* m_params = nullptr;
    ParameterSet m_defaultParams;  // until the main window hands over its set
    double m_scale = 1.0;
    DataProcessSettings m_settings;
    std::string m_programFolder;

    uint32_t m_scanTime = 20;
    std::string m_loadPath;
    bool m_loadMode = false;
    bool m_running = false;
    std::atomic<uint64_t> m_runGeneration{0};
    int m_rangeIndex = 0;
    double m_listResolution = 0;  // of the entries in the range list
    TimeWindow m_window;

    CNoiseScan m_scan;
    std::unique_ptr<CNoiseScanRun> m_run;
    std::unique_ptr<CCaptureCharts> m_charts;

    CDigitalEdit* m_scanTimeEdit = nullptr;
    QComboBox* m_rangeList = nullptr;
    QLineEdit* m_savePathEdit = nullptr;
    QPushButton* m_browseButton = nullptr;
    QPushButton* m_captureButton = nullptr;
    QPushButton* m_loadButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    CWaveWnd* m_chartWnds[3] = {};
    CSleepInhibitor* m_inhibitor = nullptr;
    KORVEL_AUTODISAPPEAR_MB m_messageBox = nullptr;
    KORVEL_WAITING_DLG m_waitingDlg = nullptr;

    CHeatMapWnd* m_heatMap = nullptr;
    std::unique_ptr<CSummarySpans> m_heatMapSpans;  // the charts' summaries, read by the heat map
    QComboBox* m_heatMapKind = nullptr;

    QWidget* m_dragChart = nullptr;
    QPoint m_dragPress;
    int m_dragStart = 0;
};
