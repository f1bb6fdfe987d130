/*
 * Presents a checkable push button to assistive technology as a page tab. Constructing the first
 * button installs a factory with Qt, which then asks it for an interface when an object needs one.
 * The interface keeps no state: it reads name, checked and pressed from the button on each query,
 * and its action goes through click().
 */
#include "PageButton.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

class PageButtonAccessible : public QAccessibleWidget {
public:
    explicit PageButtonAccessible(CPageButton* button) : QAccessibleWidget(button, QAccessible::PageTab) {
        addControllingSignal(QStringLiteral("toggled(bool)"));
    }
    CPageButton* button() const { return static_cast<CPageButton*>(widget()); }

    QString text(QAccessible::Text t) const override {
        // A set accessible name wins; otherwise the mnemonic mark is dropped, so "&Capture" reads
        // "Capture".
        if (t == QAccessible::Name && button()->accessibleName().isEmpty())
            return QString(button()->text()).remove(QLatin1Char('&'));
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        s.selectable = true;
        s.selected = button()->isChecked();
        s.pressed = button()->isDown();
        return s;
    }
    // A toggle would check the button without showing its page; the press is the click.
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && button()->isEnabled())
            button()->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* PageButtonFactory(const QString&, QObject* object) {
    if (auto* button = qobject_cast<CPageButton*>(object))
        return new PageButtonAccessible(button);
    // Null lets Qt go on to its other factories.
    return nullptr;
}

}  // namespace

CPageButton::CPageButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    // The static makes the installation run once, however many buttons are built.
    static const bool installed = (QAccessible::installFactory(PageButtonFactory), true);
    (void)installed;
    setCheckable(true);
}
