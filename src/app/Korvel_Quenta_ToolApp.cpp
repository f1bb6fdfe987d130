#include "Korvel_Quenta_ToolApp.h"

#include "AppConfig.h"
#include "Korvel_DlgResource.h"
#include "Korvel_Quenta_ToolDlg.h"
#include "StringTable.h"
#include "TerminationSignals.h"
#include "UiTexts.h"
#include "control_texts.h"

CKorvel_Quenta_ToolApp::CKorvel_Quenta_ToolApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("quenta-tool");
    setApplicationVersion(QUENTA_TOOL_VERSION);
    setDesktopFileName("quenta-tool");
}

bool CKorvel_Quenta_ToolApp::notify(QObject* receiver, QEvent* event) {
    if (DllPreTranslateMessage(receiver, event))
        return true;
    return QApplication::notify(receiver, event);
}

void StartToolSession() {
    LoadAppConfig();
    // Absent or empty: the resolver falls back to the system's language.
    SetUiLanguage(ResolveUiLanguage(GetAppConfigRoot().GetAttributeValue("Language").value_or("")));
    SetControlTextHook(&TranslateUiText);
}

void EndToolSession() { SaveAppConfigIfModified(); }

int CKorvel_Quenta_ToolApp::Run(const std::function<void(CKorvel_Quenta_ToolDlg&)>& started) {
    StartToolSession();
    int result = 0;
    {
        CKorvel_Quenta_ToolDlg window;
        CTerminationSignals terminationSignals([&window] { window.reject(); });
        if (started)
            started(window);
        // The close button rejects (0); a driver may end the run with its own code.
        result = window.exec();
    }
    EndToolSession();
    return result;
}
