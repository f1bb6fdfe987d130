/*
 * Scales the widgets inside a window in step with the window. RecordChildren walks the widget tree
 * and stores a starting state for each one; ResizeChildren computes from that state, not from the
 * current geometry, so rounding does not build up over many resizes. Records lie parent before
 * child, and the resize depends on this, since it reads each parent's size after that parent has
 * been scaled. Until the owner sets the initialised flag, ResizeChildren moves nothing.
 */
#include "WndResizeTool.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBox>
#include <algorithm>

namespace {

// Standard composite widgets place their own parts; scaling those parts would fight them.
bool PlacesOwnParts(const QWidget* widget) {
    // The casts match subclasses too, so a list view or text edit counts as a scroll area.
    return qobject_cast<const QAbstractScrollArea*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QTabWidget*>(widget) || qobject_cast<const QSplitter*>(widget) ||
           qobject_cast<const QStackedWidget*>(widget) || qobject_cast<const QToolBox*>(widget);
}

}  // namespace

CWndResizeTool::~CWndResizeTool() = default;

void CWndResizeTool::RecordChildren(QWidget* window) {
    if (window)
        RecordTree(window);
}

void CWndResizeTool::RecordTree(QWidget* parent) {
    for (QObject* object : parent->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow())
            continue;
        ChildRecord record;
        record.child = child;
        record.rect = child->geometry();
        record.parent = parent;
        record.parentSize = parent->size();
        // A widget without a font of its own follows its parent's, as it did before.
        if (child->testAttribute(Qt::WA_SetFont))
            record.font = child->font();
        // Appended before the descent, which gives the parent-first order. Records add up over
        // calls, so recording anew needs RemoveAllRecords first.
        m_records.push_back(std::move(record));
        if (!PlacesOwnParts(child))
            RecordTree(child);
    }
}

namespace {

// A recorded size of 0 gives 1.0 and avoids the division; 300 now against 200 recorded gives 1.5.
double Ratio(int now, int recorded) { return recorded > 0 ? double(now) / recorded : 1.0; }

// A QFont is sized in pixels or in points and reports -1 for the other, so the unit in use is the
// one scaled. The floor of 1 matters for small ratios: 9 pixels at 0.1 would truncate to 0.
QFont ScaledFont(const QFont& recorded, double m) {
    QFont font = recorded;
    if (recorded.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(recorded.pixelSize() * m)));
    else if (recorded.pointSizeF() > 0)
        font.setPointSizeF(std::max(1.0, recorded.pointSizeF() * m));
    return font;
}

}  // namespace

int CWndResizeTool::ResizeChildren(int cx, int cy, double* sx, double* sy) {
    double ratioX = 1.0, ratioY = 1.0;
    if (m_initialised) {
        ratioX = Ratio(cx, m_reference.width());
        ratioY = Ratio(cy, m_reference.height());
    }
    if (sx)
        *sx = ratioX;
    if (sy)
        *sy = ratioY;
    if (!m_initialised)
        return 0;

    for (const ChildRecord& record : m_records) {
        // The QPointers turn null when a widget is deleted after recording.
        if (!record.child || !record.parent)
            continue;
        const QSize now = record.parent->size();
        const double f = Ratio(now.width(), record.parentSize.width());
        const double g = Ratio(now.height(), record.parentSize.height());
        // A layout places its own children; moving them here would fight it.
        if (!record.parent->layout()) {
            const QRect& r = record.rect;
            record.child->setGeometry(int(r.left() * f), int(r.top() * g), int(r.width() * f),
                                      int(r.height() * g));
        }
        // The smaller ratio keeps text within both dimensions: at 1.5 by 1.2 a 10 point font
        // becomes 12 point.
        if (record.font)
            record.child->setFont(ScaledFont(*record.font, std::min(f, g)));
    }
    if (m_window)
        m_window->update();
    return 1;
}
