/*
 * Shows the sensor's live target state, range and charts, and controls the acquisition behind
 * them. Showing the page while connected starts a run, hiding it stops the run, and the start
 * button toggles it. The worker enters through the OnRealtime callbacks, which post events to the
 * page; a report is also fed to the charts directly. The event handler then refreshes the text
 * from the latest stored report or ends the run on the interface thread. Settings are read at
 * construction and written back at destruction, once the worker has been joined.
 */
#include "ObjectInfoDlg.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "CASkinButton.h"
#include "CBalloonWnd.h"
#include "DialogTexts.h"
#include "AppConfig.h"
#include "Gdiplus_Imaging.h"
#include "PictureResources.h"
#include "CommandMode.h"
#include "RealtimeCharts.h"
#include "RealtimeDisplayRules.h"
#include "SaturateCalibrationDlg.h"
#include "SensingGeneratorDlg.h"
#include "SleepInhibitor.h"
#include "StringTable.h"
#include "UiFont.h"
#include "UiTexts.h"
#include "WaveWnd.h"

namespace {

constexpr int kTextNotConnected = 10103;
constexpr int kCaptionError = 10000;
constexpr int kTextStart = 10003;
constexpr int kTextPause = 10004;
constexpr int kTextRange = 10300;
constexpr int kTextAbnormalPower = 10303;
constexpr int kTextInterference = 10304;
constexpr uint32_t kRangeLineColor = 0xFFFFFF;     // COLORREF
// A COLORREF keeps red in its lowest byte, so 0x0000FF is red and not blue.
constexpr uint32_t kAbnormalLineColor = 0x0000FF;  // COLORREF red

// One set of hooks serves every page object and starts with the real dialogs. It is read when the
// device is handed over and when generation is clicked, so a replacement must be installed before
// those moments.
CObjectInfoDlg::DialogHooks& Hooks() {
    static CObjectInfoDlg::DialogHooks hooks{CreateSaturateCalibrationDlg, RunSensingGeneratorDlg};
    return hooks;
}

// Empty unless set. A hook that returns true has dealt with the message, and no box opens.
std::function<bool(const QString&, const QString&)>& MessageBoxHook() {
    static std::function<bool(const QString&, const QString&)> hook;
    return hook;
}

}  // namespace

void CObjectInfoDlg::SetDialogHooks(DialogHooks hooks) { Hooks() = std::move(hooks); }

void CObjectInfoDlg::SetMessageBoxHook(std::function<bool(const QString&, const QString&)> hook) {
    MessageBoxHook() = std::move(hook);
}

// The order matters: the controls exist before pictures and texts are put into them, and the
// settings are loaded, and the history sized from them, before both are handed to the chart set.
// The acquisition writes into the page's own m_latest and m_history.
CObjectInfoDlg::CObjectInfoDlg(QWidget* parent)
    : QWidget(parent), m_acquisition(std::make_unique<CRealtimeAcquisition>(m_latest, m_history)) {
    setObjectName("ObjectInfoDlg");
    setMouseTracking(true);
    CreateControls();
    LoadSettings();
    LoadPictures();

    m_statePicture->SetPictureStyle(m_pictures[0].get(), int(12 * m_scale));
    // An id of 0 records that the picture could not be loaded and none is shown.
    m_statePictureId = m_pictures[0] ? kPictureNoTarget : 0;
    m_targetText->SetPictureStyle(nullptr, int(14 * m_scale));
    m_targetText->SetWindowText(LoadDialogText(dlg::kRealtimePage, IDC_TARGET_TEXT));
    // Makes the page receive OnBeforeDraw and OnAfterDraw for this text control.
    m_targetText->SetDrawListener(this, 0);
    m_warningButton->SetImagesFromResources(195, 196, 0xff3c322a);
    m_warningButton->hide();

    m_chartSet = std::make_unique<CRealtimeCharts>(m_charts[0], m_charts[1], m_charts[2], m_settings, m_history,
                                                   m_latest);
    m_chartSet->SetParameters(Params());
    m_chartSet->Configure(m_scale);

    m_balloon = new CBalloonWnd(this);
    m_inhibitor = new CSleepInhibitor(QStringLiteral("quenta-tool"), this);
    FormatInterferenceText();
}

CObjectInfoDlg::~CObjectInfoDlg() {
    // Must come first: a running worker posts events to this page and feeds m_chartSet, so it has
    // to be joined before anything is torn down.
    StopAcquisition();
    StoreSettings();
    delete m_saturationDialog;
    m_saturationDialog = nullptr;
}

void CObjectInfoDlg::CreateControls() {
    m_statePicture = new CColorStatic(this);
    m_statePicture->setObjectName("statePicture");
    m_statePicture->setAccessibleName(TranslateUiText("Target state"));
    // The page handles the picture's clicks and hovering itself.
    m_statePicture->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_statePicture->setMinimumSize(64, 64);
    m_targetText = new CColorStatic(this);
    m_targetText->setObjectName("targetText");
    m_targetText->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_warningButton = new CASkinButton(CASkinButton::PushButton, this);
    m_warningButton->setObjectName("warningButton");
    m_warningButton->setAccessibleName(LoadStringById(kTextAbnormalPower));
    m_warningButton->setFixedSize(24, 24);
    connect(m_warningButton, &QPushButton::clicked, this, [this] { ShowInterferenceBalloon(m_warningButton, false); });
    m_startButton = new QPushButton(LoadStringById(kTextStart), this);
    m_startButton->setObjectName("startButton");
    connect(m_startButton, &QPushButton::clicked, this, &CObjectInfoDlg::OnStartClicked);
    m_generateButton = new QPushButton(LoadDialogText(dlg::kRealtimePage, IDC_GENERATE), this);
    m_generateButton->setObjectName("generateButton");
    connect(m_generateButton, &QPushButton::clicked, this, &CObjectInfoDlg::OnGenerateClicked);
    for (int i = 0; i < 3; ++i) {
        m_charts[i] = new CWaveWnd(this);
        // The three chart ids are consecutive, which both this name and the lookup in Chart rely
        // on.
        m_charts[i]->setObjectName(QStringLiteral("chart%1").arg(IDC_MOTION_CHART + i));
        // Lets eventFilter see the resizing of the gate charts, whose legends have to be placed
        // again.
        m_charts[i]->installEventFilter(this);
    }
    m_charts[0]->setAccessibleName(LoadStringById(10310));
    m_charts[1]->setAccessibleName(LoadStringById(10320));
    m_charts[2]->setAccessibleName(LoadStringById(10330));

    auto* top = new QHBoxLayout;
    top->addWidget(m_statePicture);
    top->addWidget(m_targetText, 1);
    top->addWidget(m_warningButton);
    top->addWidget(m_startButton);
    top->addWidget(m_generateButton);
    auto* gates = new QHBoxLayout;
    gates->addWidget(m_charts[0]);
    gates->addWidget(m_charts[1]);
    auto* page = new QVBoxLayout(this);
    page->addLayout(top);
    page->addLayout(gates, 3);
    page->addWidget(m_charts[2], 2);
}

void CObjectInfoDlg::LoadSettings() {
    const XMLNode section = GetAppConfigSection(kObjectInfoSection);
    m_settings.Load([&section](const char* key) { return section.GetAttributeValue(key); });
    // One minute of reports: a rate of 7 per second gives 420 entries. Reset also empties the
    // history.
    m_history.Reset(m_settings.HistoryLength());
}

void CObjectInfoDlg::StoreSettings() const {
    XMLNode section = GetAppConfigSection(kObjectInfoSection);
    m_settings.Store(SectionWriter(section));
}

void CObjectInfoDlg::LoadPictures() {
    for (int i = 0; i < 4; ++i) {
        // The four state pictures have consecutive ids from 191, in the same order as m_pictures.
        // One that fails to load leaves its slot null, and the page then runs without that
        // picture.
        const QByteArray png = LoadPictureResource(kPictureNoTarget + i);
        if (!png.isEmpty())
            m_pictures[i].reset(
                Gdiplus_LoadBitmapFromData(reinterpret_cast<const uint8_t*>(png.constData()), uint32_t(png.size())));
    }
}

void CObjectInfoDlg::SetDevice(KORVEL_RADAR_DEVICE device) {
    m_device = device;
    // The dialog needs the handle, which arrives after construction.
    if (!m_saturationDialog && Hooks().createSaturationDialog) {
        // Once the dialog exists, later calls change only m_device and do not create another.
        m_saturationDialog = Hooks().createSaturationDialog(this, device);
        if (m_saturationDialog)
            m_saturationDialog->hide();
    }
}

void CObjectInfoDlg::SetParameterSet(ParameterSet* params) {
    m_params = params;
    CopyThresholds();
}

// Until a set is handed over the page works on its own defaults, so callers need no null check.
const ParameterSet& CObjectInfoDlg::Params() const { return m_params ? *m_params : m_defaultParams; }

bool CObjectInfoDlg::IsConnected() const {
    return m_device && Korvel_Interface_RadarDevice_IsConnected(m_device);
}

bool CObjectInfoDlg::PowerAbnormal() const { return IsPowerSupplyAbnormal(Params().PowerInterference); }

QWidget* CObjectInfoDlg::Control(int id) const {
    switch (id) {
    case IDC_STATE_PICTURE: return m_statePicture;
    case IDC_TARGET_TEXT: return m_targetText;
    case IDC_WARNING_BUTTON: return m_warningButton;
    case IDC_START: return m_startButton;
    case IDC_GENERATE: return m_generateButton;
    default: return Chart(id);
    }
}

CWaveWnd* CObjectInfoDlg::Chart(int id) const {
    // Ids outside the chart range give null, and through the default case so does Control for an
    // unknown id.
    return id >= IDC_MOTION_CHART && id <= IDC_RANGE_CHART ? m_charts[id - IDC_MOTION_CHART] : nullptr;
}

void CObjectInfoDlg::SetScaleFactor(double scale) {
    m_scale = scale;
    m_chartSet->Configure(scale);
    RefreshTargetText();
}

void CObjectInfoDlg::CopyThresholds() {
    if (m_chartSet)
        m_chartSet->SetParameters(Params());
}

void CObjectInfoDlg::UpdateWarningButton() {
    // Shown while the supply is abnormal, so the explanation can be reached from the keyboard.
    m_warningButton->setVisible(PowerAbnormal());
}

void CObjectInfoDlg::FormatInterferenceText() {
    // The string table text serves as a printf format with one int argument, so translations must
    // keep a matching placeholder. A parameter of 0x00640002 yields 100 kHz.
    m_interferenceText =
        QString::asprintf(LoadStringUtf8(kTextInterference).c_str(), InterferenceKHz(Params().PowerInterference));
}

// To be called after the parameter set has changed. The thresholds are copied before the charts
// are reset, so that the reset starts from the new values.
void CObjectInfoDlg::OnParametersChanged() {
    UpdateWarningButton();
    FormatInterferenceText();
    RefreshTargetText();
    CopyThresholds();
    m_chartSet->ResetToThresholds();
}

// Rebuilds text and picture from the latest stored report, not from a passed one, so it also
// serves after a stop or a scale change. It touches widgets and therefore belongs on the interface
// thread.
void CObjectInfoDlg::RefreshTargetText() {
    const TargetDisplay display = DecideTargetDisplay(m_latest.State(), m_latest.RangeCm(), Params().PowerInterference);
    // A state the page does not know leaves the previous text and picture standing.
    if (!display.update)
        return;
    const int points = int(12 * m_scale);
    QString range = QString::asprintf(LoadStringUtf8(kTextRange).c_str(), display.rangeMetres);
    while (range.endsWith('\n') || range.endsWith('\r'))
        range.chop(1);
    m_targetText->ClearText();
    m_targetText->AddText(range, points, kRangeLineColor, 400, 0);
    if (display.abnormal)
        m_targetText->AddText(LoadStringById(kTextAbnormalPower), points, kAbnormalLineColor, 700, 0);
    // Setting a picture copies its quarter megabyte: most reports keep the state they had.
    const int picture = display.picture - kPictureNoTarget;
    if (picture != m_shownPicture) {
        m_statePicture->SetPicture(m_pictures[picture].get());
        m_shownPicture = picture;
    }
    m_statePictureId = m_pictures[picture] ? display.picture : 0;
    m_statePicture->setAccessibleDescription(m_targetText->AccessibleText());
}

// Starts a run unless one is already marked as running, so showing the page and the start button
// can both call it. Without a connection it reports an error and changes nothing.
void CObjectInfoDlg::StartAcquisition() {
    if (!IsConnected()) {
        ShowError(kTextNotConnected);
        return;
    }
    if (m_running)
        return;
    m_runEndedByLostLink = false;
    DbgOutputA(2, "Start Realtime data show.\r\n");
    m_running = 1;
    m_startButton->setText(LoadStringById(kTextPause));
    // Old data is cleared before the worker starts; done afterwards, it could wipe the first new
    // report.
    m_latest.Clear();
    m_chartSet->ResetToThresholds();
    // An empty folder tells the worker to save nothing.
    m_acquisition->Start(m_device, m_settings.SaveRadarData ? RealtimeSaveFolder() : std::string(), this);
    RefreshTargetText();
    m_inhibitor->Inhibit(QStringLiteral("Realtime data acquisition"));
    if (m_settings.SaveRadarData)
        ShowStorageEstimate();
}

void CObjectInfoDlg::StopForLostLink() {
    // The user may have stopped the run before the posted event was handled; it is then ignored.
    if (!m_running)
        return;
    m_runEndedByLostLink = true;
    StopAcquisition();
}

// Also called when nothing runs, to bring the page into its stopped look. Joining the worker comes
// first, since a live one could refill the report and history cleared below. A report event still
// queued at that point merely redraws the cleared state.
void CObjectInfoDlg::StopAcquisition() {
    m_acquisition->Stop();
    m_running = 0;
    m_startButton->setText(LoadStringById(kTextStart));
    // The energies stay in the report; only state and range return to zero, so the refresh below
    // shows no target at 0 m.
    m_latest.ClearStateAndRange();
    RefreshTargetText();
    m_history.Clear();
    // Clearing the history does not reach the chart by itself, so its plot layer is marked for
    // redrawing.
    m_charts[2]->MarkPlotLayerDirty();
    m_charts[2]->Invalidate();
    m_inhibitor->Release();
    DbgOutputA(2, "Stop Realtime data show.\r\n");
}

void CObjectInfoDlg::OnStartClicked() {
    if (m_running)
        StopAcquisition();
    else
        StartAcquisition();
}

void CObjectInfoDlg::OnGenerateClicked() {
    if (!IsConnected()) {
        ShowError(kTextNotConnected);
        return;
    }
    const auto& run = Hooks().runThresholdGeneration;
    if (!run) {
        DbgOutputA(2, "Threshold generation is not available.\r\n");
        return;
    }
    // Joined here so the worker is not using the device while the generation does.
    StopAcquisition();
    // Only a result of 1 makes the page read the configuration back from the sensor and refresh
    // itself.
    if (run(this, m_device, Params().RangeResolution, kDefaultCoefficient, kDefaultCoefficient) == 1) {
        ParameterSet& params = m_params ? *m_params : m_defaultParams;
        CommandModeBracket commandMode(m_device);
        ReadSetting_RadarOperatorConfig(m_device, params);
        // Closed by hand, so command mode is not held open by the scope while the page updates.
        commandMode.Close();
        OnParametersChanged();
    }
    // Runs whatever the result was, even if no run was active before the click. Should the link
    // have gone meanwhile, the connection check reports it.
    StartAcquisition();
}

void CObjectInfoDlg::ShowError(int textId) { ShowErrorText(LoadStringById(textId)); }

void CObjectInfoDlg::ShowErrorText(const QString& text) {
    const QString caption = LoadStringById(kCaptionError);
    if (MessageBoxHook() && MessageBoxHook()(text, caption))
        return;
    // Window-modal without a nested event loop: the caller never waits on it.
    auto* box = new QMessageBox(QMessageBox::Critical, caption, text, QMessageBox::Ok, this);
    // Nobody keeps the pointer, so the box deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// ---- Worker thread ---------------------------------------------------------------------------

void CObjectInfoDlg::OnRealtimeReport(const RadarReport& report) {
    // Posted before the charts ask for their repaints and ahead of pending ones, so the target
    // text never waits behind a chart paint. The report is already stored for it.
    QCoreApplication::postEvent(this, new QEvent(kReportArrivedEvent), Qt::HighEventPriority);
    // Still on the worker thread, so the chart set takes in the report here while the page handles
    // its own event later.
    m_chartSet->Feed(report);
}

// Only posts: stopping from here would make the worker wait for its own end.
void CObjectInfoDlg::OnRealtimeLinkLost() { QCoreApplication::postEvent(this, new QEvent(kLinkLostEvent)); }

namespace {
// Carries the finished message across threads, so nothing refers to the worker's strings once the
// callback has returned.
class CSaveFailedEvent : public QEvent {
public:
    explicit CSaveFailedEvent(QString text) : QEvent(CObjectInfoDlg::kSaveFailedEvent), text(std::move(text)) {}
    const QString text;
};
}  // namespace

void CObjectInfoDlg::OnRealtimeSaveFailed(const std::string& path, const std::string& error, uint64_t bytesWritten) {
    // The path is converted as UTF-8, the error text in the system's local encoding. The event
    // queue owns the event from here on.
    QCoreApplication::postEvent(this, new CSaveFailedEvent(CaptureWriteFailedText(
                                          QString::fromStdString(path), QString::fromLocal8Bit(error.c_str()),
                                          bytesWritten)));
}

void CObjectInfoDlg::OnRealtimeModeRefused(const std::string& failure) {
    // Shown and handled as a failed save: the run stops and says why, once.
    QCoreApplication::postEvent(this, new CSaveFailedEvent(EngineeringModeFailedText(QString::fromStdString(failure))));
}

// ---- Events ----------------------------------------------------------------------------------

bool CObjectInfoDlg::event(QEvent* event) {
    if (event->type() == kReportArrivedEvent) {
        RefreshTargetText();
        // Emitted after the refresh, so a listener finds the text already updated.
        emit reportHandled();
        return true;
    }
    if (event->type() == kLinkLostEvent) {
        StopForLostLink();
        return true;
    }
    if (event->type() == kSaveFailedEvent) {
        // The run is stopped before the message opens, so the page behind it already looks
        // stopped. The message appears even if the user stopped the run first.
        if (m_running)
            StopAcquisition();
        // The cast relies on this event type being posted only as a CSaveFailedEvent.
        ShowErrorText(static_cast<CSaveFailedEvent*>(event)->text);
        return true;
    }
    return QWidget::event(event);
}

void CObjectInfoDlg::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;  // the main window coming back from the task bar, not a page choice
    UpdateWarningButton();
    RefreshTargetText();
    CopyThresholds();
    m_chartSet->ResetToThresholds();
    // Checked here so that merely opening the page without a sensor gives the stopped look instead
    // of the error message.
    if (IsConnected())
        StartAcquisition();
    else
        StopAcquisition();
}

void CObjectInfoDlg::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, such as minimising, and leaves the run
    // going.
    if (!event->spontaneous())
        StopAcquisition();
}

void CObjectInfoDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    // Accepting the keys without acting on them stops them from travelling on to the parent
    // widget.
    case Qt::Key_Enter: event->accept(); return;
    default: QWidget::keyPressEvent(event);
    }
}

bool CObjectInfoDlg::eventFilter(QObject* watched, QEvent* event) {
    // The legends sit below the top of the plot, which moves with the chart's size.
    // Queued, so the chart has laid out its new plot first.
    if (event->type() == QEvent::Resize && (watched == m_charts[0] || watched == m_charts[1])) {
        auto* chart = static_cast<CWaveWnd*>(watched);
        // With the page as context, a queued call is dropped if the page is destroyed first.
        QMetaObject::invokeMethod(this, [this, chart] { m_chartSet->PlaceLegends(chart); }, Qt::QueuedConnection);
    }
    // The resize is only observed; the event goes on to the chart as usual.
    return QWidget::eventFilter(watched, event);
}

int CObjectInfoDlg::OnBeforeDraw(QPainter*, const QRect&, uint64_t) { return 0; }

void CObjectInfoDlg::OnAfterDraw(QPainter*, const QRect&, uint64_t) {
    // Keeps the warning button above the text it overlaps.
    if (PowerAbnormal() && m_warningButton->isVisible())
        m_warningButton->update();
}
