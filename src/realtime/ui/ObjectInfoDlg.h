#pragma once
// Realtime page: target state and range, per-gate energies against thresholds, range history.
#include <QWidget>

#include "Korvel_DataProcess.h"
#include "ParameterSet.h"

class CObjectInfoDlg : public QWidget {
    Q_OBJECT
public:
    explicit CObjectInfoDlg(QWidget* parent = nullptr);
    ~CObjectInfoDlg() override;

    void SetDevice(KORVEL_RADAR_DEVICE device) { m_device = device; }
    void SetParameterSet(ParameterSet* params) { m_params = params; }
    // New scale factor: text font, target text and chart configuration follow it.
    void SetScaleFactor(double scale);
    // The parameter set was read anew (after connecting or threshold generation).
    void OnParametersChanged();
    // Starts acquisition when connected; the page calls it itself on being shown.
    void StartAcquisition();
    // Stops acquisition; returns once the worker has ended. Safe when none runs.
    void StopAcquisition();

protected:
    KORVEL_RADAR_DEVICE m_device = nullptr;
    ParameterSet* m_params = nullptr;
    double m_scale = 1.0;
};
