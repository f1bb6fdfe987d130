#pragma once
// Parameter page: every field of the shared ParameterSet, read from / written to the sensor and files.
#include <QMessageBox>
#include <QWidget>
#include <map>

#include "Korvel_DataProcess.h"
#include "ParameterSet.h"

class CDigitalEdit;
class QPushButton;
struct ParameterField;

class CParamSettingDlg : public QWidget {
    Q_OBJECT
public:
    // Control ids of the page.
    enum : int {
        kRangeEdit = 2002,
        kDelayEdit = 2003,
        kTriggerEdit0 = 2010,
        kHoldEdit0 = 2030,
        kMotionlessEdit0 = 2046,
        kReadButton = 2070,
        kSetButton = 2071,
        kLoadButton = 2072,
        kSaveButton = 2073,
    };

    explicit CParamSettingDlg(QWidget* parent = nullptr);
    // Writes the parameter set into the settings' "ParamSetting" section.
    ~CParamSettingDlg() override;

    // Handed over once by the main window; used for the page's whole life, never owned.
    void SetDevice(KORVEL_RADAR_DEVICE device) { m_device = device; }
    // The first set handed over is filled from the settings' "ParamSetting" section and shown.
    void SetParameterSet(ParameterSet* params);
    void SetScaleFactor(double scale) { m_scale = scale; }
    // Writes every field of the parameter set into its edit (program change, not reported back).
    void Refresh();

    CDigitalEdit* Edit(int controlId) const;
    QPushButton* Button(int controlId) const;

protected:
    // Seams for the modal parts, so tests observe them without blocking.
    virtual void ShowMessageBox(const QString& text, const QString& caption, QMessageBox::Icon icon);
    // The chosen full path, or an empty text when the user cancelled.
    virtual QString ChooseParameterFile(bool forSaving, const QString& initialPath);

    void showEvent(QShowEvent* event) override;

    KORVEL_RADAR_DEVICE m_device = nullptr;
    ParameterSet* m_params = nullptr;
    double m_scale = 1.0;

private:
    struct EditBinding {
        CDigitalEdit* edit = nullptr;
        const ParameterField* field = nullptr;  // null for the delay, which has its own rule
    };

    void BuildLayout();
    CDigitalEdit* AddEdit(int controlId, const ParameterField* field, const QString& label);
    void OnEditChanged(int controlId);
    void ApplyDelayRule();
    void OnReadSensorConfig();
    void OnSetSensorConfig();
    void OnLoadConfigFile();
    void OnSaveConfigFile();
    void ReportResult(int result, int successText, int failureText);

    std::map<int, EditBinding> m_edits;
    std::map<int, QPushButton*> m_buttons;
    bool m_inDelayRule = false;
};
