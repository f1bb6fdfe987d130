/*
 * Lets the user set two coefficients and runs one threshold generation with them on a worker
 * thread. OnStart reads the edits into the members, moves m_phase from Idle to Running and starts
 * the thread; the worker answers only through posted events, which event() hands to OnProgress and
 * OnEnd on the dialog's thread. OnEnd moves the phase to Ended, lists the outcome and puts Close
 * in the place of Start. The worker shares the coefficients, m_stop and m_success with the dialog;
 * the last two are atomic, and the coefficients are written before the thread starts.
 */
#include "UiTexts.h"
#include "SensingGeneratorDlg.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>

#include "CASkinButton.h"
#include "CColorStatic.h"
#include "CDigitalEdit.h"
#include "DialogTexts.h"
#include "GenerationEvent.h"
#include "GenerationOutcome.h"
#include "Korvel_Common.h"
#include "StringTable.h"

namespace {

constexpr int kTextInProgress = 10354;
constexpr int kPictureExpand = 197;
constexpr int kPictureExpandPressed = 198;

// Places of the template, in pixels.
const QSize kDialogSize(540, 356);
const QRect kExpandRect(12, 12, 20, 20);
// Same order as labelIds in CreateControls: motion label and hint, then motionless label and hint.
// Control() relies on these indexes too.
const QRect kLabelRects[4] = {{40, 12, 370, 20}, {40, 34, 480, 32}, {40, 70, 370, 20}, {40, 92, 480, 32}};
const QRect kMotionEditRect(420, 10, 100, 24);
const QRect kMotionlessEditRect(420, 68, 100, 24);
const QRect kStateTextRect(40, 130, 480, 150);
const QRect kProgressRect(12, 290, 516, 16);
// Start and Close share this place; one of them is hidden at a time.
const QRect kButtonRect(224, 316, 92, 28);

QString DialogText(int id) { return LoadDialogText(dlg::kThresholdGeneration, id); }

// The system's button face as 0x00BBGGRR, behind the toggle's pictures.
uint32_t ButtonFaceColorRef() {
    const QColor face = QApplication::palette().color(QPalette::Button);
    // Red goes into the low byte: a face of red 0xF0, green 0xE0, blue 0xD0 gives 0x00D0E0F0.
    return uint32_t(face.red()) | uint32_t(face.green()) << 8 | uint32_t(face.blue()) << 16;
}

}  // namespace

CSensingGeneratorDlg::CSensingGeneratorDlg(QWidget* parent, KORVEL_RADAR_DEVICE device, double rangeResolution,
                                           double motionCoefficient, double motionlessCoefficient)
    : QDialog(parent),
      m_device(device),
      m_rangeResolution(rangeResolution),
      m_motionCoefficient(motionCoefficient),
      m_motionlessCoefficient(motionlessCoefficient) {
    setWindowTitle(DialogText(dlg::kCaption));
    setFixedSize(kDialogSize);
    CreateControls();

    for (auto [edit, value] : {std::pair{m_motionEdit, m_motionCoefficient}, {m_motionlessEdit, m_motionlessCoefficient}}) {
        edit->SetWindowText(QString::fromStdString(GetDoubleSuitableDisplayFormatW(value, 2)));
        edit->SetKind(DigitalKind::Double);
        edit->SetLowerLimit(kCoefficientMin, 0.1, "%.1f");
        edit->SetUpperLimit(kCoefficientMax, 0.1, "%.1f");
    }
    m_expandBox->SetImagesFromResources(kPictureExpand, kPictureExpandPressed, ButtonFaceColorRef());
    // m_expanded starts as true, so this call really collapses the dialog and stores the text's
    // full rectangle in m_savedTextRect. It needs the controls from CreateControls.
    SetExpanded(false);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_stateText->SetFontSize(16, 400);
    m_stateText->SetTextAlign(1, 1);

    m_success = 0;
    m_startButton->show();
    m_closeButton->hide();
}

CSensingGeneratorDlg::~CSensingGeneratorDlg() {
    m_stop = true;
    m_thread.StopThread();
}

void CSensingGeneratorDlg::CreateControls() {
    const int labelIds[4] = {IDC_MOTION_LABEL, IDC_MOTION_HINT, IDC_MOTIONLESS_LABEL, IDC_MOTIONLESS_HINT};
    for (int i = 0; i < 4; ++i) {
        m_labels[i] = new QLabel(DialogText(labelIds[i]), this);
        m_labels[i]->setGeometry(kLabelRects[i]);
        m_labels[i]->setWordWrap(true);
        m_labels[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_labels[i]->setObjectName(QStringLiteral("label%1").arg(labelIds[i]));
    }
    m_motionEdit = new CDigitalEdit(this);
    m_motionEdit->setGeometry(kMotionEditRect);
    m_motionEdit->setObjectName("motionCoefficient");
    m_motionEdit->SetAccessibleLabel(m_labels[0]->text());
    m_motionlessEdit = new CDigitalEdit(this);
    m_motionlessEdit->setGeometry(kMotionlessEditRect);
    m_motionlessEdit->setObjectName("motionlessCoefficient");
    m_motionlessEdit->SetAccessibleLabel(m_labels[2]->text());

    m_expandBox = new CASkinButton(CASkinButton::CheckBox, this);
    m_expandBox->setGeometry(kExpandRect);
    m_expandBox->setObjectName("expandBox");
    m_expandBox->setAccessibleName(DialogText(IDC_EXPAND));
    // Toggles from m_expanded, not from the button's own check state, which SetExpanded then sets
    // to match.
    connect(m_expandBox, &QPushButton::clicked, this, [this] { SetExpanded(!m_expanded); });

    m_stateText = new CColorStatic(this);
    m_stateText->setGeometry(kStateTextRect);
    m_stateText->setObjectName("stateText");
    m_stateText->SetWindowText(DialogText(IDC_STATE_TEXT));

    m_progress = new QProgressBar(this);
    m_progress->setGeometry(kProgressRect);
    m_progress->setObjectName("progress");
    m_progress->setAccessibleName(TranslateUiText("Generation progress"));

    m_startButton = new QPushButton(DialogText(IDC_START), this);
    m_startButton->setGeometry(kButtonRect);
    m_startButton->setObjectName("startButton");
    m_startButton->setDefault(true);
    connect(m_startButton, &QPushButton::clicked, this, &CSensingGeneratorDlg::OnStart);
    m_closeButton = new QPushButton(DialogText(IDC_CLOSE), this);
    m_closeButton->setGeometry(kButtonRect);
    m_closeButton->setObjectName("closeButton");
    connect(m_closeButton, &QPushButton::clicked, this, &CSensingGeneratorDlg::OnClose);
}

QWidget* CSensingGeneratorDlg::Control(int id) const {
    switch (id) {
    case IDC_MOTION_LABEL: return m_labels[0];
    case IDC_MOTION_HINT: return m_labels[1];
    case IDC_MOTIONLESS_LABEL: return m_labels[2];
    case IDC_MOTIONLESS_HINT: return m_labels[3];
    case IDC_MOTION_COEFFICIENT: return m_motionEdit;
    case IDC_MOTIONLESS_COEFFICIENT: return m_motionlessEdit;
    case IDC_PROGRESS: return m_progress;
    case IDC_EXPAND: return m_expandBox;
    case IDC_START: return m_startButton;
    case IDC_STATE_TEXT: return m_stateText;
    case IDC_CLOSE: return m_closeButton;
    default: return nullptr;
    }
}

void CSensingGeneratorDlg::SetExpanded(bool expanded) {
    // A repeated call only sets the check mark again. Going on would, for a second collapse, save
    // the already enlarged rectangle as the one to restore.
    if (expanded == m_expanded)
        return m_expandBox->SetCheck(expanded);
    if (!expanded)
        m_savedTextRect = m_stateText->geometry();
    for (QWidget* w : {static_cast<QWidget*>(m_motionEdit), static_cast<QWidget*>(m_motionlessEdit)})
        w->setVisible(expanded);
    for (QLabel* label : m_labels)
        label->setVisible(expanded);
    if (expanded) {
        m_stateText->setGeometry(m_savedTextRect);
    } else {
        // Only the top edge moves, so the text also takes the room of the hidden rows: top 130 and
        // height 150 become top 12 and height 268, with the bottom still at 279.
        QRect collapsed = m_savedTextRect;
        collapsed.setTop(m_expandBox->geometry().top());
        m_stateText->setGeometry(collapsed);
    }
    m_expanded = expanded;
    m_expandBox->SetCheck(expanded);
}

void CSensingGeneratorDlg::OnStart() {
    // One run per dialog: after it the phase is Ended and never returns to Idle.
    if (m_phase != Phase::Idle)
        return;
    m_stateText->SetWindowText(LoadStringById(kTextInProgress));
    for (QWidget* w : {static_cast<QWidget*>(m_startButton), static_cast<QWidget*>(m_motionEdit),
                       static_cast<QWidget*>(m_motionlessEdit)})
        w->setEnabled(false);
    // The edits have put a limit in place of an out-of-range value when the focus left them.
    for (auto [edit, value] : {std::pair{m_motionEdit, &m_motionCoefficient}, {m_motionlessEdit, &m_motionlessCoefficient}}) {
        const QByteArray text = edit->text().toUtf8();
        // Writes straight into m_motionCoefficient or m_motionlessCoefficient. The worker reads
        // both without a lock, so they must be final before StartThread.
        DigtalStringToValueA(text.constData(), int(text.size()), value, 10);
    }
    // Must come before StartThread: on failure OnEnd sets Ended, and a later Running would keep
    // the dialog from closing.
    m_phase = Phase::Running;
    m_stop = false;
    if (!m_thread.StartThread("SensingGenerate", this, 1, 0, 0x400000, 0)) {
        DbgOutputA(2, "SensingGenerate could not start.\r\n");
        // No worker will post an end, so it is handled here; m_success is still 0 and the outcome
        // counts as a failure.
        OnEnd(0, 0);
    }
}

void CSensingGeneratorDlg::ThreadFunc(uint64_t) {
    const GenerationOutcome outcome = RunThresholdGeneration(
        m_device, m_motionCoefficient, m_motionlessCoefficient,
        [this](int percent) {
            // The generation runs on the worker, so the percentage goes to the dialog as an event
            // instead of straight to the widgets.
            QCoreApplication::postEvent(this, new CGenerationEvent(kProgressEvent, uint64_t(uint32_t(percent))));
        },
        &m_stop, m_timing);
    // Set before the end event is posted, because OnEnd reads it when that event arrives; the
    // event itself carries only status and mask.
    if (outcome.success)
        m_success = 1;
    QCoreApplication::postEvent(this, new CGenerationEvent(kEndEvent, outcome.status, outcome.mask));
}

bool CSensingGeneratorDlg::event(QEvent* event) {
    if (event->type() == kProgressEvent) {
        OnProgress(int(static_cast<CGenerationEvent*>(event)->WParam()));
        return true;
    }
    if (event->type() == kEndEvent) {
        const auto* end = static_cast<CGenerationEvent*>(event);
        OnEnd(uint16_t(end->WParam()), uint16_t(end->LParam()));
        return true;
    }
    return QDialog::event(event);
}

void CSensingGeneratorDlg::OnProgress(int percent) {
    // Only the bar is limited: at 130 it shows 100, while the text and the signal get 130.
    m_progress->setValue(std::clamp(percent, 0, 100));
    m_stateText->SetWindowText(QString::fromStdString(GenerationProgressText(percent)));
    emit progressShown(percent);
}

void CSensingGeneratorDlg::OnEnd(uint16_t status, uint16_t mask) {
    m_phase = Phase::Ended;
    // Clears the progress text, since the outcome lines are added one by one.
    m_stateText->SetWindowText(QString());
    const GenerationOutcome outcome{m_success.load() != 0, status, mask};
    for (const OutcomeLine& line : GenerationOutcomeLines(outcome, m_rangeResolution))
        m_stateText->AddText(QString::fromStdString(line.text), line.points, line.colorRef, line.weight, 1);
    for (QWidget* w : {static_cast<QWidget*>(m_startButton), static_cast<QWidget*>(m_motionEdit),
                       static_cast<QWidget*>(m_motionlessEdit)})
        w->setEnabled(true);
    m_startButton->hide();
    m_closeButton->show();
    // Enter now activates Close; Start held that role until here.
    m_closeButton->setDefault(true);
    emit generationEnded();
}

void CSensingGeneratorDlg::OnClose() {
    if (m_phase == Phase::Running)
        return;
    m_thread.StopThread();  // the body has posted its end; let it return
    // Raised only around done(), so a reject() coming from that call gets through.
    m_closing = true;
    done(m_success.load() ? QDialog::Accepted : QDialog::Rejected);
    m_closing = false;
}

void CSensingGeneratorDlg::closeEvent(QCloseEvent* event) {
    // Closing during a run is refused, so the dialog stays open to receive the worker's end event.
    if (m_phase == Phase::Running) {
        event->ignore();
        return;
    }
    m_thread.StopThread();
    m_closing = true;
    done(QDialog::Rejected);
    m_closing = false;
    event->accept();
}

void CSensingGeneratorDlg::keyPressEvent(QKeyEvent* event) {
    // Stopped here so that QDialog does not turn Escape into reject(). Enter goes on and can press
    // the default button.
    if (event->key() == Qt::Key_Escape)
        return event->accept();
    QDialog::keyPressEvent(event);
}

void CSensingGeneratorDlg::reject() {
    // Only the close box and "Close" end the dialog.
    if (m_closing)
        QDialog::reject();
}

int RunSensingGeneratorDlg(QWidget* parent, KORVEL_RADAR_DEVICE device, double rangeResolution,
                           double motionCoefficient, double motionlessCoefficient) {
    CSensingGeneratorDlg dlg(parent, device, rangeResolution, motionCoefficient, motionlessCoefficient);
    // The dialog lives only for this call: edited coefficients are not handed back, just 1 for
    // Accepted and 0 for anything else.
    return dlg.exec() == QDialog::Accepted ? 1 : 0;
}
