// A frameless "please wait" window with a text and a busy bar; it never takes input.
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include "Korvel_DlgResource.h"

// Both pointers turn null by themselves when Qt destroys the widgets, so the handle can outlive
// its owner.
struct KorvelWaitingDlg {
    QPointer<QWidget> owner;
    QPointer<QDialog> dialog;
};

namespace {

// Builds the dialog on first use, and again if the owner took the previous one down.
void EnsureDialog(KorvelWaitingDlg& handle) {
    if (handle.dialog)
        return;
    auto* dialog = new QDialog(handle.owner, Qt::Dialog | Qt::FramelessWindowHint);
    dialog->setObjectName("WaitingDlg");
    dialog->setWindowModality(Qt::NonModal);
    // Keeps the keyboard focus where it was when the window appears.
    dialog->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(dialog);
    auto* label = new QLabel(dialog);
    label->setObjectName("WaitingText");
    label->setAlignment(Qt::AlignCenter);
    auto* busy = new QProgressBar(dialog);
    busy->setObjectName("WaitingBusy");
    // An empty range makes QProgressBar show a moving busy indicator instead of a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setAccessibleName(QString::fromUtf8(Korvel_DlgResource_IsChinese() ? "请稍候" : "Busy"));
    layout->addWidget(label);
    layout->addWidget(busy);
    dialog->setMinimumWidth(240);
    handle.dialog = dialog;
}

// Returns the top-left corner that puts a window of this size in the middle of the owner, or of
// the primary screen without one. For an owner of 800x600 at (100, 100) the centre is (499, 399),
// so a 240x80 window goes to (379, 359).
QPoint CentredOn(const QWidget* owner, QSize size) {
    QRect area;
    if (owner)
        area = QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    return area.center() - QPoint(size.width() / 2, size.height() / 2);
}

}  // namespace

KORVEL_WAITING_DLG Korvel_WaitingDlg_Create(QWidget* owner) {
    auto* handle = new KorvelWaitingDlg;
    handle->owner = owner;
    return handle;
}

int Korvel_WaitingDlg_Show(KORVEL_WAITING_DLG dlg, int x, int y, const QString& text) {
    if (!dlg)
        return 0;
    EnsureDialog(*dlg);
    dlg->dialog->findChild<QLabel*>("WaitingText")->setText(text);
    dlg->dialog->setAccessibleName(text);
    // The new text can change the size, and centring uses that size, so this must come before the
    // position is worked out.
    dlg->dialog->adjustSize();
    // Just the exact pair 0, 0 asks for centring; 0, 1 is taken as a real position.
    const QPoint where = (x == 0 && y == 0) ? CentredOn(dlg->owner, dlg->dialog->size()) : QPoint(x, y);
    dlg->dialog->move(where);
    dlg->dialog->show();
    dlg->dialog->raise();
    return 1;
}

int Korvel_WaitingDlg_Show(KORVEL_WAITING_DLG dlg, int x, int y, const char* text) {
    return Korvel_WaitingDlg_Show(dlg, x, y, QString::fromUtf8(text ? text : ""));
}

int Korvel_WaitingDlg_Hide(KORVEL_WAITING_DLG dlg) {
    if (!dlg)
        return 0;
    // With no dialog there is nothing to hide, which still counts as success.
    if (dlg->dialog)
        dlg->dialog->hide();
    return 1;
}

void Korvel_WaitingDlg_Destroy(KORVEL_WAITING_DLG dlg) {
    if (!dlg)
        return;
    // The dialog may be gone with its owner already; deleting null does nothing.
    delete dlg->dialog.data();
    delete dlg;
}
