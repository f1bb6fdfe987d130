/*
 * Runs the firmware window: it loads a skin chosen by language, binds the skin's controls by
 * object name and turns clicks into tasks or dialogs. The constructor works in a fixed order, with
 * the skin first, then the controls, the settings and last the signal connections. The image path
 * lives in m_downloadPath, which follows the path field, and OnDownloadButton copies it to
 * m_taskPath for the task. The window owns its CFirmwareSession and passes serial settings and the
 * chosen partition on to it.
 */
#include "DownloadDlg.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QUiLoader>
#include <QVBoxLayout>

#include "AppConfig.h"
#include "PathElision.h"
#include "SettingsPaths.h"
#include "FirmwareTexts.h"
#include "SkinFolder.h"
#include "StringTable.h"

namespace {

constexpr int kMaxPathChars = 259;

// The limit counts QString's UTF-16 units, not bytes: 259 letters "ü" are kept whole and become
// 518 bytes of UTF-8. Anything longer is cut without notice.
std::string CutPath(const std::string& path) {
    return QString::fromStdString(path).left(kMaxPathChars).toStdString();
}

// The process language is the one the application chose from its settings at start.
std::vector<std::string> ProcessLanguages() {
    std::string chosen;
    if (XMLNode root = GetAppConfig().Document().FindChildElement(kAppConfigRootName); !root.IsEmpty())
        chosen = root.GetAttributeValue("Language").value_or("");
    const std::string resolved = ResolveUiLanguage(chosen);
    // Without a resolved language the list is empty, rather than holding one empty name for
    // SkinFolderForLanguages to match.
    return resolved.empty() ? std::vector<std::string>{} : std::vector<std::string>{resolved};
}

std::vector<std::string> UserLanguages() {
    std::vector<std::string> names;
    for (const QString& name : QLocale::system().uiLanguages())
        names.push_back(name.toStdString());
    return names;
}

}  // namespace

CDownloadDlg::CDownloadDlg(QWidget* parent)
    : QWidget(parent), m_session(std::make_unique<CFirmwareSession>()), m_owner(parent) {
    setObjectName("DownloadDlg");
    LoadSkin();
    m_runningMode = Control<QLabel>("RunningMode");
    m_deviceId = Control<QLabel>("DeviceId");
    m_appCombo = Control<QComboBox>("DownLoadAppCombo");
    m_downloadingInfo = Control<QLabel>("DownloadingInfoLable");
    m_fileSize = Control<QLabel>("FileSize");
    m_fileVerifyNum = Control<QLabel>("FileVerifyNum");
    m_progressText = Control<QLabel>("DownloadProgressText");
    m_progress = Control<QProgressBar>("DownloadProgress");
    m_infoEdit = Control<QTextEdit>("DownloadInfoEdit");
    m_filePath = Control<QLineEdit>("DownloadFilePath");
    InstallMiddleElision(m_filePath);
    m_infoEdit->setReadOnly(true);
    m_downloadingInfo->setVisible(false);
    ReadSettings();
    // Runs before ConnectControls, so filling the field does not yet trigger the textChanged
    // handler.
    SetDownloadPath(m_downloadPath);
    // These start disabled because no online version has been listed yet.
    for (const char* name : {"VersionCombo", "GetFWButton", "GetFWAndDownloadButton"})
        Control<QWidget>(name)->setEnabled(false);
    ConnectControls();
}

CDownloadDlg::~CDownloadDlg() {
    // The worker is stopped first because its tasks use the session; destroying the session closes
    // the port and the device handle.
    m_worker.StopThread();
    m_session.reset();
}

void CDownloadDlg::LoadSkin() {
    const std::string folder = SkinFolderForLanguages(ProcessLanguages(), UserLanguages());
    m_skinFile = QString::fromStdString(GetRuntimeFilesFolder() + "/" + folder + "/" + kDownloadSkinFile);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QFile file(m_skinFile);
    if (file.open(QIODevice::ReadOnly)) {
        QUiLoader loader;
        // The skin is parented to this window, so findChild reaches its controls and Qt deletes it
        // along with the window.
        m_skin = loader.load(&file, this);
    }
    if (!m_skin) {
        DbgOutputA(2, "Firmware window: skin %s could not be loaded.\r\n", m_skinFile.toUtf8().constData());
        m_skin = new QLabel(LoadStringById(kTextSkinMissing).arg(m_skinFile), this);
    }
    layout->addWidget(m_skin);
}

// A control of the skin; a missing one is replaced by a hidden stand-in, so the window still
// works (without it) instead of failing.
template <class T>
T* CDownloadDlg::Control(const char* name) {
    if (T* control = findChild<T*>(QString::fromLatin1(name)))
        return control;
    auto* standIn = new T(this);
    standIn->setObjectName(QString::fromLatin1(name));
    standIn->hide();
    DbgOutputA(2, "Firmware window: control %s missing from the skin.\r\n", name);
    return standIn;
}

void CDownloadDlg::ConnectControls() {
    auto onClick = [this](const char* name, auto handler) {
        connect(Control<QPushButton>(name), &QPushButton::clicked, this, handler);
    };
    onClick("UpdateFWInfoButton", [this] { StartTask(kTaskFirmwareInfo, "Download"); });
    onClick("PathButton", [this] { OnPathButton(); });
    onClick("DownloadButton", [this] { OnDownloadButton(); });
    onClick("CheckVersionButton", [this] { CheckOnlineVersions(); });
    onClick("GetFWButton", [this] { OnGetFWButton(); });
    onClick("GetFWAndDownloadButton", [this] { OnGetFWAndDownloadButton(); });
    onClick("ClearEditButton", [this] { OnClearEditButton(); });
    // Fires for typing and for setText alike. Text over the limit stays whole in the field, while
    // m_downloadPath and the tooltip hold the cut version. The handler does not store the path in
    // the settings.
    connect(m_filePath, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_downloadPath = text.left(kMaxPathChars).toStdString();
        m_filePath->setToolTip(QString::fromStdString(m_downloadPath));
    });
    connect(m_appCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Emptying the list reports index -1; the test ignores it, so the session keeps its last
        // partition until a real entry is selected.
        if (m_appCombo->count() > 0 && index >= 0)
            m_session->SetPartition(m_appCombo->itemData(index).toInt());
    });
}

void CDownloadDlg::ReadSettings() {
    XMLNode root = GetAppConfig().Document().FindChildElement(kAppConfigRootName);
    // The section is added if the configuration has none, so only a missing root leaves section
    // empty.
    XMLNode section = root.IsEmpty() ? XMLNode() : root.FindOrAppendChildElement("Download");
    std::optional<std::string> path = section.IsEmpty() ? std::nullopt : section.GetAttributeValue("DownloadFilePath");
    CBaseStringW programFolder;
    GetProgramPathW(0, programFolder);
    // An empty value is an empty path; a path this system cannot use gives the program folder.
    const std::optional<std::string> local =
        !path ? std::nullopt : path->empty() ? std::optional<std::string>("") : LocalSettingsPath(*path, programFolder);
    // A path that was never stored leaves local without a value too, and so also ends at the
    // program folder. An empty stored path does have a value and stays empty.
    m_downloadPath = CutPath(local ? *local : std::string(programFolder));
    std::string serviceUrl;
    if (!section.IsEmpty())
        section.ReadString("FirmwareServiceUrl", serviceUrl);
    // Called even when no address is configured, so the service code is set up before a click can
    // start a logon.
    Korvel_Upgrade_SetServiceUrl(serviceUrl);
}

void CDownloadDlg::SetDownloadPath(const std::string& path) {
    m_downloadPath = CutPath(path);
    const QString text = QString::fromStdString(m_downloadPath);
    m_filePath->setText(text);
    // Set directly because the handler that normally updates the tooltip is not connected during
    // construction, and setText emits nothing when the text is unchanged.
    m_filePath->setToolTip(text);
}

// The casts do not check ranges, so callers must pass values that fit: a byteSize of 264 would
// arrive as 8, and a negative baud as a huge rate.
void CDownloadDlg::SetSerialSettings(int port, int baud, int byteSize, int parity, int stopBits) {
    FirmwareSerialSettings settings;
    settings.port = port;
    settings.baud = uint32_t(baud);
    settings.byteSize = uint8_t(byteSize);
    settings.parity = uint8_t(parity);
    settings.stopBits = uint8_t(stopBits);
    m_session->SetSerialSettings(settings);
}

void CDownloadDlg::OnPathButton() {
    const QString chosen = ChooseImageFile(m_filePath->text());
    // An empty name means the dialog was cancelled; the field and the stored path then stay as
    // they were.
    if (chosen.isEmpty())
        return;
    SetDownloadPath(chosen.toStdString());
    // Stores m_downloadPath after SetDownloadPath has cut it, so the settings and the window hold
    // the same text.
    GetAppConfigSection("Download").SetAttributeString("DownloadFilePath", m_downloadPath);
}

QString CDownloadDlg::ChooseImageFile(const QString& initialPath) {
    return QFileDialog::getOpenFileName(nullptr, QString(), initialPath, "Download Files (*.bin);;All Files (*)");
}

void CDownloadDlg::ShowMessageBox(const QString& text, const QString& caption, QMessageBox::Icon icon) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, this);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // exec blocks the caller until the box is closed, while its own event loop keeps the interface
    // running.
    box.exec();
}

void CDownloadDlg::OnDownloadButton() {
    if (IsFileExistW(m_downloadPath)) {
        // The task gets its own copy, because editing the field changes m_downloadPath at once and
        // must not redirect a started download.
        m_taskPath = m_downloadPath;
        StartTask(kTaskDownload, "Download");
        return;
    }
    ShowMessageBox(LoadStringById(kTextBinOpenFailed), LoadStringById(kTextNote), QMessageBox::Critical);
}

void CDownloadDlg::OnClearEditButton() {
    m_infoEdit->setReadOnly(false);
    m_infoEdit->selectAll();
    m_infoEdit->clear();
    // Read-only mode is lifted just for the clearing and restored here, so the user cannot type
    // into the log.
    m_infoEdit->setReadOnly(true);
}
