#pragma once
// Firmware update page. Its layout is loaded at run time from the skin folder; it has a device
// handle of its own (in its session) and opens the port only for the length of each operation.
// Long operations run on one worker; every control change they make is carried to the interface
// thread.
#include <QMessageBox>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "FirmwareSession.h"
#include "FirmwareView.h"
#include "Korvel_Common.h"
#include "Korvel_Upgrade.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextEdit;

class CDownloadDlg : public QWidget,
                     public IThreadFuncInterface,
                     public INetFileCopyProgressListener,
                     private IFirmwareView {
    Q_OBJECT
public:
    enum Task : uint64_t { kTaskDownload = 0, kTaskFirmwareInfo = 1, kTaskGetAndDownload = 2 };

    explicit CDownloadDlg(QWidget* parent = nullptr);
    ~CDownloadDlg() override;  // waits for a running task

    // The main window's serial settings, copied whenever port or baud change there.
    void SetSerialSettings(int port, int baud, int byteSize, int parity, int stopBits);
    // After connecting: looks in the local firmware folder for an image newer than version;
    // true with its version text in newerVersion (and the image as download path) when found.
    bool CheckLocalFirmware(const std::string& version, std::string& newerVersion);
    // Disabled and enabled around each task; the parent widget unless set.
    void SetOwner(QWidget* owner) { m_owner = owner; }

    // The operations behind the buttons, on the calling (interface) thread.
    bool GetFirmwareInfo();
    bool DownloadFirmware(int partition, const std::string& path);
    void CheckOnlineVersions();
    bool GetOnlineFirmware(std::string& folder);

    CFirmwareSession& Session() { return *m_session; }
    const std::string& DownloadPath() const { return m_downloadPath; }
    bool IsTaskRunning() const { return !m_worker.IsThreadExit(); }
    // The skin file that was loaded, or that was missing.
    const QString& SkinFile() const { return m_skinFile; }

    void ThreadFunc(uint64_t task) override;
    int OnCopyProgress(uint64_t reserved, uint64_t done, uint64_t total, double speedKBps) override;

protected:
    // Seams for the modal parts, so tests observe them without blocking.
    virtual void ShowMessageBox(const QString& text, const QString& caption, QMessageBox::Icon icon);
    // The chosen full path, or an empty text when the user cancelled.
    virtual QString ChooseImageFile(const QString& initialPath);

private:
    // IFirmwareView, callable from the worker.
    void AppendLog(const std::string& text) override;
    void ShowMessage(const std::string& text, FirmwareMessage style) override;
    void SetLabel(FirmwareLabel label, const std::string& text) override;
    void SetPartitions(const std::vector<int>& partitions) override;
    void SetDownloadProgressRange(uint32_t range) override;
    void SetDownloadProgress(uint32_t value) override;
    void SetDownloadingVisible(bool visible) override;
    void ScrollLogToEnd() override;
    void SetVersionProgress(int percent) override;
    void ImageChosen(const std::string& path) override;
    // A starting download shows nothing of the previous one: no size, checksum or progress.
    void ResetDownloadDisplay(bool withFetch);
    // Runs now on the interface thread, else queued to it (never waited for).
    void OnUi(std::function<void()> update);

    void LoadSkin();
    template <class T>
    T* Control(const char* name);
    void ConnectControls();
    void ReadSettings();
    void SetDownloadPath(const std::string& path);
    bool StartTask(Task task, const char* name);
    void EnableWindows(bool enable);

    void OnPathButton();
    void OnDownloadButton();
    void OnGetFWButton();
    void OnGetFWAndDownloadButton();
    void OnClearEditButton();

    std::unique_ptr<CFirmwareSession> m_session;
    CBaseThread m_worker;
    QWidget* m_owner = nullptr;
    QWidget* m_skin = nullptr;
    QString m_skinFile;
    std::string m_downloadPath;
    // What a task works on, taken on the interface thread when it starts.
    std::string m_taskPath;
    std::string m_taskVersion;

    QLabel* m_runningMode = nullptr;
    QLabel* m_deviceId = nullptr;
    QComboBox* m_appCombo = nullptr;
    QLabel* m_downloadingInfo = nullptr;
    QLabel* m_fileSize = nullptr;
    QLabel* m_fileVerifyNum = nullptr;
    QLabel* m_progressText = nullptr;
    QProgressBar* m_progress = nullptr;
    uint32_t m_progressRange = 0;  // bytes of the image being sent
    QTextEdit* m_infoEdit = nullptr;
    QLineEdit* m_filePath = nullptr;
};
