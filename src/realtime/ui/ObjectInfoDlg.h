#pragma once
#include <utility>
// Realtime page: target state and range, per-gate energies against thresholds, range history.
// It owns the acquisition worker, its three charts, a balloon tip and the hidden saturation
// detection dialog, and opens the threshold generation dialog.
#include <QEvent>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

#include "CColorStatic.h"
#include "Korvel_DataProcess.h"
#include "ObjectInfoSettings.h"
#include "ParameterSet.h"
#include "RealtimeAcquisition.h"
#include "RealtimeReportState.h"

class QPushButton;
class CASkinButton;
class CBalloonWnd;
class CRealtimeCharts;
class CSleepInhibitor;
class CWaveWnd;
struct GdipBitmap;

class CObjectInfoDlg : public QWidget, private IRealtimeReportSink, private IColorStaticDrawListener {
    Q_OBJECT
public:
    enum ControlId {
        IDC_STATE_PICTURE = 3001,
        IDC_TARGET_TEXT = 3002,
        IDC_WARNING_BUTTON = 3003,
        IDC_START = 3004,
        IDC_GENERATE = 3005,
        IDC_MOTION_CHART = 3010,
        IDC_MOTIONLESS_CHART = 3011,
        IDC_RANGE_CHART = 3012,
    };
    // Posted by the worker after every decoded report (no parameters).
    static constexpr QEvent::Type kReportArrivedEvent = QEvent::Type(QEvent::User + 0x100);
    // Posted by the worker when it ended because the link went away.
    static constexpr QEvent::Type kLinkLostEvent = QEvent::Type(QEvent::User + 0x101);
    // Posted by the worker when it ended because writing its save file failed.
    static constexpr QEvent::Type kSaveFailedEvent = QEvent::Type(QEvent::User + 0x103);

    // The dialogs the page opens; by default those of the threshold generation library. Tests
    // replace them; an empty hook opens nothing.
    struct DialogHooks {
        // Creates the saturation detection dialog, hidden, with parent as owner.
        std::function<QWidget*(QWidget* parent, KORVEL_RADAR_DEVICE device)> createSaturationDialog;
        // Runs the threshold generation dialog modally; 1 when it ended with success.
        std::function<int(QWidget* parent, KORVEL_RADAR_DEVICE device, double rangeResolution,
                          double motionCoefficient, double motionlessCoefficient)>
            runThresholdGeneration;
    };
    static void SetDialogHooks(DialogHooks hooks);
    // A hook that returns true takes an error box over (tests); empty restores showing.
    static void SetMessageBoxHook(std::function<bool(const QString& text, const QString& caption)> hook);

    explicit CObjectInfoDlg(QWidget* parent = nullptr);
    ~CObjectInfoDlg() override;

    void SetDevice(KORVEL_RADAR_DEVICE device);
    void SetParameterSet(ParameterSet* params);
    // New scale factor: text font, target text and chart configuration follow it.
    void SetScaleFactor(double scale);
    // The parameter set was read anew (after connecting or threshold generation).
    void OnParametersChanged();
    // Starts acquisition when connected; the page calls it itself on being shown.
    void StartAcquisition();
    // Stops acquisition; returns once the worker has ended. Safe when none runs.
    void StopAcquisition();
    // The link went away: stops, remembering whether a run was under way.
    void StopForLostLink();
    // True once after a run ended by a lost link (a later Start forgets it).
    bool TakeRunEndedByLostLink() { return std::exchange(m_runEndedByLostLink, false); }

    // Observation, for the main window's tests and assistive technology.
    bool IsRunning() const { return m_running != 0; }
    QWidget* Control(int id) const;
    CWaveWnd* Chart(int id) const;
    CColorStatic* TargetText() const { return m_targetText; }
    CRealtimeCharts& Charts() const { return *m_chartSet; }
    int StatePictureId() const { return m_statePictureId; }
    CBalloonWnd* Balloon() const { return m_balloon; }
    QWidget* SaturationDialog() const { return m_saturationDialog; }
    const ObjectInfoSettings& Settings() const { return m_settings; }
    const CStateHistory& History() const { return m_history; }
    const CRealtimeAcquisition& Acquisition() const { return *m_acquisition; }
    CRealtimeAcquisition& Acquisition() { return *m_acquisition; }
    CSleepInhibitor& SleepInhibitor() const { return *m_inhibitor; }
    const QString& InterferenceText() const { return m_interferenceText; }
    double ScaleFactor() const { return m_scale; }

signals:
    // After each report message has been handled.
    void reportHandled();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void LoadSettings();
    void StoreSettings() const;
    void LoadPictures();
    const ParameterSet& Params() const;
    bool IsConnected() const;
    bool m_runEndedByLostLink = false;
    bool PowerAbnormal() const;
    void CopyThresholds();
    void UpdateWarningButton();
    void FormatInterferenceText();
    void RefreshTargetText();
    void ShowStorageEstimate();
    void ShowInterferenceBalloon(QWidget* anchor, bool centreVertically);
    void OnStartClicked();
    void OnGenerateClicked();
    void ShowError(int textId);
    void ShowErrorText(const QString& text);
    QRect StatePictureRect() const;
    void HandleGestureRelease(QPoint point, bool ctrl);

    // IRealtimeReportSink, worker thread
    void OnRealtimeReport(const RadarReport& report) override;
    void OnRealtimeLinkLost() override;
    void OnRealtimeSaveFailed(const std::string& path, const std::string& error, uint64_t bytesWritten) override;
    void OnRealtimeModeRefused(const std::string& failure) override;
    // IColorStaticDrawListener
    int OnBeforeDraw(QPainter* painter, const QRect& rect, uint64_t context) override;
    void OnAfterDraw(QPainter* painter, const QRect& rect, uint64_t context) override;

    KORVEL_RADAR_DEVICE m_device = nullptr;
    ParameterSet* m_params = nullptr;
    ParameterSet m_defaultParams;  // shown until the main window hands over its set
    double m_scale = 1.0;
    ObjectInfoSettings m_settings;

    CLatestReport m_latest;
    CStateHistory m_history;
    std::unique_ptr<CRealtimeAcquisition> m_acquisition;
    int m_running = 0;

    CColorStatic* m_statePicture = nullptr;
    CColorStatic* m_targetText = nullptr;
    CASkinButton* m_warningButton = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_generateButton = nullptr;
    CWaveWnd* m_charts[3] = {};
    std::unique_ptr<CRealtimeCharts> m_chartSet;
    CBalloonWnd* m_balloon = nullptr;
    CSleepInhibitor* m_inhibitor = nullptr;
    QWidget* m_saturationDialog = nullptr;

    std::unique_ptr<GdipBitmap> m_pictures[4];  // 191 .. 194, null when missing
    int m_statePictureId = 0;
    int m_shownPicture = 0;  // index into m_pictures of what the state picture holds
    QString m_interferenceText;

    uint32_t m_gestureLastTime = 0;
    int m_gestureCount = 0;
    bool m_hover = false;
    QPoint m_lastHoverPoint{-1, -1};
};
