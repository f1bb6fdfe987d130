#pragma once
// The threshold generation dialog: two coefficients (collapsed behind the "▽" toggle), a Start
// that runs the sensor's generation on the "SensingGenerate" worker, progress, and the outcome
// lines. exec() returns QDialog::Accepted only after a successful generation; the close box and
// "Close" do nothing while the worker runs.
//
//   CSensingGeneratorDlg dlg(page, device, params.RangeResolution);
//   if (dlg.exec() == QDialog::Accepted) { /* read the parameters back */ }
#include <QDialog>
#include <QEvent>
#include <QRect>

#include <atomic>

#include "GenerationCommands.h"
#include "Korvel_DataProcess.h"
#include "ThresholdGeneration.h"

class QLabel;
class QProgressBar;
class QPushButton;
class CASkinButton;
class CColorStatic;
class CDigitalEdit;

class CSensingGeneratorDlg : public QDialog, private IThreadFuncInterface {
    Q_OBJECT
public:
    enum ControlId {
        IDC_MOTION_LABEL = 1228,
        IDC_MOTION_HINT = 1229,
        IDC_MOTIONLESS_LABEL = 1230,
        IDC_MOTIONLESS_HINT = 1231,
        IDC_MOTION_COEFFICIENT = 3501,
        IDC_MOTIONLESS_COEFFICIENT = 3502,
        IDC_PROGRESS = 3503,
        IDC_EXPAND = 3504,
        IDC_START = 3510,
        IDC_STATE_TEXT = 3511,
        IDC_CLOSE = 1,
    };
    // Posted by the worker: progress (percentage) and the end of generation (status, mask).
    static constexpr QEvent::Type kProgressEvent = QEvent::Type(QEvent::User + 0x500);
    static constexpr QEvent::Type kEndEvent = QEvent::Type(QEvent::User + 0x501);

    CSensingGeneratorDlg(QWidget* parent, KORVEL_RADAR_DEVICE device, double rangeResolution,
                         double motionCoefficient = kDefaultCoefficient,
                         double motionlessCoefficient = kDefaultCoefficient);
    ~CSensingGeneratorDlg() override;

    // Shorter polling for tests; must be set before Start.
    void SetTiming(const GenerationTiming& timing) { m_timing = timing; }

    // Observation, for tests and assistive technology.
    QWidget* Control(int id) const;
    CColorStatic* StateText() const { return m_stateText; }
    bool IsExpanded() const { return m_expanded; }
    bool IsGenerating() const { return m_phase == Phase::Running; }
    bool Succeeded() const { return m_success.load() != 0; }
    double MotionCoefficient() const { return m_motionCoefficient; }
    double MotionlessCoefficient() const { return m_motionlessCoefficient; }

signals:
    // After each progress message and after the end message have been handled.
    void progressShown(int percent);
    void generationEnded();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    enum class Phase { Idle, Running, Ended };

    void CreateControls();
    void SetExpanded(bool expanded);
    void OnStart();
    void OnClose();
    void OnProgress(int percent);
    void OnEnd(uint16_t status, uint16_t mask);
    void ThreadFunc(uint64_t value) override;

    KORVEL_RADAR_DEVICE m_device;
    double m_rangeResolution;
    double m_motionCoefficient;
    double m_motionlessCoefficient;
    GenerationTiming m_timing;
    std::atomic<int> m_success{0};
    std::atomic<bool> m_stop{false};
    bool m_expanded = true;
    QRect m_savedTextRect;
    Phase m_phase = Phase::Idle;
    bool m_closing = false;  // our own done(): the only way out

    QLabel* m_labels[4] = {};
    CDigitalEdit* m_motionEdit = nullptr;
    CDigitalEdit* m_motionlessEdit = nullptr;
    CASkinButton* m_expandBox = nullptr;
    CColorStatic* m_stateText = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    CBaseThread m_thread;
};

// The realtime page's entry: runs the dialog modally, 1 when generation succeeded.
int RunSensingGeneratorDlg(QWidget* parent, KORVEL_RADAR_DEVICE device, double rangeResolution,
                           double motionCoefficient, double motionlessCoefficient);
