/*
 * Shows a message box unless the installed hook claims the record; the overload taking
 * string-table numbers loads its texts and passes through the record overload, so both reach the
 * same hook.
 */
#include "MessageBoxes.h"

#include <QMessageBox>

#include "StringTable.h"

namespace {

MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}

QMessageBox::Icon IconOf(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

void ShowToolMessageBox(QWidget* parent, const MessageBoxRecord& record) {
    // An empty std::function tests false and is not called, which would throw.
    if (Hook() && Hook()(record))
        return;
    auto* box = new QMessageBox(IconOf(record.icon), record.caption, record.text, QMessageBox::Ok, parent);
    // Nobody keeps the pointer after open() returns, so the box deletes itself once closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (record.topmost)
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->open();
}

void ShowToolMessageBox(QWidget* parent, int textId, int captionId, MessageIcon icon, bool topmost) {
    ShowToolMessageBox(parent, MessageBoxRecord{LoadStringById(textId), LoadStringById(captionId), icon, topmost});
}
