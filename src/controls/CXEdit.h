#pragma once
// A single-line edit with character filtering, one change report per finished edit, balloon tips
// at the caret, a grey cue text and an optional tooltip. The change report (changeReported) fires
// when the user leaves a field they changed, never for text the program sets.
#include <QLineEdit>
#include <QPointer>
#include <cstdint>

class CBalloonWnd;
class CColorStatic;

// Colours (0x00BBGGRR) of a disabled field: a grey ground and a grey text still readable on it.
inline constexpr uint32_t kDisabledEditBackground = 0xF0F0F0;
inline constexpr uint32_t kDisabledEditText = 0x6D6D6D;

class CXEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CXEdit(QWidget* parent = nullptr);
    ~CXEdit() override;

    // Balloon icons: 1 information, 2 warning, 3 error.
    void ShowBalloon(const QString& title, const QString& text, int icon, int key);
    void HideBalloonMessage(int key);
    CBalloonWnd* Balloon() const;

    // The program's own text: shown, never reported as a user change.
    void SetWindowText(const QString& text) { setText(text); }

    void SetReportOnLeaving(bool on);
    void SetQuietWhenUnchanged(bool on) { m_quietWhenUnchanged = on; }
    // Only these characters may be typed (empty: all); refusal text "%c" stands for the character.
    void SetAllowedChars(const QString& chars, const QString& refusalText = QString());
    void SetForbiddenChars(const QString& chars, const QString& forbiddenText = QString());
    void SetCueText(const QString& cue);
    void SetCueColor(uint32_t colorRef);
    void SetUnfocusedTextColor(uint32_t colorRef);
    void SetToolTipText(const QString& text, bool on);
    bool IsChanged() const { return m_changed; }
    bool CueVisible() const;

signals:
    // The field's text changed: once per finished edit (or per accepted character when reporting
    // on leaving is off), and when a failed value check replaced the text.
    void changeReported();
    // The user left the field; held back for an unchanged field while quiet-when-unchanged is on.
    void leftField();

protected:
    // Character check of the kind; refusal is an English text with "%c" for the character,
    // empty for a silent refusal.
    virtual bool CheckChar(char32_t ch, QString& refusal);
    virtual void OnKeyDownHook(QKeyEvent* event);
    virtual void OnKeyUpHook(QKeyEvent* event);
    virtual void OnChangeHook() {}
    virtual void OnFocusHook(bool focused);
    virtual void OnLeaveHook() {}
    // Runs when a changed field is left; false keeps the change from being reported.
    virtual bool CheckValue() { return true; }

    // Replaces the text so that the parent is told (a failed check putting a limit in place).
    void SetTextReported(const QString& text);

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Pastes as if the clipboard's text were typed: each character is checked, the first refusal
    // stops the paste with its balloon.
    void PasteTyped(bool selection = false);
    // The whole filter for one typed character; false when it was refused.
    bool AcceptChar(char32_t ch);
    void RunLeave();
    void MoveFocusOn(bool forward);
    void UserEdited();
    void TextChangedAnyway();
    void UpdateCue();
    void UpdateColours();
    QRect CaretAnchor() const;

    QPointer<CBalloonWnd> m_balloon;
    CColorStatic* m_cue = nullptr;
    QString m_cueText;
    bool m_reportOnLeaving = true;
    bool m_quietWhenUnchanged = true;
    bool m_changed = false;
    bool m_mute = true;
    QString m_allowed, m_allowedText, m_forbidden, m_forbiddenText;
    uint32_t m_unfocusedText = 0;
    QString m_toolTipText;
    bool m_toolTipOn = false;
};
