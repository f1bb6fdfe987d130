// The firmware window's operations, its worker tasks and the control updates they make.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QThread>

#include <cmath>

#include "DownloadDlg.h"
#include "FirmwareTexts.h"
#include "OnlineFirmware.h"
#include "StringTable.h"

namespace {

// Labels show one line; the texts keep their line end for the log.
QString LabelText(const std::string& text) {
    QString shown = QString::fromStdString(text);
    // Only line ends at the end of the text go: a text ending in "\r\n" loses '\n' and then '\r',
    // while inner breaks stay. An empty text stops the loop at once.
    while (shown.endsWith('\n') || shown.endsWith('\r'))
        shown.chop(1);
    return shown;
}

}  // namespace

// Returns false when the worker is busy or its thread cannot be started. The task's inputs must be
// set before the call, because the worker may read them as soon as it runs.
bool CDownloadDlg::StartTask(Task task, const char* name) {
    if (IsTaskRunning())
        return false;
    m_worker.StopThread();  // a body that has just returned
    // Disabled here, on the interface thread, so no second start can slip in before the worker runs.
    EnableWindows(false);
    // Reading the device information leaves the last download's figures on show. Only the combined
    // task fetches a package, so only it clears the fetch label and bar as well.
    if (task != kTaskFirmwareInfo)
        ResetDownloadDisplay(task == kTaskGetAndDownload);
    if (!m_worker.StartThread(name, this, task, 0, 0x400000, 0)) {
        EnableWindows(true);
        return false;
    }
    return true;
}

void CDownloadDlg::EnableWindows(bool enable) {
    // The owner goes off before this page and comes back after it. A null owner, or one that is
    // this page itself, is skipped, as the plain setEnabled covers it.
    if (!enable && m_owner && m_owner != this)
        m_owner->setEnabled(false);
    setEnabled(enable);
    if (enable && m_owner && m_owner != this)
        m_owner->setEnabled(true);
}

// Runs on the worker. The operations get this object as their view, so what they show passes
// through OnUi.
void CDownloadDlg::ThreadFunc(uint64_t task) {
    switch (task) {
    case kTaskDownload: m_session->DownloadFirmware(*this, m_session->Partition(), m_taskPath); break;
    case kTaskFirmwareInfo: m_session->GetFirmwareInfo(*this); break;
    case kTaskGetAndDownload: GetAndDownload(*m_session, *this, m_taskVersion, this); break;
    default: break;
    }
    // Queued behind the updates the task has already posted. Qt delivers queued calls to one
    // object in order, so the controls come back after those labels and progress values are set.
    OnUi([this] { EnableWindows(true); });
}

// Runs the whole exchange inside the call. On the interface thread OnUi applies the view updates
// directly instead of queuing them.
bool CDownloadDlg::GetFirmwareInfo() { return m_session->GetFirmwareInfo(*this); }

bool CDownloadDlg::DownloadFirmware(int partition, const std::string& path) {
    return m_session->DownloadFirmware(*this, partition, path);
}

// The combo and both fetch buttons go off first and come back only at the very end, so a failed
// listing or an empty one leaves them disabled.
void CDownloadDlg::CheckOnlineVersions() {
    auto* versions = Control<QComboBox>("VersionCombo");
    versions->clear();
    versions->setEnabled(false);
    Control<QPushButton>("GetFWButton")->setEnabled(false);
    Control<QPushButton>("GetFWAndDownloadButton")->setEnabled(false);
    const std::string sensorVersion = ReadSensorVersion(m_session->Device(), m_session->GetSerialSettings());
    std::vector<std::string> newer;
    // A non-zero result is itself the string table id of the text to show.
    if (const int failure = ListOnlineVersions(sensorVersion, newer); failure != 0) {
        ShowMessageBox(LoadStringById(failure), LoadStringById(kTextNote), QMessageBox::Information);
        return;
    }
    for (const std::string& version : newer)
        versions->addItem(QString::fromStdString(version));
    // Nothing newer was listed: no message appears and the combo stays empty.
    if (versions->count() == 0)
        return;
    versions->setCurrentIndex(0);
    versions->setEnabled(true);
    Control<QPushButton>("GetFWButton")->setEnabled(true);
    Control<QPushButton>("GetFWAndDownloadButton")->setEnabled(true);
}

bool CDownloadDlg::GetOnlineFirmware(std::string& folder) {
    auto* versions = Control<QComboBox>("VersionCombo");
    const std::string version = versions->count() > 0 ? versions->currentText().toStdString() : std::string();
    // The leading :: picks the free function; without it the name would find this member, which
    // takes other arguments. The second "this" receives the copy progress in OnCopyProgress.
    return ::GetOnlineFirmware(*this, version, this, folder);
}

void CDownloadDlg::OnGetFWButton() {
    std::string folder;
    if (GetOnlineFirmware(folder))
        SetDownloadPath(ChoosePackageImage(folder, m_session->Partition(), true));
}

void CDownloadDlg::OnGetFWAndDownloadButton() {
    // The device information is read first, on this thread; if that fails, no task is started.
    if (!GetFirmwareInfo())
        return;
    auto* versions = Control<QComboBox>("VersionCombo");
    // The choice is copied here because the worker must not touch widgets. An empty combo gives an
    // empty version.
    m_taskVersion = versions->count() > 0 ? versions->currentText().toStdString() : std::string();
    StartTask(kTaskGetAndDownload, "GetAndDownload");
}

bool CDownloadDlg::CheckLocalFirmware(const std::string& version, std::string& newerVersion) {
    LocalImage found;
    // Without a newer image, newerVersion and the download path stay as they were.
    if (!FindNewerLocalImage(version, found))
        return false;
    newerVersion = found.version;
    SetDownloadPath(found.path);
    return true;
}

int CDownloadDlg::OnCopyProgress(uint64_t, uint64_t done, uint64_t total, double speedKBps) {
    const int percent = FetchPercent(done, total);
    // A negative percentage means there is nothing to display; the copy gets the same answer, 1,
    // either way.
    if (percent < 0)
        return 1;
    SetLabel(FirmwareLabel::VersionProgressText, FirmwareTextF(kTextFetchProgress, percent, speedKBps));
    SetVersionProgress(percent);
    return 1;
}

// ---- control updates, from whichever thread runs the operation ----

void CDownloadDlg::OnUi(std::function<void()> update) {
    // thread() is the thread this widget lives in. A queued update runs after its caller has moved
    // on, so the lambdas capture texts and lists by value, never by reference.
    if (QThread::currentThread() == thread())
        update();
    else
        QMetaObject::invokeMethod(this, std::move(update), Qt::QueuedConnection);
}

void CDownloadDlg::AppendLog(const std::string& text) {
    OnUi([this, text = QString::fromStdString(text).replace("\r\n", "\n")] {
        // insertPlainText writes at the cursor and replaces a selection, so the cursor is moved to
        // the end first in case the user has clicked into the log.
        m_infoEdit->moveCursor(QTextCursor::End);
        m_infoEdit->insertPlainText(text);
    });
}

void CDownloadDlg::ShowMessage(const std::string& text, FirmwareMessage style) {
    // Called from the worker, this only queues the box, and the operation goes on without waiting
    // for an answer.
    OnUi([this, text = QString::fromStdString(text), style] {
        ShowMessageBox(text, LoadStringById(style.captionId),
                       style.errorIcon ? QMessageBox::Critical : QMessageBox::Information);
    });
}

void CDownloadDlg::SetLabel(FirmwareLabel label, const std::string& text) {
    OnUi([this, label, text = LabelText(text)] {
        QLabel* target = nullptr;
        switch (label) {
        case FirmwareLabel::RunningMode: target = m_runningMode; break;
        case FirmwareLabel::DeviceId: target = m_deviceId; break;
        case FirmwareLabel::FileSize: target = m_fileSize; break;
        case FirmwareLabel::FileVerifyNum: target = m_fileVerifyNum; break;
        case FirmwareLabel::DownloadProgressText: target = m_progressText; break;
        case FirmwareLabel::VersionProgressText: target = Control<QLabel>("GetVersionProgressText"); break;
        }
        target->setText(text);
    });
}

void CDownloadDlg::SetPartitions(const std::vector<int>& partitions) {
    OnUi([this, partitions] {
        m_appCombo->clear();
        // The partition number travels as item data beside its text: partition 2 shows "App2" and
        // carries 2.
        for (int partition : partitions)
            m_appCombo->addItem(QString("App%1").arg(partition), partition);
        if (m_appCombo->count() > 0)
            m_appCombo->setCurrentIndex(0);
    });
}

// The bar counts hundredths of a per cent and prints the same figure as the progress text, so
// the two never disagree.
constexpr int kProgressSteps = 10000;

void CDownloadDlg::SetDownloadProgressRange(uint32_t range) {
    OnUi([this, range] {
        // The byte count is kept aside and only scales later values; the bar itself stays on its
        // fixed steps.
        m_progressRange = range;
        m_progress->setRange(0, kProgressSteps);
    });
}

void CDownloadDlg::SetDownloadProgress(uint32_t value) {
    OnUi([this, value] {
        // A range of 0 shows 0 instead of dividing by it, and a value past the range is capped at
        // 100. For example, 1 of 3 bytes prints "33.33%" and sets the bar to 3333.
        const double percent = m_progressRange ? std::min(value * 100.0 / m_progressRange, 100.0) : 0.0;
        m_progress->setFormat(QString::asprintf("%.2f%%", percent));
        m_progress->setValue(int(std::lround(percent * (kProgressSteps / 100))));
    });
}

// Touches the widgets directly, so it belongs on the interface thread.
void CDownloadDlg::ResetDownloadDisplay(bool withFetch) {
    m_fileSize->setText(LabelText(FirmwareTextF(kTextFileSize, 0)));
    m_fileVerifyNum->setText(LabelText(FirmwareTextF(kTextChecksum, 0u)));
    m_progressText->setText(LabelText(FirmwareTextF(kTextProgress, 0.0)));
    // Until the new image's range arrives, a progress value is shown as 0.00%.
    m_progressRange = 0;
    m_progress->setRange(0, kProgressSteps);
    m_progress->setValue(0);
    m_progress->setFormat(QString::asprintf("%.2f%%", 0.0));
    if (withFetch) {
        Control<QLabel>("GetVersionProgressText")->setText(LabelText(FirmwareTextF(kTextFetchProgress, 0, 0.0)));
        Control<QProgressBar>("GetVersionProgress")->setValue(0);
    }
}

void CDownloadDlg::ImageChosen(const std::string& path) {
    OnUi([this, path] { SetDownloadPath(path); });
}

void CDownloadDlg::SetDownloadingVisible(bool visible) {
    OnUi([this, visible] { m_downloadingInfo->setVisible(visible); });
}

void CDownloadDlg::ScrollLogToEnd() {
    // The maximum is read when the update runs, so log text queued earlier is already counted in
    // it.
    OnUi([this] { m_infoEdit->verticalScrollBar()->setValue(m_infoEdit->verticalScrollBar()->maximum()); });
}

void CDownloadDlg::SetVersionProgress(int percent) {
    OnUi([this, percent] {
        auto* bar = Control<QProgressBar>("GetVersionProgress");
        bar->setRange(0, 100);
        bar->setValue(percent);
    });
}
