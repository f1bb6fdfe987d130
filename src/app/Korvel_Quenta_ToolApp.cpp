#include "Korvel_Quenta_ToolApp.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "AppConfig.h"
#include "Korvel_Common.h"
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

namespace {

// Qt's own texts (file dialogs, standard buttons, context menus) in the chosen language, from
// the translations beside the program or else those the system's Qt ships.
void LoadQtTranslations() {
    static QTranslator* translator = nullptr;
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = nullptr;
    }
    if (!IsChineseUi() || !QCoreApplication::instance())
        return;
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    const QStringList folders = {QCoreApplication::applicationDirPath() + "/translations",
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    auto* loaded = new QTranslator;
    for (const QString& folder : folders) {
        if (loaded->load(chinese, "qt", "_", folder)) {
            QCoreApplication::installTranslator(loaded);
            translator = loaded;
            return;
        }
    }
    DbgOutputA(2, "Qt's Chinese translations were not found; its own dialogs stay in English.\r\n");
    delete loaded;
}

}  // namespace

void StartToolSession() {
    LoadAppConfig();
    // Absent or empty: the resolver falls back to the system's language.
    SetUiLanguage(ResolveUiLanguage(GetAppConfigRoot().GetAttributeValue("Language").value_or("")));
    SetControlTextHook(&TranslateUiText);
    Korvel_DlgResource_SetChinese(IsChineseUi());
    LoadQtTranslations();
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
