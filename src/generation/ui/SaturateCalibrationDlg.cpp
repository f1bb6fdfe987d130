/*
 * Drives a saturation detection on the radar device through m_state: idle, prepared, running,
 * finished. Prepare sends its command directly from the button's slot; Start is accepted only in
 * the prepared state and hands the detection to a worker thread. The worker touches no widget: it
 * posts its result as an event, and event() passes that to OnResult, which ends the thread,
 * enables the owner window and marks the run finished. Hiding the dialog then turns finished back
 * into idle, so a new run begins with Prepare.
 */
#include "SaturateCalibrationDlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

#include "CColorStatic.h"
#include "DialogTexts.h"
#include "GenerationEvent.h"
#include "StringTable.h"

namespace {

enum TextId { kTextClickPrepare = 10370, kTextPrepared = 10371, kTextPrepareFailed = 10372 };

const QSize kDialogSize(460, 200);
const QRect kPrepareRect(50, 150, 160, 30);
const QRect kStartRect(250, 150, 160, 30);
const QRect kStateTextRect(20, 16, 420, 120);

QString DialogText(int id) { return LoadDialogText(dlg::kSaturationDetection, id); }

}  // namespace

CSaturateCalibrationDlg::CSaturateCalibrationDlg(QWidget* owner, KORVEL_RADAR_DEVICE device)
    : QDialog(owner, Qt::Dialog), m_device(device), m_owner(owner) {
    setWindowTitle(DialogText(dlg::kCaption));
    setFixedSize(kDialogSize);
    setModal(false);

    m_prepareButton = new QPushButton(DialogText(IDC_PREPARE), this);
    m_prepareButton->setGeometry(kPrepareRect);
    m_prepareButton->setObjectName("prepareButton");
    m_startButton = new QPushButton(DialogText(IDC_START), this);
    m_startButton->setGeometry(kStartRect);
    m_startButton->setObjectName("startButton");
    for (QPushButton* button : {m_prepareButton, m_startButton}) {
        button->setAutoDefault(false);  // Enter does nothing here
        button->setDefault(false);
    }
    connect(m_prepareButton, &QPushButton::clicked, this, &CSaturateCalibrationDlg::OnPrepare);
    connect(m_startButton, &QPushButton::clicked, this, &CSaturateCalibrationDlg::OnStart);

    m_stateText = new CColorStatic(this);
    m_stateText->setGeometry(kStateTextRect);
    m_stateText->setObjectName("stateText");
    m_stateText->SetFontSize(10, 400);
    m_stateText->SetTextAlign(1, 1);
    m_stateText->SetWindowText(DialogText(IDC_STATE_TEXT));
    UpdateButtons();
}

CSaturateCalibrationDlg::~CSaturateCalibrationDlg() {
    // The flag goes up before StopThread, so a detection still in progress can see it while the
    // thread is being ended.
    m_stop = true;
    m_thread.StopThread();
    // A result still on its way is dropped with this object, so OnResult would not enable the
    // owner window again.
    if (m_state == kSaturationRunning)
        EnableOwner(true);
}

QWidget* CSaturateCalibrationDlg::Control(int id) const {
    switch (id) {
    case IDC_PREPARE: return m_prepareButton;
    case IDC_START: return m_startButton;
    case IDC_STATE_TEXT: return m_stateText;
    default: return nullptr;
    }
}

void CSaturateCalibrationDlg::ShowDialog() {
    show();
    raise();
    activateWindow();
}

void CSaturateCalibrationDlg::UpdateButtons() {
    const SaturationButtons buttons = SaturationButtonsFor(m_state);
    m_prepareButton->setEnabled(buttons.prepare);
    m_startButton->setEnabled(buttons.start);
}

void CSaturateCalibrationDlg::SetStateText(int textId) {
    m_stateText->SetWindowText(LoadStringById(textId));
}

void CSaturateCalibrationDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the idle state resets the text; a prepared dialog that was closed and reopened keeps
    // its message.
    if (m_state == kSaturationIdle)
        SetStateText(kTextClickPrepare);
    UpdateButtons();
}

void CSaturateCalibrationDlg::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (m_state == kSaturationFinished)
        m_state = kSaturationIdle;
}

void CSaturateCalibrationDlg::OnPrepare() {
    // Also refuses a finished state: the dialog has to be hidden once before it can prepare again.
    if (m_state != kSaturationIdle)
        return;
    const uint16_t status = SendSaturationPrepare(m_device);
    if (status == 0) {
        SetStateText(kTextPrepared);
        m_state = kSaturationPrepared;
    } else {
        SetStateText(kTextPrepareFailed);
        m_state = kSaturationIdle;
    }
    UpdateButtons();
}

void CSaturateCalibrationDlg::OnStart() {
    if (m_state != kSaturationPrepared)
        return;
    m_state = kSaturationRunning;
    UpdateButtons();
    EnableOwner(false);
    m_stop = false;
    // Without a worker no event would arrive, so the failure takes the same path as a posted
    // result and the owner window is enabled again.
    if (!m_thread.StartThread("CalibrationThread", this, 1, 0, 0x400000, 0))
        OnResult(kSaturationInteractionFailed);
}

void CSaturateCalibrationDlg::ThreadFunc(uint64_t) {
    const int result = RunSaturationDetection(m_device, &m_stop, m_timing);
    // Qt takes ownership of the event and delivers it on the dialog's thread. A negative result
    // survives the trip: -1 widens to 0xFFFFFFFFFFFFFFFF and the int cast in event() gives -1
    // again.
    QCoreApplication::postEvent(this, new CGenerationEvent(kResultEvent, uint64_t(result)));
}

bool CSaturateCalibrationDlg::event(QEvent* event) {
    if (event->type() == kResultEvent) {
        OnResult(int(static_cast<CGenerationEvent*>(event)->WParam()));
        return true;
    }
    return QDialog::event(event);
}

void CSaturateCalibrationDlg::OnResult(int result) {
    m_thread.StopThread();  // the body has posted its result; let it return
    SetStateText(SaturationEndTextId(result));
    EnableOwner(true);
    m_state = kSaturationFinished;
    UpdateButtons();
    emit detectionEnded(result);
}

void CSaturateCalibrationDlg::EnableOwner(bool enable) {
    // m_owner is a QPointer, so a deleted page reads as null here and no window is changed.
    QWidget* ownerWindow = m_owner ? m_owner->window() : nullptr;
    if (!ownerWindow)
        return;
    ownerWindow->setEnabled(enable);
    // Disabling a window disables its child windows too; this one stays usable (its buttons
    // follow the state).
    setEnabled(true);
}

void CSaturateCalibrationDlg::closeEvent(QCloseEvent* event) {
    // Ignored in each case, so Qt does not close the dialog itself; hide() does the work and leads
    // to hideEvent. During a run the close box has no effect.
    event->ignore();
    if (m_state != kSaturationRunning)
        hide();
}

void CSaturateCalibrationDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    // Accepted here so that QDialog neither rejects on Escape nor clicks a button on Enter.
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: event->accept(); return;
    default: QDialog::keyPressEvent(event);
    }
}

void CSaturateCalibrationDlg::reject() {}  // only the close box hides it

QWidget* CreateSaturateCalibrationDlg(QWidget* owner, KORVEL_RADAR_DEVICE device) {
    auto* dlg = new CSaturateCalibrationDlg(owner, device);
    dlg->hide();
    return dlg;
}
