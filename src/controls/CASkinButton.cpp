/*
 * Draws a button from up to six pictures and keeps the check and radio state itself instead of
 * leaving it to Qt. Mouse release and the space key go through Toggle to SetCheck, which also
 * clears the other radio buttons of the same group, while the emptied nextCheckState stops Qt from
 * switching the state a second time. The handlers change the state before calling the base class,
 * so slots of clicked see the new value. Painting asks CurrentPicture for the picture that fits
 * the state, with fallbacks where one was not supplied.
 */
#include "CASkinButton.h"
#include "controls_accessible.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "CColorStatic.h"
#include "controls_bitmaps.h"
#include "controls_resources.h"

namespace {
// A PNG resource of the program, or none when it is missing or does not decode.
OwnedBitmap LoadPngResource(int id) {
    // Ids below 1 stand for "no picture" and give null without a lookup.
    if (id < 1) return nullptr;
    EnsureControlsResources();
    OwnedBitmap bitmap(Gdiplus_LoadBitmapFromResourceA(nullptr, "PNG", id, -1, -1, 0, 0));
    if (bitmap && !Gdiplus_BitmapOK(bitmap.get())) bitmap.reset();
    return bitmap;
}
}  // namespace

struct CASkinButton::Pictures {
    OwnedBitmap normal, pressed, hover, disabled, disabledChecked, spare;
};

CASkinButton::CASkinButton(Kind kind, QWidget* parent)
    : QPushButton(parent),
      m_kind(kind),
      m_pictures(std::make_unique<Pictures>()),
      m_background(palette().color(QPalette::Button)) {
    setCheckable(kind != PushButton);
    // Qt's own exclusivity would take in siblings whatever their m_group; SetCheck does the
    // grouping instead.
    setAutoExclusive(false);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    InstallControlsAccessibility();
}

CASkinButton::~CASkinButton() = default;

// The loaded bitmaps are freed on return, which works because SetImages keeps copies. An id that
// fails to load arrives as null and is handled by the fallbacks in CurrentPicture.
void CASkinButton::SetImagesFromResources(int normalId, int pressedId, uint32_t backgroundColorRef) {
    OwnedBitmap normal = LoadPngResource(normalId);
    OwnedBitmap pressed = LoadPngResource(pressedId);
    SetImages(normal.get(), pressed.get(), nullptr, nullptr, nullptr, nullptr, backgroundColorRef);
}

void CASkinButton::SetImages(const GdipBitmap* normal, const GdipBitmap* pressed, const GdipBitmap* hover,
                             const GdipBitmap* disabled, const GdipBitmap* disabledChecked, const GdipBitmap* spare,
                             uint32_t backgroundColorRef) {
    setFont(ControlsFont(12));
    QPalette colours = palette();
    colours.setColor(QPalette::ButtonText, Qt::white);
    setPalette(colours);

    Pictures& p = *m_pictures;
    p.normal = CopyOfBitmap(normal);
    p.pressed = CopyOfBitmap(pressed);
    p.hover = CopyOfBitmap(hover);
    p.spare = CopyOfBitmap(spare);
    // Without disabled pictures of their own, both are derived from the copies just stored, so
    // normal and pressed have to be assigned before these lines.
    p.disabled = disabled ? CopyOfBitmap(disabled) : OwnedBitmap(p.normal ? Gdiplus_Gray(p.normal.get()) : nullptr);
    p.disabledChecked =
        disabledChecked ? CopyOfBitmap(disabledChecked) : OwnedBitmap(p.pressed ? Gdiplus_Gray(p.pressed.get()) : nullptr);
    m_background = ColorFromColorRef(backgroundColorRef);

    // The pictures carry the caption; keep it for screen readers.
    if (accessibleName().isEmpty() && !text().isEmpty()) setAccessibleName(text());
    // paintEvent draws any text over the picture, so a caption left in place would appear twice.
    setText(QString());
    update();
}

void CASkinButton::SetCheck(bool checked) {
    if (m_kind == PushButton) return;
    setChecked(checked);
    // Only direct children of the same parent with an equal m_group are cleared; a radio button
    // without a parent clears nothing. This button is already checked by then, so slots of its
    // toggled signal run while the previous one is still checked.
    if (checked && m_kind == RadioButton && parentWidget()) {
        for (CASkinButton* other : parentWidget()->findChildren<CASkinButton*>(QString(), Qt::FindDirectChildrenOnly))
            if (other != this && other->m_kind == RadioButton && other->m_group == m_group) other->ClearFromGroup();
    }
    update();
}

void CASkinButton::ClearFromGroup() {
    if (!isChecked()) return;
    setChecked(false);
    // CurrentPicture treats down like checked, so both must go for the button to look released.
    setDown(false);
    update();
}

// Choosing a checked radio button leaves it checked; only a check box can be switched off this
// way. A push button does nothing.
void CASkinButton::Toggle() {
    if (m_kind == CheckBox)
        SetCheck(!isChecked());
    else if (m_kind == RadioButton)
        SetCheck(true);
}

// QAbstractButton calls this on every click. Its default would flip a checkable button again after
// Toggle and so undo the change.
void CASkinButton::nextCheckState() {}

const GdipBitmap* CASkinButton::PictureOf(Picture which) const {
    const Pictures& p = *m_pictures;
    switch (which) {
    case Picture::Normal: return p.normal.get();
    case Picture::Pressed: return p.pressed.get();
    case Picture::Hover: return p.hover.get();
    case Picture::Disabled: return p.disabled.get();
    case Picture::DisabledChecked: return p.disabledChecked.get();
    case Picture::Spare: return p.spare.get();
    case Picture::None: break;
    }
    return nullptr;
}

CASkinButton::Picture CASkinButton::CurrentPicture() const {
    const bool down = isDown() || isChecked();
    Picture chosen;
    if (!isEnabled())
        chosen = down ? Picture::DisabledChecked : Picture::Disabled;
    else if (down)
        chosen = Picture::Pressed;
    else
        chosen = m_hover ? Picture::Hover : Picture::Normal;
    // A missing picture falls back to normal, then to spare, then to none. A checked, disabled
    // button without a pressed or disabledChecked picture therefore looks like an enabled,
    // unchecked one.
    if (!PictureOf(chosen)) chosen = Picture::Normal;
    if (!PictureOf(chosen)) chosen = Picture::Spare;
    return PictureOf(chosen) ? chosen : Picture::None;
}

void CASkinButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRect area = rect();
    const Picture which = CurrentPicture();
    if (which == Picture::None) {
        // No picture at all: a raised, framed plain button.
        painter.fillRect(area, palette().color(QPalette::Button));
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(area.topLeft(), area.topRight());
        painter.drawLine(area.topLeft(), area.bottomLeft());
        painter.setPen(QColor(0x33, 0x33, 0x33));
        painter.drawLine(area.topLeft() + QPoint(1, 1), area.topRight() + QPoint(-1, 1));
        painter.drawLine(area.topLeft() + QPoint(1, 1), area.bottomLeft() + QPoint(1, -1));
        painter.setPen(Qt::black);
        painter.drawLine(area.bottomLeft(), area.bottomRight());
        painter.drawLine(area.topRight(), area.bottomRight());
        // The fill below is kept inside the two-pixel frame: a 100 by 30 button leaves 96 by 26 at
        // (2, 2). With a picture the whole area is filled, and the background shows through its
        // transparent parts.
        area.adjust(2, 2, -2, -2);
    }
    painter.fillRect(area, m_background);
    if (which != Picture::None) {
        GdipGraphics graphics(&painter);
        const GdipRect target{area.x(), area.y(), area.width(), area.height()};
        Gdiplus_DrawBitmap(&graphics, &target, const_cast<GdipBitmap*>(PictureOf(which)), nullptr, -1);
    }
    if (!text().isEmpty()) {
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(area, Qt::AlignCenter, text());
    }
}

void CASkinButton::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QPushButton::enterEvent(event);
}

void CASkinButton::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QPushButton::leaveEvent(event);
}

void CASkinButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Hover stays off after the release too, until the pointer enters the button again.
        m_hover = false;
        m_pressed = true;
    }
    QPushButton::mousePressEvent(event);
}

void CASkinButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The state changes only if the press began here and the release is still inside; dragging
        // off the button cancels it. Toggle comes first because the base class emits clicked.
        if (m_pressed && m_kind != PushButton && rect().contains(event->position().toPoint())) Toggle();
        m_pressed = false;
    }
    QPushButton::mouseReleaseEvent(event);
}

void CASkinButton::keyPressEvent(QKeyEvent* event) {
    // The state changes when space goes down, whereas the base class emits clicked when it comes
    // up.
    if (event->key() == Qt::Key_Space && m_kind != PushButton) Toggle();
    QPushButton::keyPressEvent(event);
}

void CASkinButton::focusOutEvent(QFocusEvent* event) {
    // Losing focus during a press drops it, so a later release does not toggle.
    if (m_pressed) {
        m_hover = false;
        m_pressed = false;
        update();
    }
    QPushButton::focusOutEvent(event);
}
