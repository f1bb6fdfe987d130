#pragma once
// Keeps the layout of a resizable top-level window proportional: records every descendant's
// geometry and font once, then moves, resizes and re-fonts them by the ratio of the new size.
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <optional>
#include <vector>

class CWndResizeTool {
public:
    CWndResizeTool() = default;
    virtual ~CWndResizeTool();
    CWndResizeTool(const CWndResizeTool&) = delete;
    CWndResizeTool& operator=(const CWndResizeTool&) = delete;

    // Children of window (and theirs, parents before descendants), in stacking order. Separate
    // windows among them (dialogs) are left out with their contents, and so are the parts of
    // standard composite widgets (combo boxes, scroll areas, ...), which place them themselves.
    void RecordChildren(QWidget* window);
    // New client size of the window; sx, sy receive the ratios to the reference size (1.0 when
    // nothing was recorded, which also returns 0). Returns 1 after scaling the children.
    int ResizeChildren(int cx, int cy, double* sx, double* sy);

    // The owner's steps around RecordChildren.
    void RemoveAllRecords() { m_records.clear(); }
    void SetReferenceSize(int width, int height) { m_reference = QSize(width, height); }
    void SetWindow(QWidget* window) { m_window = window; }
    void SetInitialised(int initialised) { m_initialised = initialised; }
    int IsInitialised() const { return m_initialised; }
    size_t RecordCount() const { return m_records.size(); }

private:
    struct ChildRecord {
        QPointer<QWidget> child;
        QRect rect;  // in the parent's coordinates when recorded
        QPointer<QWidget> parent;
        QSize parentSize;
        std::optional<QFont> font;  // only for children that had a font of their own
    };
    void RecordTree(QWidget* parent);

    int m_initialised = 0;
    QPointer<QWidget> m_window;
    QSize m_reference;
    std::vector<ChildRecord> m_records;
};
