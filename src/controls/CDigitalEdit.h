#pragma once
// The numeric edit: accepts only characters that can form a number of its kind, checks the
// finished value against its limits when the user leaves the field, explains every refusal in a
// balloon, and reports one change per finished edit (changeReported).
//
//   auto* edit = new CDigitalEdit(page);
//   edit->SetKind(DigitalKind::Double);
//   edit->SetLowerLimit(0, 1e-16);
//   edit->SetUpperLimit(12.0, 1e-16);
//   connect(edit, &CXEdit::changeReported, page, [=] { range = edit->text().toDouble(); });
#include <optional>

#include "CXEdit.h"
#include "digital_rules.h"

class CDigitalEdit : public CXEdit {
    Q_OBJECT
public:
    explicit CDigitalEdit(QWidget* parent = nullptr);

    void SetKind(DigitalKind kind) { m_kind = kind; }
    DigitalKind Kind() const { return m_kind; }
    void SetHexadecimal(bool on) { m_hexadecimal = on; }
    // A limit replaces the previous one; format (printf, one value of the kind) or empty.
    void SetLowerLimit(long double value, double tolerance, const std::string& format = {});
    void SetUpperLimit(long double value, double tolerance, const std::string& format = {});
    // Checked like the limits but only warned about.
    void SetSuggestedLowerLimit(long double value, double tolerance, const std::string& format = {});
    void SetSuggestedUpperLimit(long double value, double tolerance, const std::string& format = {});
    // Name a screen reader gives the field; its limits become the description.
    void SetAccessibleLabel(const QString& label);

    // Id of the delayed '.' that stands in for a dropped '。'.
    static constexpr int kDelayedDotId = 0x3002;

protected:
    bool CheckChar(char32_t ch, QString& refusal) override;
    void OnKeyUpHook(QKeyEvent* event) override;
    bool CheckValue() override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void PostDotForDroppedFullStop();
    bool Check(const std::optional<DigitalLimit>& limit, long double x, bool lower, bool suggestion, int key);
    void UpdateDescription();

    DigitalKind m_kind = DigitalKind::Int32;
    bool m_hexadecimal = false;
    std::optional<DigitalLimit> m_lower, m_upper, m_suggestedLower, m_suggestedUpper;
    bool m_fullStopDropped = false;
};
