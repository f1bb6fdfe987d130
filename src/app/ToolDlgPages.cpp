// Page choice: exactly one of the three pages and the firmware window is visible.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QPushButton>

#include "DataProcessDlg.h"
#include "DownloadDlg.h"
#include "Korvel_Quenta_ToolDlg.h"
#include "ObjectInfoDlg.h"
#include "ParamSettingDlg.h"

void CKorvel_Quenta_ToolDlg::OnPageChosen(int id) {
    QAbstractButton* button = m_pageButtons->button(id);
    if (!button)
        return;
    button->setChecked(true);
    for (QWidget* page : Pages())
        page->hide();
    switch (id) {
    case IDC_PAGE_PARAM: m_paramPage->show(); break;
    case IDC_PAGE_REALTIME: m_realtimePage->show(); break;
    case IDC_PAGE_CAPTURE: m_capturePage->show(); break;
    case IDC_PAGE_FIRMWARE:
        m_downloadDlg->show();
        m_connect->setEnabled(false);
        // The firmware window opens the port itself, so our connection has to go, and a lost
        // sensor is no longer awaited.
        if (m_recovery.Waiting())
            CancelWaitingForSensor();
        m_linkExpected = false;
        if (m_link.IsConnected())
            m_link.Disconnect();
        return;
    default: return;
    }
    m_connect->setEnabled(true);
}
