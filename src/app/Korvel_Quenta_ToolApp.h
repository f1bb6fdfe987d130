#pragma once
// The application object: settings first, the interface language, the main window run as a
// modal dialog, settings saved last.
#include <QApplication>
#include <functional>

class CKorvel_Quenta_ToolDlg;

class CKorvel_Quenta_ToolApp : public QApplication {
    Q_OBJECT
public:
    CKorvel_Quenta_ToolApp(int& argc, char** argv);

    // Runs the main window until it is closed; started, when given, is called once the window
    // exists. Returns the main window's result (0 when closed by its close button).
    int Run(const std::function<void(CKorvel_Quenta_ToolDlg&)>& started = {});

    // Every event is offered to the dialog library first.
    bool notify(QObject* receiver, QEvent* event) override;
};

// The start and the end of a run around the main window's life, apart from the application
// object so that tests can run them too.
void StartToolSession();  // settings loaded, interface language set
void EndToolSession();    // settings saved when changed
