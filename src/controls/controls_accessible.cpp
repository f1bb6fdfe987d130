/*
 * Gives the self-drawn controls their accessible interfaces. InstallControlsAccessibility
 * registers Factory with Qt, which calls it with an object; Factory picks the wrapper by the
 * object's class. The wrappers keep no state of their own: they ask the widget at each call and
 * leave what they don't handle to QAccessibleWidget.
 */
#include "controls_accessible.h"

#include <QAccessibleWidget>
#include <QApplication>

#include "CASkinButton.h"
#include "CBalloonWnd.h"
#include "CColorStatic.h"

namespace {

class ColorStaticAccessible : public QAccessibleWidget {
public:
    explicit ColorStaticAccessible(CColorStatic* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString own = widget()->accessibleName();
            // A name set on the widget wins; the drawn text serves only when that name is empty.
            return own.isEmpty() ? static_cast<CColorStatic*>(widget())->AccessibleText() : own;
        }
        return QAccessibleWidget::text(t);
    }
};

class SkinButtonAccessible : public QAccessibleWidget {
public:
    // RoleOf is static because it runs before the base class is constructed.
    explicit SkinButtonAccessible(CASkinButton* button) : QAccessibleWidget(button, RoleOf(button)) {
        // Qt can then report the receivers of this signal as objects the button controls.
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }
    static QAccessible::Role RoleOf(const CASkinButton* button) {
        switch (button->ButtonKind()) {
        case CASkinButton::CheckBox: return QAccessible::CheckBox;
        case CASkinButton::RadioButton: return QAccessible::RadioButton;
        default: return QAccessible::Button;
        }
    }
    CASkinButton* button() const { return static_cast<CASkinButton*>(widget()); }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString own = button()->accessibleName();
            return own.isEmpty() ? button()->text() : own;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.pressed = button()->isDown();
        // A push button is left without the checkable flag, so its check value is not reported at
        // all.
        if (button()->ButtonKind() != CASkinButton::PushButton) {
            s.checkable = true;
            s.checked = button()->GetCheck();
        }
        return s;
    }
    QStringList actionNames() const override {
        return {button()->ButtonKind() == CASkinButton::PushButton ? pressAction() : toggleAction()};
    }
    // Press and toggle are accepted for each kind, although actionNames offers just one of them;
    // other names do nothing, and so does a disabled button.
    void doAction(const QString& name) override {
        if (!button()->isEnabled()) return;
        if (name == pressAction() || name == toggleAction()) {
            // A check box flips, a radio button is only ever turned on, and a push button goes
            // straight to click(). The check is set first, then click() follows for all three
            // kinds.
            if (button()->ButtonKind() == CASkinButton::CheckBox)
                button()->SetCheck(!button()->GetCheck());
            else if (button()->ButtonKind() == CASkinButton::RadioButton)
                button()->SetCheck(true);
            button()->click();
        }
    }
};

// An alert window of its own: a child of the application, as the screen reader finds it among
// the top-level windows, not of the control it points at.
class BalloonAccessible : public QAccessibleWidget {
public:
    explicit BalloonAccessible(CBalloonWnd* balloon) : QAccessibleWidget(balloon, QAccessible::AlertMessage) {}
    CBalloonWnd* balloon() const { return static_cast<CBalloonWnd*>(widget()); }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return balloon()->AccessibleTitle();
        if (t == QAccessible::Description) return balloon()->AccessibleText();
        return QAccessibleWidget::text(t);
    }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (auto* s = qobject_cast<CColorStatic*>(object)) return new ColorStaticAccessible(s);
    if (auto* b = qobject_cast<CASkinButton*>(object)) return new SkinButtonAccessible(b);
    if (auto* w = qobject_cast<CBalloonWnd*>(object)) return new BalloonAccessible(w);
    // Null tells Qt that this factory has nothing for the object, so it goes on looking elsewhere.
    return nullptr;
}

}  // namespace

void InstallControlsAccessibility() {
    // The comma expression supplies a value, since installFactory returns none. The static
    // initialiser runs once even with concurrent callers, so Factory is not registered twice.
    static const bool installed = (QAccessible::installFactory(Factory), true);
    (void)installed;
}
