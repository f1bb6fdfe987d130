#pragma once
// The main window's message boxes. They never block the caller (a box is window-modal and
// opened without a nested event loop), and a hook lets tests see them instead.
#include <QString>
#include <functional>

class QWidget;

enum class MessageIcon { Error, Warning, Information };

struct MessageBoxRecord {
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::Error;
    bool topmost = false;
};

// A hook that returns true takes the box over: nothing is shown. An empty hook restores showing.
using MessageBoxHook = std::function<bool(const MessageBoxRecord&)>;
void SetMessageBoxHook(MessageBoxHook hook);

void ShowToolMessageBox(QWidget* parent, const MessageBoxRecord& box);
// Text and caption by string-table number.
void ShowToolMessageBox(QWidget* parent, int textId, int captionId, MessageIcon icon, bool topmost = false);
