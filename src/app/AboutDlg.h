#pragma once
// The About window: program name and version, the Qt version it runs on, the program's folder,
// and the way to the licence agreement.
#include <QDialog>

#include "Korvel_DlgResource.h"

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    CAboutDlg(QWidget* owner, KORVEL_EULA_DLG agreement);
    // The facts shown, one per line, as assistive technology and tests read them.
    QString Facts() const;

private:
    QString m_facts;
};
