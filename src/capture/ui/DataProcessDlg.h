#pragma once
// Capture and analysis page: sliced capture files, loading, the noise scan over a time window.
#include <QWidget>

#include "Korvel_DataProcess.h"
#include "ParameterSet.h"

class CDataProcessDlg : public QWidget {
    Q_OBJECT
public:
    explicit CDataProcessDlg(QWidget* parent = nullptr);
    ~CDataProcessDlg() override;

    void SetDevice(KORVEL_RADAR_DEVICE device) { m_device = device; }
    void SetParameterSet(ParameterSet* params) { m_params = params; }
    // New scale factor: the charts are configured again and the slice length re-applied.
    void SetScaleFactor(double scale);
    // Re-applies the slice length (after connecting, on being shown).
    void ApplySliceLength();
    // Stops a running capture or load; returns once the worker has ended. Safe when none runs.
    void Stop();

protected:
    KORVEL_RADAR_DEVICE m_device = nullptr;
    ParameterSet* m_params = nullptr;
    double m_scale = 1.0;
};
