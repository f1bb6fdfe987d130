#pragma once
// Assistive-technology view of a chart: its labels as the name, the newest value of each wave
// as the value, the visible ranges as the description.
#include <QAccessibleWidget>

class CWaveWnd;

class CWaveWndAccessible : public QAccessibleWidget {
public:
    explicit CWaveWndAccessible(CWaveWnd* chart);
    QString text(QAccessible::Text t) const override;

private:
    CWaveWnd* Chart() const;
};

// Registers the factory that gives every CWaveWnd its interface; safe to call repeatedly.
void InstallWaveWndAccessibleFactory();
