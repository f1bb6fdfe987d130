/*
 * Connects the parameter page's edits and buttons to a ParameterSet owned elsewhere, to the sensor
 * and to parameter files. Typing writes straight into the record, and Refresh copies the record
 * back into the edits after a load, a successful read or when the page is shown. Sensor and file
 * actions therefore work on the record, not on the edit texts. Handlers do nothing until
 * SetParameterSet has supplied a record, which is filled from the settings section at that point
 * and stored there again by the destructor.
 */
#include "ParamSettingDlg.h"

#include <QFileDialog>
#include <algorithm>
#include <QPushButton>

#include "CDigitalEdit.h"
#include "CommandMode.h"
#include "Korvel_Common.h"
#include "ParamFile.h"
#include "ParameterFields.h"
#include "ParameterLimits.h"
#include "StringTable.h"

namespace {
constexpr int kDelayTooShortText = 10154;  // also the balloon key
constexpr int kDelayShortText = 10155;     // also the balloon key
constexpr int kBalloonWarning = 2;
constexpr int kBalloonError = 3;

enum : int {
    kCaptionError = 10000,
    kCaptionNote = 10001,
    kCaptionSuccess = 10002,
    kTextNotConnected = 10103,
    kTextReadOk = 10150,
    kTextReadFailed = 10151,
    kTextSetOk = 10152,
    kTextSetFailed = 10153,
};

// Every command sequence to the sensor is bracketed by command mode, whatever its outcome.
template <class Operation>
int InCommandMode(KORVEL_RADAR_DEVICE device, Operation operation) {
    // Uses the same code as the sensor operations do for a missing connection, so ReportResult
    // shows one message for both.
    if (!device)
        return 1;
    // Lives until the function returns, so its destructor runs after the operation has finished,
    // whether that succeeded or not.
    const CommandModeBracket commandMode(device);
    return operation();
}
}  // namespace

CParamSettingDlg::CParamSettingDlg(QWidget* parent) : QWidget(parent) {
    setObjectName("ParamSettingDlg");
    BuildLayout();
}

CParamSettingDlg::~CParamSettingDlg() {
    // The record must still exist here, so its owner has to outlive this widget or set the pointer
    // to null beforehand.
    if (m_params)
        StoreParamSettingSection(*m_params);
}

void CParamSettingDlg::SetParameterSet(ParameterSet* params) {
    // The stored section is loaded only when a record replaces a null pointer. Exchanging one
    // record for another neither loads the section nor refreshes the edits.
    const bool first = !m_params && params;
    m_params = params;
    if (first) {
        LoadParamSettingSection(*m_params);
        Refresh();
    }
}

CDigitalEdit* CParamSettingDlg::Edit(int controlId) const {
    const auto it = m_edits.find(controlId);
    return it == m_edits.end() ? nullptr : it->second.edit;
}

QPushButton* CParamSettingDlg::Button(int controlId) const {
    const auto it = m_buttons.find(controlId);
    return it == m_buttons.end() ? nullptr : it->second;
}

void CParamSettingDlg::Refresh() {
    if (!m_params)
        return;
    for (const auto& [id, binding] : m_edits) {
        // A binding without a field stands for the delay edit, the only one that shows an integer;
        // the others show a double with the format helper.
        const std::string text = binding.field
                                     ? GetDoubleSuitableDisplayFormatW(*binding.field->real(*m_params), 2)
                                     : std::to_string(m_params->ObjectDisappearDelayTime);
        binding.edit->SetWindowText(QString::fromStdString(text));
    }
}

void CParamSettingDlg::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The record can change while the page is hidden, so the edits are filled again each time it
    // appears.
    Refresh();
}

void CParamSettingDlg::OnEditChanged(int controlId) {
    const auto it = m_edits.find(controlId);
    if (!m_params || it == m_edits.end())
        return;
    // The delay goes through its own rule because it is corrected and commented on while typing;
    // the decimal edits are stored without a limit check here.
    if (!it->second.field) {
        ApplyDelayRule();
        return;
    }
    const std::string text = it->second.edit->text().toStdString();
    DigtalStringToValueA(text.c_str(), -1, it->second.field->real(*m_params), 10);
}

// Stores the typed delay and reacts in three bands. Typing 3 shows the error balloon and puts 5 in
// both record and edit; 12 is kept with a warning; 25 is kept and both balloons are hidden.
void CParamSettingDlg::ApplyDelayRule() {
    // Setting the edit's text below can report another change and lead back here. The flag makes
    // such a nested call return at once, so the correction does not run the rule again on its own
    // text.
    if (m_inDelayRule)
        return;
    m_inDelayRule = true;
    CDigitalEdit* edit = Edit(kDelayEdit);
    const std::string text = edit->text().toStdString();
    // Read as 64 bits so that a number beyond the 32-bit field can be noticed and clamped instead
    // of wrapping.
    int64_t typed = 0;
    DigtalStringToValueA(text.c_str(), -1, &typed, 5);
    // The field is 32 bits wide; a longer number is held as the largest value and shown as such.
    const uint32_t delay = uint32_t(std::clamp<int64_t>(typed, 0, UINT32_MAX));
    if (typed > int64_t(UINT32_MAX))
        edit->SetWindowText(QString::number(delay));
    m_params->ObjectDisappearDelayTime = delay;
    if (delay < kDisappearDelayMinimum) {
        edit->ShowBalloon(LoadStringById(kCaptionError), LoadStringById(kDelayTooShortText), kBalloonError,
                          kDelayTooShortText);
        // Replaces the short value stored just above, so the record does not keep a delay below
        // the minimum once the rule has run.
        m_params->ObjectDisappearDelayTime = kDisappearDelayMinimum;
        edit->SetWindowText(QString::number(kDisappearDelayMinimum));
    } else if (delay < kDisappearDelayRecommended) {
        edit->ShowBalloon(LoadStringById(kCaptionNote), LoadStringById(kDelayShortText), kBalloonWarning,
                          kDelayShortText);
    } else {
        edit->HideBalloonMessage(kDelayTooShortText);
        edit->HideBalloonMessage(kDelayShortText);
    }
    // Must be reached on every path after the flag is set; an early return in between would switch
    // the rule off for good.
    m_inDelayRule = false;
}

void CParamSettingDlg::OnReadSensorConfig() {
    if (!m_params)
        return;
    const int result =
        InCommandMode(m_device, [this] { return ReadSetting_RadarOperatorConfig(m_device, *m_params); });
    // A failed read leaves the record unchanged, so the edits need no update.
    if (result == 0)
        Refresh();
    ReportResult(result, kTextReadOk, kTextReadFailed);
}

// Sends what the record holds. Edits write to it as they change, so nothing has to be collected
// from the page first.
void CParamSettingDlg::OnSetSensorConfig() {
    if (!m_params)
        return;
    const int result =
        InCommandMode(m_device, [this] { return WriteSetting_RadarOperatorConfig(m_device, *m_params); });
    ReportResult(result, kTextSetOk, kTextSetFailed);
}

void CParamSettingDlg::ReportResult(int result, int successText, int failureText) {
    if (result == 0)
        ShowMessageBox(LoadStringById(successText), LoadStringById(kCaptionSuccess), QMessageBox::Information);
    else
        ShowMessageBox(LoadStringById(result == 1 ? kTextNotConnected : failureText), LoadStringById(kCaptionError),
                       QMessageBox::Critical);
}

void CParamSettingDlg::OnLoadConfigFile() {
    if (!m_params)
        return;
    const QString path = ChooseParameterFile(false, QString::fromStdString(ParameterFileInitialPath()));
    if (path.isEmpty())
        return;
    // Remembered before loading, so the next dialog starts with this name even if the file turns
    // out to be unreadable.
    RememberParameterFile(path.toStdString());
    LoadParameterFile(path.toStdString(), *m_params);  // silent on failure; the page shows what is held
    Refresh();
}

void CParamSettingDlg::OnSaveConfigFile() {
    if (!m_params)
        return;
    const QString path = ChooseParameterFile(true, QString::fromStdString(ParameterFileInitialPath()));
    if (path.isEmpty())
        return;
    RememberParameterFile(path.toStdString());
    SaveParameterFile(path.toStdString(), *m_params);  // silent on failure; the old file stays intact
}

void CParamSettingDlg::ShowMessageBox(const QString& text, const QString& caption, QMessageBox::Icon icon) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, this);
    box.exec();
}

// Returns an empty string when the dialog is cancelled, which both callers take as a reason to
// stop before remembering or touching a file.
QString CParamSettingDlg::ChooseParameterFile(bool forSaving, const QString& initialPath) {
    QFileDialog dialog(nullptr, QString(), initialPath,
                       QStringLiteral("Radar Parameter Config File(*.xml);;All Files (*)"));
    if (forSaving) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Allows a name that does not exist yet; the suffix is added when the user types none.
        // Opening, in contrast, accepts existing files only.
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("xml"));
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}
