/*
 * Paints a long text shortened in the middle while its line edit has no focus, and leaves the text
 * itself alone. An event filter owned by the edit takes over the paint event only when the
 * shortened text differs from the full one. Measuring and painting share TextArea, so the width
 * used for shortening is the width drawn into.
 */
#include "PathElision.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// Also fills option, which the filter then uses to draw the panel, so call this before drawing.
QRect TextArea(const QLineEdit* edit, QStyleOptionFrame& option) {
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (edit->isReadOnly()) option.state |= QStyle::State_ReadOnly;
    const QMargins margins = edit->textMargins();
    // The line edit's own inner margin of two pixels on each side.
    return edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).marginsRemoved(margins).adjusted(2, 0, -2, 0);
}

class MiddleElider : public QObject {
public:
    explicit MiddleElider(QLineEdit* edit) : QObject(edit), m_edit(edit) {
        setObjectName(QStringLiteral("middleElider"));
        connect(edit, &QLineEdit::textChanged, this, [edit](const QString& text) { edit->setToolTip(text); });
        // The signal covers later changes only, so the text already present is copied here.
        edit->setToolTip(edit->text());
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_edit || event->type() != QEvent::Paint || m_edit->hasFocus()) return false;
        const QString shown = MiddleElidedText(m_edit);
        if (shown == m_edit->text()) return false;  // fits: the edit paints itself
        QPainter painter(m_edit);
        QStyleOptionFrame option;
        const QRect area = TextArea(m_edit, option);
        // Returning true keeps the edit from painting at all, so the frame and background must be
        // drawn here too.
        m_edit->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, m_edit);
        painter.setPen(m_edit->palette().color(m_edit->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                               QPalette::Text));
        painter.setFont(m_edit->font());
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        return true;
    }

private:
    QLineEdit* m_edit;
};

}  // namespace

void InstallMiddleElision(QLineEdit* edit) {
    // The object name marks an edit that already has the filter, so a repeated call adds nothing.
    if (!edit || edit->findChild<QObject*>(QStringLiteral("middleElider"), Qt::FindDirectChildrenOnly)) return;
    edit->installEventFilter(new MiddleElider(edit));
}

QString MiddleElidedText(const QLineEdit* edit) {
    QStyleOptionFrame option;
    const QRect area = TextArea(edit, option);
    // Text that fits comes back unchanged, which is how the filter knows to stand aside.
    return edit->fontMetrics().elidedText(edit->text(), Qt::ElideMiddle, area.width());
}
