/*
 * Runs the capture page: it records radar frames or loads a capture file into one scan, and shows
 * that scan in three charts and a heat map. Start hands a request to the run object, whose worker
 * fills the scan's arrays and asks for repaints; the end comes back as a posted event and is
 * handled on the interface thread. Changes of slice length, gate or scale pass through
 * ApplySliceLength, which ends a run before the arrays are resized and then shows the whole slice
 * again. m_loadMode tells a load from a capture throughout and has to be set before Start.
 */
#include "PathElision.h"
#include "DataProcessDlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "AppConfig.h"
#include "CDigitalEdit.h"
#include "CaptureCharts.h"
#include "CsvOutput.h"
#include "DialogTexts.h"
#include "FrameSeriesSummary.h"
#include "HeatMapWnd.h"
#include "Korvel_Common.h"
#include "NoiseScanCsv.h"
#include "StorageRate.h"
#include "SleepInhibitor.h"
#include "StringTable.h"
#include "UiTexts.h"
#include "WaveWnd.h"

namespace {

constexpr int kCaptionError = 10000;
constexpr int kTextNotConnected = 10103;
constexpr int kCaptionStorage = 10120;
constexpr int kTextStorage = 10121;
constexpr int kTextCapture = 10200;
constexpr int kTextStopCapture = 10201;
constexpr int kTextExportCsv = 10240;
constexpr int kTextExportChosenGate = 10241;
constexpr int kTextExportAllGates = 10242;
constexpr int kTextCsvFilter = 10243;
constexpr int kTextCsvNotWritten = 10244;
constexpr int kTextHeatMapLabel = 10255;
constexpr int kTextHeatMapMotion = 10256;
constexpr int kTextHeatMapMotionless = 10257;
// Seconds, set as the limits of the slice duration edit; the upper one is a day.
constexpr uint32_t kMinScanTime = 10;
constexpr uint32_t kMaxScanTime = 86400;
constexpr int kMaxSavePathChars = 260;

// Worker end, tagged with its run so that a late one never ends the next run.
class CWorkerEndedEvent : public QEvent {
public:
    // The number is fixed when the event is made, so a later Start does not change it.
    explicit CWorkerEndedEvent(uint64_t run) : QEvent(CDataProcessDlg::kWorkerEndedEvent), run(run) {}
    const uint64_t run;
};

QString EmptySliceText() {
    return TranslateUiText(
        "The slice length is 0 frames (\"ScanTime\" x \"RadarDataFPS\"), so nothing can be captured or loaded. "
        "Set a slice duration of 10 to 86400 seconds and a frame rate above 0.");
}

}  // namespace

CDataProcessDlg::CDataProcessDlg(QWidget* parent) : QWidget(parent), m_run(std::make_unique<CNoiseScanRun>(m_scan)) {
    setObjectName("DataProcessDlg");
    CBaseStringW folder;
    GetProgramPathA(0, folder);
    m_programFolder = folder;
    CreateControls();
    m_messageBox = Korvel_AutoDisappearMB_Create(this);
    m_waitingDlg = Korvel_WaitingDlg_Create(this);
    m_inhibitor = new CSleepInhibitor(QStringLiteral("quenta-tool"), this);

    m_scanTimeEdit->SetKind(DigitalKind::UInt32);
    m_scanTimeEdit->SetLowerLimit(kMinScanTime, 1e-16);
    m_scanTimeEdit->SetUpperLimit(kMaxScanTime, 1e-16);
    // The edits below and the charts' set-up both read m_settings, so loading comes first.
    LoadSettings();
    m_scanTimeEdit->setText(QString::number(int32_t(m_scanTime)));
    m_savePathEdit->setText(QString::fromStdString(m_settings.SaveFilePath));

    // The charts hold references to m_settings and m_scan and draw from them later; both have to
    // outlive the charts.
    m_charts = std::make_unique<CCaptureCharts>(m_chartWnds[0], m_chartWnds[1], m_chartWnds[2], m_settings, m_scan);
    m_charts->Configure(m_scale);
    // The heat map reads the same summaries as the charts, looked up through m_charts at each
    // read.
    m_heatMapSpans = std::make_unique<CSummarySpans>([this](std::span<const int> indices, const auto& read) {
        m_charts->Summary().ReadSet(indices, read);
    });
    m_heatMap->SetSummary(m_heatMapSpans.get());
    ApplySliceLength();
    FillRangeList();
}

// The order matters. The worker has to end before the scan goes, and the settings are taken from
// the path edit while it still exists. The heat map is a child widget that QWidget's destructor
// deletes after this class's members are gone, so it lets go of m_heatMapSpans first.
CDataProcessDlg::~CDataProcessDlg() {
    Stop();
    m_heatMap->SetSummary(nullptr);
    StoreSettings();
    Korvel_AutoDisappearMB_Destroy(m_messageBox);
    Korvel_WaitingDlg_Destroy(m_waitingDlg);
}

void CDataProcessDlg::CreateControls() {
    const auto label = [this](int id) {
        auto* text = new QLabel(LoadDialogText(dlg::kCapturePage, id), this);
        return text;
    };
    QLabel* sliceLabel = label(dlg::kCaptureSliceLabel);
    m_scanTimeEdit = new CDigitalEdit(this);
    m_scanTimeEdit->setObjectName("scanTimeEdit");
    m_scanTimeEdit->SetAccessibleLabel(sliceLabel->text());
    sliceLabel->setBuddy(m_scanTimeEdit);
    connect(m_scanTimeEdit, &CXEdit::changeReported, this, &CDataProcessDlg::OnScanTimeChanged);

    QLabel* rangeLabel = label(dlg::kCaptureRangeLabel);
    m_rangeList = new QComboBox(this);
    m_rangeList->setObjectName("rangeList");
    m_rangeList->setAccessibleName(rangeLabel->text());
    rangeLabel->setBuddy(m_rangeList);
    connect(m_rangeList, &QComboBox::currentIndexChanged, this, &CDataProcessDlg::OnRangeChanged);

    QLabel* pathLabel = label(dlg::kCaptureSavePathLabel);
    m_savePathEdit = new QLineEdit(this);
    m_savePathEdit->setObjectName("savePathEdit");
    m_savePathEdit->setMaxLength(kMaxSavePathChars);
    InstallMiddleElision(m_savePathEdit);
    m_savePathEdit->setAccessibleName(pathLabel->text());
    pathLabel->setBuddy(m_savePathEdit);
    m_browseButton = new QPushButton(LoadDialogText(dlg::kCapturePage, IDC_BROWSE), this);
    m_browseButton->setObjectName("browseButton");
    m_browseButton->setAccessibleName(pathLabel->text() + QStringLiteral(" ..."));
    // The style widens every text button to a word's width; "..." needs far less, and on a narrow
    // window the save path is what would lose that room.
    const QFontMetrics browseMetrics = m_browseButton->fontMetrics();
    // Text width plus two line heights: a text 10 pixels wide in a font 16 high allows at most 42.
    m_browseButton->setMaximumWidth(browseMetrics.horizontalAdvance(m_browseButton->text()) + 2 * browseMetrics.height());
    connect(m_browseButton, &QPushButton::clicked, this, &CDataProcessDlg::OnBrowseClicked);
    m_captureButton = new QPushButton(LoadStringById(kTextCapture), this);
    m_captureButton->setObjectName("captureButton");
    connect(m_captureButton, &QPushButton::clicked, this, &CDataProcessDlg::OnCaptureClicked);
    m_loadButton = new QPushButton(LoadDialogText(dlg::kCapturePage, IDC_LOAD), this);
    m_loadButton->setObjectName("loadButton");
    connect(m_loadButton, &QPushButton::clicked, this, &CDataProcessDlg::OnLoadClicked);
    m_exportButton = new QPushButton(LoadStringById(kTextExportCsv), this);
    m_exportButton->setObjectName("exportCsvButton");
    auto* exportMenu = new QMenu(m_exportButton);
    exportMenu->setObjectName("exportCsvMenu");
    QAction* chosenGate = exportMenu->addAction(LoadStringById(kTextExportChosenGate));
    chosenGate->setObjectName("exportChosenGateAction");
    connect(chosenGate, &QAction::triggered, this, [this] { ExportCsv(false); });
    QAction* allGates = exportMenu->addAction(LoadStringById(kTextExportAllGates));
    allGates->setObjectName("exportAllGatesAction");
    connect(allGates, &QAction::triggered, this, [this] { ExportCsv(true); });
    m_exportButton->setMenu(exportMenu);

    static constexpr int kTitles[3] = {10210, 10220, 10230};
    // Chart i answers to the id IDC_MOTION_CHART + i, in its object name here and in Chart().
    for (int i = 0; i < 3; ++i) {
        m_chartWnds[i] = new CWaveWnd(this);
        m_chartWnds[i]->setObjectName(QStringLiteral("chart%1").arg(IDC_MOTION_CHART + i));
        m_chartWnds[i]->setAccessibleName(LoadStringById(kTitles[i]));
        m_chartWnds[i]->installEventFilter(this);
        connect(m_chartWnds[i], &CWaveWnd::doubleClicked, this, &CDataProcessDlg::ResetWindow);
    }

    m_heatMap = new CHeatMapWnd(this);
    m_heatMap->setObjectName(QStringLiteral("chart%1").arg(IDC_HEAT_MAP));
    m_heatMap->setAccessibleName(LoadStringById(10250));
    m_heatMap->installEventFilter(this);
    connect(m_heatMap, &CHeatMapWnd::doubleClicked, this, &CDataProcessDlg::ResetWindow);
    QLabel* heatMapLabel = new QLabel(LoadStringById(kTextHeatMapLabel), this);
    m_heatMapKind = new QComboBox(this);
    m_heatMapKind->setObjectName("heatMapKind");
    // The order counts: ShowHeatMap takes index 1 as motionless.
    m_heatMapKind->addItems({LoadStringById(kTextHeatMapMotion), LoadStringById(kTextHeatMapMotionless)});
    m_heatMapKind->setAccessibleName(heatMapLabel->text());
    heatMapLabel->setBuddy(m_heatMapKind);
    connect(m_heatMapKind, &QComboBox::currentIndexChanged, this, [this] { ShowHeatMap(); });

    auto* top = new QHBoxLayout;
    top->addWidget(sliceLabel);
    top->addWidget(m_scanTimeEdit);
    top->addWidget(rangeLabel);
    top->addWidget(m_rangeList);
    top->addWidget(pathLabel);
    top->addWidget(m_savePathEdit, 1);
    top->addWidget(m_browseButton);
    top->addWidget(m_captureButton);
    top->addWidget(m_loadButton);
    top->addWidget(m_exportButton);
    auto* gates = new QHBoxLayout;
    gates->addWidget(m_chartWnds[0]);
    gates->addWidget(m_chartWnds[1]);
    auto* page = new QVBoxLayout(this);
    page->addLayout(top);
    // The upper charts get three parts of the height and the bottom row two.
    page->addLayout(gates, 3);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_chartWnds[2], 1);
    // The heat map's choice sits above it, where the top row has no room left.
    auto* heatMapRow = new QHBoxLayout;
    heatMapRow->addWidget(heatMapLabel);
    heatMapRow->addWidget(m_heatMapKind);
    heatMapRow->addStretch(1);
    auto* heatMapColumn = new QVBoxLayout;
    heatMapColumn->addLayout(heatMapRow);
    heatMapColumn->addWidget(m_heatMap, 1);
    bottom->addLayout(heatMapColumn, 1);
    page->addLayout(bottom, 2);
}

void CDataProcessDlg::LoadSettings() {
    const XMLNode section = GetAppConfigSection(kDataProcessSection);
    m_settings.Load([&section](const char* key) { return section.GetAttributeValue(key); }, m_programFolder);
    m_scanTime = m_settings.ScanTime;
}

// Works on a copy, so m_settings keeps the values it was loaded with; the current duration lives
// in m_scanTime and the current save path in its edit.
void CDataProcessDlg::StoreSettings() const {
    DataProcessSettings settings = m_settings;
    settings.ScanTime = m_scanTime;
    settings.SaveFilePath = m_savePathEdit->text().left(kMaxSavePathChars).toStdString();
    XMLNode section = GetAppConfigSection(kDataProcessSection);
    settings.Store(SectionWriter(section), m_programFolder);
}

// Keeps the pointer without owning it; null brings back the page's own defaults through Params().
// The list is refilled even when the resolution is the same.
void CDataProcessDlg::SetParameterSet(ParameterSet* params) {
    m_params = params;
    FillRangeList();
    ApplySliceLength();
}

const ParameterSet& CDataProcessDlg::Params() const { return m_params ? *m_params : m_defaultParams; }

// Rewrites the list as distances, gate times resolution: at 0.7 m, gate 3 reads 2.1. Without the
// blocker, clearing and refilling would report index changes to OnRangeChanged, and the first item
// added would set the chosen gate to 0.
void CDataProcessDlg::FillRangeList() {
    // Remembered so that ApplySliceLength can tell when the list is out of date.
    m_listResolution = Params().RangeResolution;
    const QSignalBlocker quiet(m_rangeList);
    m_rangeList->clear();
    for (int gate = 0; gate < kRadarGateCount; ++gate)
        m_rangeList->addItem(QString::asprintf("%.1f", gate * Params().RangeResolution));
    m_rangeList->setCurrentIndex(m_rangeIndex);
}

bool CDataProcessDlg::IsConnected() const { return m_device && Korvel_Interface_RadarDevice_IsConnected(m_device); }

QWidget* CDataProcessDlg::Control(int id) const {
    switch (id) {
    case IDC_SCAN_TIME: return m_scanTimeEdit;
    case IDC_SAVE_PATH: return m_savePathEdit;
    case IDC_BROWSE: return m_browseButton;
    case IDC_RANGE_LIST: return m_rangeList;
    case IDC_CAPTURE: return m_captureButton;
    case IDC_LOAD: return m_loadButton;
    case IDC_EXPORT_CSV: return m_exportButton;
    case IDC_HEAT_MAP_KIND: return m_heatMapKind;
    case IDC_HEAT_MAP: return m_heatMap;
    default: return Chart(id);
    }
}

CWaveWnd* CDataProcessDlg::Chart(int id) const {
    // Needs the ids of the motion, motionless and range charts to be consecutive, in the order of
    // m_chartWnds.
    return id >= IDC_MOTION_CHART && id <= IDC_RANGE_CHART ? m_chartWnds[id - IDC_MOTION_CHART] : nullptr;
}

void CDataProcessDlg::SetScaleFactor(double scale) {
    m_scale = scale;
    // Configure empties the charts, so the window has to be shown again even when the slice length
    // is unchanged.
    m_charts->Configure(scale);
    ApplySliceLength();
}

// Shared by changes of duration, gate, scale and parameter set. The arrays are resized just when
// the frame count differs, and a running capture or load is then ended; otherwise the run goes on
// and the views are refreshed. The window goes back to the whole slice either way.
void CDataProcessDlg::ApplySliceLength() {
    // The parameter set may have been read anew since (a connection), with another resolution.
    if (Params().RangeResolution != m_listResolution)
        FillRangeList();
    // Duration times frame rate: 600 s at 7 frames a second make 4200 frames.
    const int frames = SliceLengthFrames(m_scanTime, m_settings.RadarDataFPS);
    if (frames != m_scan.SliceLength()) {
        // The worker writes into the arrays; they can only go once it has ended.
        if (m_running)
            Stop();
        if (!m_scan.Resize(frames))
            DbgOutputA(2, "Noise scan: no memory for %d frames.\r\n", frames);
    }
    ResetWindow();
}

void CDataProcessDlg::ResetWindow() { ShowWindow({0, m_scan.SliceLength()}); }

// Charts and heat map take the same window from here, so they stay in step.
void CDataProcessDlg::ShowWindow(const TimeWindow& window) {
    m_window = window;
    m_charts->Show(window, m_rangeIndex, Params());
    ShowHeatMap();
}

void CDataProcessDlg::ShowHeatMap() {
    HeatMapView view;
    view.window = m_window;
    view.motionless = m_heatMapKind->currentIndex() == 1;
    // The colour scale spans what the energy chart of the same kind shows.
    const CaptureChartSettings& chart = view.motionless ? m_settings.Motionless : m_settings.Motion;
    view.dbMin = double(chart.ValueDisplayMin);
    view.dbMax = double(chart.ValueDisplayMax);
    view.framesPerSecond = m_settings.RadarDataFPS;
    view.rangeResolution = Params().RangeResolution;
    // Follows the motion chart, so time runs the same way in both.
    view.mirrorX = m_chartWnds[0]->MirrorX != 0;
    view.scale = m_scale;
    m_heatMap->SetView(view);
}

void CDataProcessDlg::OnScanTimeChanged() {
    bool ok = false;
    const int value = m_scanTimeEdit->text().toInt(&ok);
    // Text that is not a whole number from 0 up leaves the last duration in force.
    if (ok && value >= 0)
        m_scanTime = uint32_t(value);
    ApplySliceLength();
}

void CDataProcessDlg::OnRangeChanged(int index) {
    // A cleared list reports -1, which keeps the gate chosen before.
    if (index >= 0 && index < kRadarGateCount)
        m_rangeIndex = index;
    ApplySliceLength();
}

// ---- Running -------------------------------------------------------------------------------

bool CDataProcessDlg::Start() {
    // Refusals come before anything changes, so a failed check leaves the page as it was. A load
    // needs no device.
    if (m_scan.SliceLength() <= 0) {
        ShowMessageBox(EmptySliceText(), LoadStringById(kCaptionError), QMessageBox::Critical);
        return false;
    }
    if (!m_loadMode && !IsConnected()) {
        ShowMessageBox(LoadStringById(kTextNotConnected), LoadStringById(kCaptionError), QMessageBox::Critical);
        return false;
    }
    m_captureEndedByLostLink = false;
    DbgOutputA(2, "Start Noise scan.\r\n");
    // The folder is created for a capture alone; a load just reads.
    const std::string savePath = m_savePathEdit->text().toStdString();
    if (!m_loadMode)
        RecursiveCreateDirectoryW(savePath);
    // Set ahead of the worker; if it fails to start, Stop below undoes both lines.
    m_running = true;
    SetRunningControls(true);

    // Thresholds are taken as they stand now; no other call on this page renews them during the
    // run.
    m_scan.SetThresholds(MakeNoiseScanThresholds(Params().TriggerThreshold, Params().RangeResolution));
    NoiseScanRunRequest request;
    request.load = m_loadMode;
    request.loadPath = m_loadPath;
    request.saveFolder = savePath;
    request.device = m_device;
    // Raised before the worker starts, because OnNoiseScanEnded stamps its event with this number
    // and may run straight away. An end posted by run 4 that arrives once run 5 has begun is then
    // dropped in event().
    ++m_runGeneration;
    if (!m_run->Start(request, this)) {
        Stop();
        return false;
    }
    m_inhibitor->Inhibit(m_loadMode ? QStringLiteral("Loading capture data") : QStringLiteral("Capturing data"));
    if (m_loadMode)
        ShowWaitingDialog(TranslateUiText("Loading Capture Data..."));
    else
        HideWaitingDialog();  // a load stopped just before may not have reported its end yet
    return true;
}

void CDataProcessDlg::StopForLostLink() {
    // Noted before Stop clears m_running. A load is stopped too, but not marked as ended by the
    // link.
    if (m_running && !m_loadMode)
        m_captureEndedByLostLink = true;
    Stop();
}

// Starts a capture whatever the last run was, since that may have been a load; false when a run is
// already on or Start refuses.
bool CDataProcessDlg::ResumeCapture() {
    if (m_running)
        return false;
    m_loadMode = false;
    return Start();
}

// Callers that resize or destroy the scan rely on the worker having ended when m_run->Stop()
// returns. Also called with no run on, as when the page is hidden. The generation stays as it is,
// so the end event of the stopped run is still handled, and closes the waiting dialog, unless
// another run has begun.
void CDataProcessDlg::Stop() {
    m_run->Stop();
    m_running = false;
    SetRunningControls(false);
    m_inhibitor->Release();
    DbgOutputA(2, "Stop Noise scan.\r\n");
}

// During a capture its button stays live to stop it and loading is barred; during a load the
// capture button is barred and another file may be chosen. Reads m_loadMode, which has to be
// current before the call.
void CDataProcessDlg::SetRunningControls(bool running) {
    m_captureButton->setText(LoadStringById(running ? kTextStopCapture : kTextCapture));
    for (QWidget* control : {static_cast<QWidget*>(m_scanTimeEdit), static_cast<QWidget*>(m_savePathEdit),
                             static_cast<QWidget*>(m_browseButton)})
        control->setEnabled(!running);
    m_captureButton->setEnabled(!running || !m_loadMode);
    m_loadButton->setEnabled(!running || m_loadMode);
    // The worker is still writing the arrays.
    m_exportButton->setEnabled(!running);
}

void CDataProcessDlg::OnCaptureClicked() {
    // The button is disabled during a load, so what is stopped here is a capture.
    if (m_running) {
        Stop();
        return;
    }
    m_loadMode = false;
    if (!Start())
        return;
    CBaseStringW size;
    FormatFileSizeW(StorageBytesPerHour(m_settings.RadarDataFPS), size);
    QString text = LoadStringById(kTextStorage);
    // The stored text carries a C-style %s, which QString::arg would not fill.
    text.replace(QLatin1String("%s"), QString::fromStdString(size));
    ShowStorageNotice(text, LoadStringById(kCaptionStorage));
}

void CDataProcessDlg::OnLoadClicked() {
    const std::string savePath = m_savePathEdit->text().toStdString();
    // The first time, the dialog suggests RadarData.dat in the save folder; later it starts from
    // the last file chosen.
    if (m_loadPath.empty()) {
        CBaseStringW initial;
        CombinePathNameW(initial, savePath, "RadarData.dat");
        m_loadPath = initial;
    }
    const QString chosen = ChooseCaptureFile(QString::fromStdString(m_loadPath));
    if (chosen.isEmpty())
        return;
    // Asked after the dialog closes: cancelling leaves a load under way, and one may have ended
    // while the dialog was open.
    if (m_running)
        Stop();
    m_loadPath = chosen.toStdString();
    m_loadMode = true;
    Start();
}

void CDataProcessDlg::OnBrowseClicked() {
    const QString folder = ChooseCaptureFolder(m_savePathEdit->text());
    if (!folder.isEmpty())
        m_savePathEdit->setText(folder);
}

// Writes the frames of the window shown, for the chosen gate or, passing -1, for all of them.
// Refused during a run, when the worker may still be writing the arrays.
void CDataProcessDlg::ExportCsv(bool allGates) {
    if (m_running)
        return;
    // Beside the loaded file, under its name.
    QString suggested = m_loadPath.empty() ? QDir(m_savePathEdit->text()).filePath(QStringLiteral("RadarData"))
                                           : QString::fromStdString(m_loadPath);
    // Run.DAT becomes Run.csv, while a name without the suffix just gains .csv.
    static const QRegularExpression datSuffix(QStringLiteral("\\.dat$"), QRegularExpression::CaseInsensitiveOption);
    suggested.remove(datSuffix);
    const QString path = ChooseCsvFile(suggested + QStringLiteral(".csv"));
    if (path.isEmpty())
        return;
    // Written beside the target and renamed over it once whole, so a failed export never leaves
    // half a file under the chosen name.
    const std::string target = path.toStdString(), part = target + ".part";
    std::FILE* stream = std::fopen(part.c_str(), "wb");
    bool ok = stream != nullptr;
    // errno is read at once, before another call can change it.
    QString reason = ok ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    if (ok) {
        CCsvOutput out(stream);
        ok = WriteNoiseScanCsv(m_scan, m_window.start, m_window.end, m_settings.RadarDataFPS,
                               allGates ? -1 : m_rangeIndex, out);
        // The call stands left of && so that flushing, and closing below, happen even after a
        // failed write; ok stays false once it has failed.
        ok = out.Flush() && ok;
        ok = std::fclose(stream) == 0 && ok;
        // Skipped unless everything before it succeeded, so a partial file does not replace an
        // earlier export.
        ok = ok && std::rename(part.c_str(), target.c_str()) == 0;
        if (!ok) {
            // Taken before remove(), which may set errno itself.
            reason = QString::fromLocal8Bit(std::strerror(errno));
            std::remove(part.c_str());
        }
    }
    if (!ok)
        ShowMessageBox(LoadStringById(kTextCsvNotWritten).arg(path, reason), LoadStringById(kCaptionError),
                       QMessageBox::Critical);
}

void CDataProcessDlg::OnWorkerEnded() {
    // A capture that ends by itself with the device gone is put down to the lost link; this is
    // settled before Stop clears m_running.
    if (m_running && !m_loadMode && !IsConnected())
        m_captureEndedByLostLink = true;
    if (m_running)
        Stop();
    // Both reports are for captures; a load skips them. The boxes open without blocking, so the
    // steps below run at once.
    if (const std::optional<CaptureWriteFailure> failure = m_run->WriteFailure(); failure && !m_loadMode)
        ShowMessageBox(CaptureWriteFailedText(QString::fromStdString(failure->path),
                                              QString::fromLocal8Bit(failure->error.c_str()),
                                              failure->bytesWritten),
                       LoadStringById(kCaptionError), QMessageBox::Critical);
    if (const std::optional<std::string> failure = m_run->ModeFailure(); failure && !m_loadMode)
        ShowMessageBox(EngineeringModeFailedText(QString::fromStdString(*failure)), LoadStringById(kCaptionError),
                       QMessageBox::Critical);
    // A last repaint, so the views show the arrays as the worker left them.
    m_charts->FeedEnergyWaves();
    m_heatMap->RequestRepaint();
    HideWaitingDialog();
    // Sent last: a receiver that calls ResumeCapture finds m_running already cleared.
    emit runEnded();
}

// ---- Worker thread ---------------------------------------------------------------------------

void CDataProcessDlg::OnNoiseScanFrame() {
    // Called on the worker, so it goes no further than repaint requests.
    m_charts->FeedEnergyWaves();
    m_heatMap->RequestRepaint();
}

void CDataProcessDlg::OnNoiseScanEnded() {
    // postEvent may be called from any thread and takes over the event, which event() then handles
    // on the interface thread.
    QCoreApplication::postEvent(this, new CWorkerEndedEvent(m_runGeneration.load()));
}

// ---- Seams -----------------------------------------------------------------------------------

void CDataProcessDlg::ShowMessageBox(const QString& text, const QString& caption, QMessageBox::Icon icon) {
    // Window-modal without a nested event loop: the caller never waits on it.
    auto* box = new QMessageBox(icon, caption, text, QMessageBox::Ok, this);
    // open() returns at once and nothing here keeps the pointer, so the box has to delete itself
    // when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void CDataProcessDlg::ShowStorageNotice(const QString& text, const QString& caption) {
    Korvel_AutoDisappearMB_Show(m_messageBox, text, caption, KORVEL_MB_ICONINFORMATION, 0);
}

// An empty result means the choice was cancelled, here and in the two choosers below.
QString CDataProcessDlg::ChooseCaptureFolder(const QString& current) {
    return QFileDialog::getExistingDirectory(this, QString(), current);
}

QString CDataProcessDlg::ChooseCaptureFile(const QString& initialPath) {
    return QFileDialog::getOpenFileName(this, QString(), initialPath,
                                        QStringLiteral("Download Files (*.dat);;All Files (*)"));
}

QString CDataProcessDlg::ChooseCsvFile(const QString& suggestedPath) {
    return QFileDialog::getSaveFileName(this, QString(), suggestedPath, LoadStringById(kTextCsvFilter));
}

void CDataProcessDlg::ShowWaitingDialog(const QString& text) { Korvel_WaitingDlg_Show(m_waitingDlg, 0, 0, text); }

void CDataProcessDlg::HideWaitingDialog() { Korvel_WaitingDlg_Hide(m_waitingDlg); }

// ---- Events ----------------------------------------------------------------------------------

bool CDataProcessDlg::event(QEvent* event) {
    if (event->type() == kWorkerEndedEvent) {
        // A late end of an earlier run is taken as handled and dropped.
        if (static_cast<CWorkerEndedEvent*>(event)->run == m_runGeneration.load())
            OnWorkerEnded();
        return true;
    }
    return QWidget::event(event);
}

void CDataProcessDlg::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a minimised window is restored; the
    // page has not been switched then and keeps its window.
    if (!event->spontaneous())
        ApplySliceLength();
}

void CDataProcessDlg::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Leaving the page ends the run, while minimising the window, a spontaneous hide, lets it go
    // on.
    if (!event->spontaneous())
        Stop();
}

void CDataProcessDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    // Accepted and dropped, so these keys do not travel on to a parent, where a dialog would close
    // or press its default button.
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: event->accept(); return;
    default: QWidget::keyPressEvent(event);
    }
}
