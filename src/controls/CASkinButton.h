#pragma once
// A button drawn entirely from pictures, one per state, stretched over a solid background. It
// keeps its role: push button, check box that toggles, or radio button that clears the other
// radio buttons of its group (same parent, same group number).
#include <QColor>
#include <QPushButton>
#include <cstdint>
#include <memory>

struct GdipBitmap;

class CASkinButton : public QPushButton {
    Q_OBJECT
public:
    enum Kind { PushButton = 0, CheckBox = 2, RadioButton = 4 };

    explicit CASkinButton(Kind kind = PushButton, QWidget* parent = nullptr);
    ~CASkinButton() override;

    // Pictures from the program's PNG resources (ids below 1: none); the caption becomes empty.
    void SetImagesFromResources(int normalId, int pressedId, uint32_t backgroundColorRef);
    // Copies the pictures given (none: empty); missing disabled pictures are greyed copies of the
    // normal and pressed ones.
    void SetImages(const GdipBitmap* normal, const GdipBitmap* pressed, const GdipBitmap* hover,
                   const GdipBitmap* disabled, const GdipBitmap* disabledChecked, const GdipBitmap* spare,
                   uint32_t backgroundColorRef);

    Kind ButtonKind() const { return m_kind; }
    // A push button stays unchecked; a radio button that becomes checked clears its group.
    void SetCheck(bool checked);
    bool GetCheck() const { return isChecked(); }
    void SetGroup(int group) { m_group = group; }
    int Group() const { return m_group; }

    enum class Picture { None, Normal, Pressed, Hover, Disabled, DisabledChecked, Spare };
    // The picture the button draws now (after the fallbacks).
    Picture CurrentPicture() const;
    const GdipBitmap* PictureOf(Picture which) const;
    bool Hovered() const { return m_hover; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void nextCheckState() override;  // toggling is the button's own, on release and on space down

private:
    void ClearFromGroup();
    void Toggle();

    Kind m_kind;
    int m_group = 0;
    bool m_hover = false;
    bool m_pressed = false;
    struct Pictures;
    std::unique_ptr<Pictures> m_pictures;
    QColor m_background;
};
