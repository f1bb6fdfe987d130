/*
 * Filters typed, pasted and input method characters through AcceptChar, and holds back the report
 * of a user's edit until the field is left. Edits set m_changed; RunLeave, reached by losing focus
 * or by a Tab or Enter that could not move it, then runs CheckValue and emits the signals. Text
 * set by the program stays unreported because m_mute is normally true, and SetTextReported lifts
 * it for one call. Derived classes add their rules through CheckChar, CheckValue and the hooks,
 * and all messages share one balloon made on first use.
 */
#include "CXEdit.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <memory>

#include "CBalloonWnd.h"
#include "CColorStatic.h"
#include "control_texts.h"

namespace {
// All character refusals share this key, so a new one updates the message of the last instead of
// adding another.
constexpr int kRefusalKey = 1;
constexpr int kErrorIcon = 3;

bool IsControlChar(char32_t ch) { return ch < 32 || ch == 127; }

QString RefusalWithChar(const QString& format, char32_t ch) {
    QString text = format;
    return text.replace(QLatin1String("%c"), QString::fromUcs4(&ch, 1));
}
}  // namespace

CXEdit::CXEdit(QWidget* parent) : QLineEdit(parent) {
    m_cue = new CColorStatic(this);
    // The cue lies over the edit, so clicks must pass through it to place the caret.
    m_cue->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_cue->SetBkColor(0xFFFFFF);
    m_cue->SetTextColor(0x808080);
    m_cue->SetTextAlign(0, 1);
    m_cue->hide();
    setAcceptDrops(false);  // dropped text would bypass the character check
    // textEdited fires only for edits by the user, textChanged for program text too; keeping the
    // two slots apart is what lets program text go unreported.
    connect(this, &QLineEdit::textEdited, this, &CXEdit::UserEdited);
    connect(this, &QLineEdit::textChanged, this, &CXEdit::TextChangedAnyway);
    UpdateColours();
}

CXEdit::~CXEdit() { delete m_balloon.data(); }

void CXEdit::ShowBalloon(const QString& title, const QString& text, int icon, int key) {
    // The QPointer turns null if the balloon is destroyed elsewhere, and the next message then
    // creates a new one.
    if (!m_balloon) {
        m_balloon = new CBalloonWnd(this);
        // CheckValue shows its messages while the focus is leaving the field, so losing focus must
        // not hide them.
        m_balloon->SetHideOnFocusLoss(false);
    }
    m_balloon->Show(title, text, icon, this, CaretAnchor(), key, -1);
}

CBalloonWnd* CXEdit::Balloon() const { return m_balloon.data(); }

void CXEdit::HideBalloonMessage(int key) {
    if (m_balloon) m_balloon->HideMessage(key);
}

// A strip five pixels wide and as high as the field, in screen coordinates: a caret at x = 40
// gives columns 38 to 42.
QRect CXEdit::CaretAnchor() const {
    const int caretX = cursorRect().center().x();
    return QRect(mapToGlobal(QPoint(caretX - 2, 0)), QSize(5, height()));
}

// When this is off, UserEdited reports at once and leaves m_changed alone, so leaving after such
// edits does not run CheckValue.
void CXEdit::SetReportOnLeaving(bool on) { m_reportOnLeaving = on; }

void CXEdit::SetAllowedChars(const QString& chars, const QString& refusalText) {
    m_allowed = chars;
    m_allowedText = refusalText;
}

void CXEdit::SetForbiddenChars(const QString& chars, const QString& forbiddenText) {
    m_forbidden = chars;
    m_forbiddenText = forbiddenText;
}

void CXEdit::SetCueText(const QString& cue) {
    m_cueText = cue;
    m_cue->SetWindowText(cue);
    UpdateCue();
}

void CXEdit::SetCueColor(uint32_t colorRef) {
    m_cue->SetTextColor(colorRef);
    m_cue->update();
}

void CXEdit::SetUnfocusedTextColor(uint32_t colorRef) {
    m_unfocusedText = colorRef;
    UpdateColours();
}

void CXEdit::SetToolTipText(const QString& text, bool on) {
    m_toolTipText = text;
    m_toolTipOn = on;
    setToolTip(on ? text : QString());
}

// isHidden tells whether the cue itself was hidden, so the answer also holds while the window is
// not yet shown.
bool CXEdit::CueVisible() const { return !m_cue->isHidden(); }

bool CXEdit::CheckChar(char32_t, QString&) { return true; }
void CXEdit::OnKeyDownHook(QKeyEvent*) {}
void CXEdit::OnKeyUpHook(QKeyEvent*) {}
void CXEdit::OnFocusHook(bool) {}

// The kind's own check comes first, then the allowed list, then the forbidden one. A character
// that fails the allowed list gets that list's refusal text even if it is forbidden as well.
bool CXEdit::AcceptChar(char32_t ch) {
    QString refusal;
    bool accepted = CheckChar(ch, refusal);
    if (accepted && !IsControlChar(ch)) {
        const QString character = QString::fromUcs4(&ch, 1);
        if (!m_allowed.isEmpty() && !m_allowed.contains(character)) {
            accepted = false;
            refusal = m_allowedText.isEmpty() ? QStringLiteral("Invalid character '%c'") : m_allowedText;
        } else if (!m_forbidden.isEmpty() && m_forbidden.contains(character)) {
            accepted = false;
            refusal = m_forbiddenText.isEmpty() ? QStringLiteral("Invalid character '%c'") : m_forbiddenText;
        }
    }
    // The text is looked up while it still holds "%c" and the character is put in afterwards; the
    // other way round, the lookup would get a different text for each character.
    if (!accepted && !refusal.isEmpty())
        ShowBalloon(ControlText("Input Error"), RefusalWithChar(ControlText(refusal.toUtf8().constData()), ch),
                    kErrorIcon, kRefusalKey);
    return accepted;
}

bool CXEdit::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tab is caught here because QWidget::event would use it to move the focus before
        // keyPressEvent saw it, and MoveFocusOn could not finish a field that keeps the focus.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            MoveFocusOn(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CXEdit::keyPressEvent(QKeyEvent* event) {
    OnKeyDownHook(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter finishes the field like Tab; it never reaches a dialog's default button.
        MoveFocusOn(true);
        event->accept();
        return;
    }
    // QLineEdit would insert the whole clipboard unchecked, so the shortcut is sent through the
    // filter.
    if (event->matches(QKeySequence::Paste)) {
        PasteTyped();
        event->accept();
        return;
    }
    // Shortcuts (cut, paste, select all) are not typed characters, whatever text they carry.
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Counted in code points, so a character outside the basic plane is one character here, not
    // two surrogates.
    const QList<uint> chars = event->text().toUcs4();
    if (!shortcut && chars.size() == 1 && !IsControlChar(chars.front())) {
        if (!AcceptChar(chars.front())) {
            // Accepting the event keeps the refused key from travelling on to the parent widget.
            event->accept();
            UpdateCue();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
    UpdateCue();
}

void CXEdit::keyReleaseEvent(QKeyEvent* event) {
    OnKeyUpHook(event);
    QLineEdit::keyReleaseEvent(event);
}

void CXEdit::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    // Without a commit string the text is still being composed, and there is nothing to filter
    // yet.
    if (commit.isEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // A committed string is typed text: every character passes the same filter.
    QString accepted;
    for (char32_t ch : commit.toUcs4())
        if (IsControlChar(ch) || AcceptChar(ch)) accepted += QString::fromUcs4(&ch, 1);
    // The filtered string needs a new event, and the preedit text, attributes and replacement
    // range are carried over so that composing goes on unchanged.
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(accepted, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
    UpdateCue();
}

void CXEdit::PasteTyped(bool selection) {
    // insert changes even a read-only edit, so the test has to be made here.
    if (isReadOnly()) return;
    const QString pasted = QGuiApplication::clipboard()->text(selection ? QClipboard::Selection : QClipboard::Clipboard);
    for (char32_t ch : pasted.toUcs4()) {
        if (IsControlChar(ch)) continue;  // line breaks of a copied block
        // What was inserted before the refusal stays: if 'a' is refused, pasting "12a3" leaves
        // "12".
        if (!AcceptChar(ch)) break;
        // One character at a time, so that the next check sees the text with the earlier ones in
        // it. The first insertion replaces any selection.
        insert(QString::fromUcs4(&ch, 1));
    }
    UpdateCue();
}

void CXEdit::contextMenuEvent(QContextMenuEvent* event) {
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    if (QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
        // The action's built-in connection must go first, or the clipboard would also be inserted
        // unchecked.
        disconnect(paste, &QAction::triggered, nullptr, nullptr);
        connect(paste, &QAction::triggered, this, [this] { PasteTyped(); });
    }
    menu->exec(event->globalPos());
}

void CXEdit::mouseReleaseEvent(QMouseEvent* event) {
    // A middle click pastes the mouse selection on platforms that have one, and this too must pass
    // the filter.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        PasteTyped(true);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

// If the focus moves, focusOutEvent has already run RunLeave, so the call below serves only a
// field that kept it.
void CXEdit::MoveFocusOn(bool forward) {
    focusNextPrevChild(forward);
    // The only control of its window keeps the focus: finish the field here.
    if (hasFocus()) RunLeave();
}

void CXEdit::UserEdited() {
    if (m_reportOnLeaving)
        m_changed = true;
    else
        emit changeReported();
}

void CXEdit::TextChangedAnyway() {
    UpdateCue();
    OnChangeHook();
    if (!m_mute) {
        m_changed = true;
        emit changeReported();
    }
}

// setText emits textChanged before it returns, so the report goes out while m_mute is off. The
// flag must be set again afterwards, or later program text would be reported as well.
void CXEdit::SetTextReported(const QString& text) {
    m_mute = false;
    setText(text);
    m_mute = true;
}

void CXEdit::RunLeave() {
    OnLeaveHook();
    if (!m_changed) {
        if (!m_quietWhenUnchanged) emit leftField();
        return;
    }
    if (CheckValue()) emit changeReported();
    // Cleared only after CheckValue, because a limit put in by SetTextReported sets the flag
    // again. It also means that IsChanged is still true for receivers of changeReported.
    m_changed = false;
    emit leftField();
}

void CXEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    OnFocusHook(true);
    UpdateColours();
    UpdateCue();
}

void CXEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    OnFocusHook(false);
    UpdateColours();
    UpdateCue();
    // A context menu opening over the field is not leaving it.
    if (event->reason() != Qt::PopupFocusReason) RunLeave();
}

void CXEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    m_cue->setGeometry(rect().adjusted(2, 1, -2, -1));
}

void CXEdit::enterEvent(QEnterEvent* event) {
    // Sets the field's own tooltip again at each entry, replacing one set directly in the
    // meantime.
    if (m_toolTipOn) setToolTip(m_toolTipText);
    QLineEdit::enterEvent(event);
}

void CXEdit::UpdateCue() {
    const bool show = text().isEmpty() && !hasFocus() && !m_cueText.isEmpty();
    m_cue->setFont(font());
    m_cue->setVisible(show);
}

void CXEdit::UpdateColours() {
    // White with the chosen text colour only while enabled: a disabled field takes the greyed
    // look of the platform's disabled edits.
    QPalette colours = palette();
    const QColor text = hasFocus() ? QColor(Qt::black) : ColorFromColorRef(m_unfocusedText);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Base, Qt::white);
        colours.setColor(group, QPalette::Text, text);
    }
    colours.setColor(QPalette::Disabled, QPalette::Base, ColorFromColorRef(kDisabledEditBackground));
    colours.setColor(QPalette::Disabled, QPalette::Text, ColorFromColorRef(kDisabledEditText));
    setPalette(colours);
    // The cue paints its own background, so it has to follow the field's enabled state.
    m_cue->SetBkColor(isEnabled() ? 0xFFFFFF : kDisabledEditBackground);
}

void CXEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    // Limited to this type because setPalette in UpdateColours sends a change event of its own,
    // which would otherwise lead back here without end.
    if (event->type() == QEvent::EnabledChange) UpdateColours();
}
