#pragma once
// The hidden saturation detection dialog: "Prepare Calibration", a power cycle by the user, then
// "Start Calibration" runs the detection on the "CalibrationThread" worker while the owner window
// is disabled. Closing only hides it; a prepared state survives until the next showing.
//
//   auto* dlg = new CSaturateCalibrationDlg(page, device);  // created hidden
//   dlg->ShowDialog();                                      // on the page's hidden gesture
#include <QDialog>
#include <QEvent>
#include <QPointer>

#include <atomic>

#include "Korvel_DataProcess.h"
#include "SaturationDetection.h"

class QPushButton;
class CColorStatic;

class CSaturateCalibrationDlg : public QDialog, private IThreadFuncInterface {
    Q_OBJECT
public:
    enum ControlId { IDC_PREPARE = 5001, IDC_START = 5002, IDC_STATE_TEXT = 5003 };
    // Posted by the worker with its SaturationResult.
    static constexpr QEvent::Type kResultEvent = QEvent::Type(QEvent::User + 0x500);

    // owner: the page; its top-level window is disabled while the detection runs.
    CSaturateCalibrationDlg(QWidget* owner, KORVEL_RADAR_DEVICE device);
    ~CSaturateCalibrationDlg() override;

    void SetDevice(KORVEL_RADAR_DEVICE device) { m_device = device; }
    void ShowDialog();
    // Shorter reads for tests; must be set before Start Calibration.
    void SetTiming(const SaturationTiming& timing) { m_timing = timing; }

    int State() const { return m_state; }
    QWidget* Control(int id) const;
    CColorStatic* StateText() const { return m_stateText; }

signals:
    void detectionEnded(int result);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void UpdateButtons();
    void SetStateText(int textId);
    void OnPrepare();
    void OnStart();
    void OnResult(int result);
    void EnableOwner(bool enable);
    void ThreadFunc(uint64_t value) override;

    KORVEL_RADAR_DEVICE m_device;
    QPointer<QWidget> m_owner;
    SaturationTiming m_timing;
    int m_state = kSaturationIdle;
    std::atomic<bool> m_stop{false};

    QPushButton* m_prepareButton = nullptr;
    QPushButton* m_startButton = nullptr;
    CColorStatic* m_stateText = nullptr;
    CBaseThread m_thread;
};

// The realtime page's entry: the dialog, created hidden, with the page as owner.
QWidget* CreateSaturateCalibrationDlg(QWidget* owner, KORVEL_RADAR_DEVICE device);
