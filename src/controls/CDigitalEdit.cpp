/*
 * Checks typed characters against a number kind and, once an edited field is left, compares its
 * value with the limits that are set. CXEdit drives both checks: it calls CheckChar while
 * filtering input and CheckValue from its leaving step. A missed suggested limit only raises a
 * balloon, while a missed hard limit also takes the place of the text. CheckChar also notes a '。',
 * for which a later key release or input method event posts a '.'.
 */
#include "CDigitalEdit.h"

#include <QKeyEvent>

#include "Korvel_Common.h"
#include "control_texts.h"

namespace {
constexpr int kWarningIcon = 2;
constexpr int kErrorIcon = 3;
constexpr uint32_t kDotDelayMs = 70;
}  // namespace

CDigitalEdit::CDigitalEdit(QWidget* parent) : CXEdit(parent) {}

void CDigitalEdit::SetLowerLimit(long double value, double tolerance, const std::string& format) {
    m_lower = DigitalLimit{value, tolerance, format};
    UpdateDescription();
}

void CDigitalEdit::SetUpperLimit(long double value, double tolerance, const std::string& format) {
    m_upper = DigitalLimit{value, tolerance, format};
    UpdateDescription();
}

// Suggested limits stay out of the accessible description, which lists only the hard ones, so
// nothing is rebuilt here.
void CDigitalEdit::SetSuggestedLowerLimit(long double value, double tolerance, const std::string& format) {
    m_suggestedLower = DigitalLimit{value, tolerance, format};
}

void CDigitalEdit::SetSuggestedUpperLimit(long double value, double tolerance, const std::string& format) {
    m_suggestedUpper = DigitalLimit{value, tolerance, format};
}

void CDigitalEdit::SetAccessibleLabel(const QString& label) {
    setAccessibleName(label);
    UpdateDescription();
}

// Builds the texts with the kind set at this moment. SetKind does not come back here, so set the
// kind before the limits.
void CDigitalEdit::UpdateDescription() {
    // The same words as the balloon's, in the interface's language.
    auto limitText = [this](const DigitalLimit& limit, bool lower) {
        return ControlText(LimitName(lower)) + QLatin1Char(' ') + ControlText(LimitComparison(lower, false)) +
               QLatin1Char(' ') + QString::fromStdString(LimitText(m_kind, limit));
    };
    QStringList parts;
    if (m_lower) parts << limitText(*m_lower, true);
    if (m_upper) parts << limitText(*m_upper, false);
    setAccessibleDescription(parts.join(QStringLiteral(", ")));
}

bool CDigitalEdit::CheckChar(char32_t ch, QString& refusal) {
    // A typed character replaces the selection, so its place is the selection's start: with "12"
    // selected from the left in "123" the cursor is at 2, but the character lands at 0.
    const int selectionFrom = hasSelectedText() ? selectionStart() : cursorPosition();
    const CharVerdict verdict = CheckDigitalChar(m_kind, m_hexadecimal, ch, text().toStdString(), selectionFrom);
    if (ch == kIdeographicFullStop) m_fullStopDropped = true;
    refusal = QString::fromUtf8(verdict.refusalFormat);
    return verdict.accepted;
}

void CDigitalEdit::OnKeyUpHook(QKeyEvent* event) {
    if (event->key() == Qt::Key_Period || event->text() == QString(QChar(0x3002))) PostDotForDroppedFullStop();
}

void CDigitalEdit::inputMethodEvent(QInputMethodEvent* event) {
    // The base runs first because it passes the committed characters to CheckChar, which sets the
    // flag tested next.
    CXEdit::inputMethodEvent(event);
    PostDotForDroppedFullStop();
}

// A Chinese input method gives '。' for the period key; a '.' typed a moment later stands in for
// it and goes through the usual character check.
void CDigitalEdit::PostDotForDroppedFullStop() {
    if (!m_fullStopDropped) return;
    // Cleared before the pending test, so a second '。' that comes while a '.' is still waiting
    // adds no other one.
    m_fullStopDropped = false;
    if (gDelayPostMsgEngine.HasDelayPostMsg(this, kDelayedDotId)) return;
    gDelayPostMsgEngine.DelayPostMsg(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_Period, Qt::NoModifier, "."),
                                     kDotDelayMs, kDelayedDotId);
}

bool CDigitalEdit::Check(const std::optional<DigitalLimit>& limit, long double x, bool lower, bool suggestion,
                         int key) {
    if (!limit || !LimitMissed(m_kind, x, *limit, lower)) return true;
    const QString message = ControlText(LimitName(lower)) + QLatin1Char(' ') +
                            ControlText(LimitComparison(lower, suggestion)) + QLatin1Char(' ') +
                            QString::fromStdString(LimitText(m_kind, *limit));
    ShowBalloon(ControlText("Data Invalid"), message, suggestion ? kWarningIcon : kErrorIcon, key);
    return false;
}

bool CDigitalEdit::CheckValue() {
    const QByteArray bytes = text().toUtf8();
    double value = 0;
    if (!DigtalStringToValueA(bytes.constData(), static_cast<int>(bytes.size()), &value, 10)) value = 0;
    const long double x = value;

    // At most one suggestion warning appears: the upper limit is tried only if the lower one
    // passes. Neither result affects the return value.
    if (Check(m_suggestedLower, x, true, true, 11)) Check(m_suggestedUpper, x, false, true, 12);
    const DigitalLimit* missed = nullptr;
    if (!Check(m_lower, x, true, false, 13))
        missed = &*m_lower;
    else if (!Check(m_upper, x, false, false, 14))
        missed = &*m_upper;
    if (!missed) return true;
    // The limit takes the value's place, and the parent hears of it as a change.
    SetTextReported(QString::fromStdString(LimitText(m_kind, *missed)));
    // False keeps RunLeave from reporting again, as TextChangedAnyway has already reported the new
    // text.
    return false;
}
