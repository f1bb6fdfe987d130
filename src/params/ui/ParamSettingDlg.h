#pragma once
// Parameter page: every field of the shared ParameterSet, read from / written to the sensor and files.
#include <QWidget>

#include "Korvel_DataProcess.h"
#include "ParameterSet.h"

class CParamSettingDlg : public QWidget {
    Q_OBJECT
public:
    explicit CParamSettingDlg(QWidget* parent = nullptr);
    ~CParamSettingDlg() override;

    // Handed over once by the main window; used for the page's whole life, never owned.
    void SetDevice(KORVEL_RADAR_DEVICE device) { m_device = device; }
    void SetParameterSet(ParameterSet* params) { m_params = params; }
    void SetScaleFactor(double scale) { m_scale = scale; }
    // Writes every field of the parameter set into its edit (program change, not reported back).
    void Refresh();

protected:
    KORVEL_RADAR_DEVICE m_device = nullptr;
    ParameterSet* m_params = nullptr;
    double m_scale = 1.0;
};
