#pragma once
// Dialog helpers shared by the windows: the agreement dialog, a message box that closes itself,
// a waiting dialog, and the hook every event passes before dispatch. Texts are UTF-8.
#include <cstdint>

class QEvent;
class QObject;
class QString;
class QWidget;

struct KorvelEulaDlg;
struct KorvelAutoDisappearMB;
struct KorvelWaitingDlg;
using KORVEL_EULA_DLG = KorvelEulaDlg*;
using KORVEL_AUTODISAPPEAR_MB = KorvelAutoDisappearMB*;
using KORVEL_WAITING_DLG = KorvelWaitingDlg*;

// Texts of the dialogs in Chinese (Simplified) from now on, or in English.
void Korvel_DlgResource_SetChinese(bool chinese);
bool Korvel_DlgResource_IsChinese();

// Offered every event before dispatch; nonzero means the event was handled. Handles nothing yet.
int DllPreTranslateMessage(QObject* receiver, QEvent* event);

// Agreement dialog of a product. owner may be null.
KORVEL_EULA_DLG Korvel_EULADlg_Create(QWidget* owner, const char* productCaption, void* reserved);
// Shows the agreement (without blocking) when this user has not accepted it yet; 1 when shown.
int Korvel_EULADlg_CheckShowEULA(KORVEL_EULA_DLG dlg);
// showCommand 0 hides the dialog, any other value shows it; 1 on success.
int Korvel_EULADlg_Show(KORVEL_EULA_DLG dlg, int showCommand);
void Korvel_EULADlg_Destroy(KORVEL_EULA_DLG dlg);
// Whether this user accepted the agreement of the product.
bool Korvel_EULADlg_IsAccepted(const char* productCaption);

// Message-box flags understood by the auto-disappearing box (the icon bits).
enum : uint32_t {
    KORVEL_MB_ICONERROR = 0x10,
    KORVEL_MB_ICONQUESTION = 0x20,
    KORVEL_MB_ICONWARNING = 0x30,
    KORVEL_MB_ICONINFORMATION = 0x40,
};
constexpr uint32_t kAutoDisappearDefaultMs = 5000;

// A message box that does not block and closes itself after timeoutMs (0: the default).
// Showing it again replaces its text and restarts the count-down.
KORVEL_AUTODISAPPEAR_MB Korvel_AutoDisappearMB_Create(QWidget* owner);
int Korvel_AutoDisappearMB_Show(KORVEL_AUTODISAPPEAR_MB box, const char* text, const char* caption,
                                uint32_t flags, uint32_t timeoutMs);
int Korvel_AutoDisappearMB_Show(KORVEL_AUTODISAPPEAR_MB box, const QString& text, const QString& caption,
                                uint32_t flags, uint32_t timeoutMs);
void Korvel_AutoDisappearMB_Destroy(KORVEL_AUTODISAPPEAR_MB box);

// A small frameless window with a text and a busy indicator, shown while the owner works.
// x and y place its top-left corner in screen coordinates; 0, 0 centres it on the owner.
KORVEL_WAITING_DLG Korvel_WaitingDlg_Create(QWidget* owner);
int Korvel_WaitingDlg_Show(KORVEL_WAITING_DLG dlg, int x, int y, const char* text);
int Korvel_WaitingDlg_Show(KORVEL_WAITING_DLG dlg, int x, int y, const QString& text);
int Korvel_WaitingDlg_Hide(KORVEL_WAITING_DLG dlg);
void Korvel_WaitingDlg_Destroy(KORVEL_WAITING_DLG dlg);
