// The main window: construction in the order the pieces depend on each other, destruction in
// reverse, keys, resizing and the About entry.
#include <QButtonGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <algorithm>

#include "AboutDlg.h"
#include "DataProcessDlg.h"
#include "DialogTexts.h"
#include "DownloadDlg.h"
#include "Korvel_Common.h"
#include "Korvel_Quenta_ToolDlg.h"
#include "PortWatcher.h"
#include "ObjectInfoDlg.h"
#include "PageButton.h"
#include "ParamSettingDlg.h"
#include "RunLog.h"
#include "StringTable.h"
#include "UiFont.h"
#include "UiTexts.h"

// Resources compiled into a static library need registering by the program that links it.
static void InitAppResources() { Q_INIT_RESOURCE(app); }

namespace {

constexpr int kStartWidth = 1240;
constexpr int kStartHeight = 660;
// Below this the pages' texts shrink past reading (unless the screen itself is smaller).
constexpr int kMinimumWidth = 1024;
constexpr int kMinimumHeight = 640;
// Room the window manager's frame and title bar take around the client area.
const QSize kFrameAllowance(16, 48);
constexpr int kDialogFontPoints = 9;
constexpr int kAboutStringId = 101;

QString WindowTitle() {
    CBaseStringW version;
    GetFileVersionW(QCoreApplication::applicationFilePath().toStdString(), version, 260);
    return QString("%1(v%2)").arg(LoadDialogText(dlg::kMainWindow, dlg::kCaption), QString::fromStdString(version));
}

}  // namespace

CKorvel_Quenta_ToolDlg::CKorvel_Quenta_ToolDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("Korvel_Quenta_Tool");
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    InitAppResources();
    setWindowIcon(QIcon(":/quenta-tool/quenta-tool.svg"));
    setWindowTitle(WindowTitle());
    setFont(UiFont(kDialogFontPoints));
    resize(kStartWidth, kStartHeight);
    // The log opens first, so that what the pages find while reading their settings reaches it.
    CBaseStringW programFolder;
    GetProgramPathW(0, programFolder);
    m_log.Open(programFolder);
    WriteStartupLog();
    new CMessageBoxLog(this);
    CreateControls();
    CreatePages();

    LoadSerialSettingsFromConfig();

    m_eula = Korvel_EULADlg_Create(this, "Tamsen-Pradix_TOOL", nullptr);
    // Asked once the window is on screen, so the agreement opens over it rather than before it.
    QTimer::singleShot(0, this, [this] { Korvel_EULADlg_CheckShowEULA(m_eula); });

    m_link.Create(this);
    m_paramPage->SetDevice(m_link.Device());
    m_realtimePage->SetDevice(m_link.Device());
    m_capturePage->SetDevice(m_link.Device());
    m_paramPage->SetParameterSet(&m_params);
    m_realtimePage->SetParameterSet(&m_params);
    m_capturePage->SetParameterSet(&m_params);

    const QRect pageArea = m_pageArea->geometry();
    for (QWidget* page : Pages())
        page->setGeometry(pageArea);

    CopySerialSettingsToFirmware();
    m_baudEdit->setText(QString::number(int32_t(m_link.Serial().baud)));

    m_pageArea->hide();
    m_version->hide();
    m_pageButtons->button(IDC_PAGE_PARAM)->setChecked(true);
    for (QWidget* page : Pages())
        page->hide();
    m_paramPage->show();
    m_connect->setEnabled(true);

    OnRefresh();
    StartPortWatch(1000);
    RecordLayout();
    FitIntoScreen();

    auto* about = new QShortcut(QKeySequence::HelpContents, this);
    connect(about, &QShortcut::activated, this, &CKorvel_Quenta_ToolDlg::ShowAbout);
}

CKorvel_Quenta_ToolDlg::~CKorvel_Quenta_ToolDlg() {
    StopRecoveryThreads();
    Korvel_EULADlg_Destroy(m_eula);
    m_eula = nullptr;
    // Pages save their settings sections and stop their workers as they go.
    delete m_paramPage;
    delete m_realtimePage;
    delete m_capturePage;
    delete m_downloadDlg;
    m_paramPage = nullptr;
    m_realtimePage = nullptr;
    m_capturePage = nullptr;
    m_downloadDlg = nullptr;
    m_link.Teardown();
    WriteSerialSettingsToConfig();
    m_log.Close();
}

QWidget* CKorvel_Quenta_ToolDlg::Control(int id) const {
    switch (id) {
    case IDC_REFRESH: return m_refresh;
    case IDC_PORT_LIST: return m_portList;
    case IDC_BAUD_EDIT: return m_baudEdit;
    case IDC_CONNECT: return m_connect;
    case IDC_VERSION: return m_version;
    case IDC_PAGE_AREA: return m_pageArea;
    default: return m_pageButtons->button(id);
    }
}

void CKorvel_Quenta_ToolDlg::CreateControls() {
    const QFont dialogFont = font();
    // Each control gets the window's font as its own, so the layout tool scales it.
    auto place = [&](QWidget* control, const char* name, int x, int y, int w, int h) {
        control->setObjectName(name);
        control->setFont(dialogFont);
        control->setGeometry(x, y, w, h);
    };
    constexpr int left = 12, width = 150;

    m_portList = new QComboBox(this);
    place(m_portList, "PortList", left, 12, width, 28);
    m_portList->setAccessibleName(TranslateUiText("Serial port"));
    m_refresh = new QPushButton(LoadDialogText(dlg::kMainWindow, IDC_REFRESH), this);
    place(m_refresh, "RefreshButton", left, 46, width, 30);
    m_baudEdit = new QLineEdit(this);
    place(m_baudEdit, "BaudEdit", left, 84, width, 28);
    m_baudEdit->setAccessibleName(TranslateUiText("Baud rate"));
    m_connect = new QPushButton(LoadStringById(10100), this);
    place(m_connect, "ConnectButton", left, 120, width, 38);
    m_connect->setDefault(true);
    m_version = new QLabel(LoadDialogText(dlg::kMainWindow, IDC_VERSION), this);
    place(m_version, "VersionText", left, 164, width, 44);
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_pageButtons = new QButtonGroup(this);
    m_pageButtons->setExclusive(true);
    const struct {
        int id;
        const char* name;
    } pages[] = {{IDC_PAGE_PARAM, "PageParamButton"},
                 {IDC_PAGE_REALTIME, "PageRealtimeButton"},
                 {IDC_PAGE_CAPTURE, "PageCaptureButton"},
                 {IDC_PAGE_FIRMWARE, "PageFirmwareButton"}};
    int y = 240;
    for (const auto& page : pages) {
        auto* button = new CPageButton(LoadDialogText(dlg::kMainWindow, page.id), this);
        place(button, page.name, left, y, width, 40);
        m_pageButtons->addButton(button, page.id);
        y += 48;
    }

    // About in plain sight, below the page buttons (it is also on F1 and the context menu).
    m_aboutButton = new QPushButton(LoadStringById(kAboutStringId), this);
    place(m_aboutButton, "AboutButton", left, kStartHeight - 44, width, 30);
    m_aboutButton->setFlat(true);
    connect(m_aboutButton, &QPushButton::clicked, this, &CKorvel_Quenta_ToolDlg::ShowAbout);

    m_pageArea = new QLabel(LoadDialogText(dlg::kMainWindow, IDC_PAGE_AREA), this);
    place(m_pageArea, "PageArea", left + width + 14, 8, kStartWidth - (left + width + 14) - 8, kStartHeight - 16);

    connect(m_refresh, &QPushButton::clicked, this, &CKorvel_Quenta_ToolDlg::OnRefresh);
    connect(m_portList, &QComboBox::currentIndexChanged, this, &CKorvel_Quenta_ToolDlg::OnPortSelected);
    connect(m_baudEdit, &QLineEdit::textChanged, this, &CKorvel_Quenta_ToolDlg::OnBaudEdited);
    connect(m_connect, &QPushButton::clicked, this, &CKorvel_Quenta_ToolDlg::OnConnectClicked);
    connect(m_pageButtons, &QButtonGroup::idClicked, this, &CKorvel_Quenta_ToolDlg::OnPageChosen);
}

void CKorvel_Quenta_ToolDlg::CreatePages() {
    m_paramPage = new CParamSettingDlg(this);
    m_realtimePage = new CObjectInfoDlg(this);
    m_capturePage = new CDataProcessDlg(this);
    m_downloadDlg = new CDownloadDlg(this);
    for (QWidget* page : Pages())
        page->setFont(font());
}

std::array<QWidget*, 4> CKorvel_Quenta_ToolDlg::Pages() const {
    return {m_paramPage, m_realtimePage, m_capturePage, m_downloadDlg};
}

void CKorvel_Quenta_ToolDlg::RecordLayout() {
    m_resizeTool.RemoveAllRecords();
    m_referenceSize = size();
    m_resizeTool.SetReferenceSize(m_referenceSize.width(), m_referenceSize.height());
    m_resizeTool.RecordChildren(this);
    m_resizeTool.SetWindow(this);
    m_resizeTool.SetInitialised(1);
}

void CKorvel_Quenta_ToolDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (isMinimized())
        return;
    double sx = 1.0, sy = 1.0;
    if (!m_resizeTool.ResizeChildren(width(), height(), &sx, &sy))
        return;
    m_scale = std::min(sx, sy);
    m_paramPage->SetScaleFactor(m_scale);
    m_realtimePage->SetScaleFactor(m_scale);
    m_capturePage->SetScaleFactor(m_scale);
}

void CKorvel_Quenta_ToolDlg::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape never close the window: only its close button does.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: event->accept(); return;
    default: QDialog::keyPressEvent(event);
    }
}

void CKorvel_Quenta_ToolDlg::contextMenuEvent(QContextMenuEvent* event) {
    const QString aboutText = LoadStringById(kAboutStringId);
    if (aboutText.isEmpty())
        return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(aboutText, this, &CKorvel_Quenta_ToolDlg::ShowAbout);
    menu->popup(event->globalPos());
}

void CKorvel_Quenta_ToolDlg::ShowAbout() {
    if (!m_about)
        m_about = new CAboutDlg(this, m_eula);
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

void CKorvel_Quenta_ToolDlg::FitIntoScreen() {
    // A screen smaller than the start size (a small laptop, or a large scale factor) gets the
    // window inside its available area; elsewhere it keeps the size its layout reads well at.
    const QScreen* shown = screen();
    if (!shown)
        return;
    const QRect available = shown->availableGeometry();
    const QSize room = available.size() - kFrameAllowance;
    setMinimumSize(QSize(kMinimumWidth, kMinimumHeight).boundedTo(room));
    const QSize fitted = size().boundedTo(room);
    if (fitted != size()) {
        resize(fitted);
        move(available.topLeft() + QPoint((available.width() - fitted.width()) / 2, 0));
    }
}
