/*
 * Checks which picture a CASkinButton shows and how mouse, keyboard, group and enabled state
 * change it. Buttons get a solid red normal picture and a solid blue pressed one, so the pixel in
 * the middle of a grab tells which was drawn. CurrentPicture() is compared along with it, to tell
 * a wrong choice from wrong drawing. The window made in SetUp is the parent of the buttons, so
 * they go with it in TearDown, before the fixture's bitmaps.
 */
#include <QAccessible>
#include <QEnterEvent>
#include <QKeyEvent>

#include "CASkinButton.h"
#include "Gdiplus_Imaging.h"
#include "widget_fixture.h"

namespace {

using Picture = CASkinButton::Picture;

class SkinButton : public WidgetTest {
protected:
    void SetUp() override {
        ShowWindow();
        normal.reset(Gdiplus_CreateColorBmp(4, 4, 0xFFFF0000));
        pressed.reset(Gdiplus_CreateColorBmp(4, 4, 0xFF0000FF));
    }
    CASkinButton* Make(CASkinButton::Kind kind, QPoint at = {10, 10}) {
        auto* button = new CASkinButton(kind, window.get());
        button->setText("▽");
        button->setGeometry(QRect(at, QSize(40, 30)));
        // Only the normal and pressed pictures are given. The hover and disabled looks have to
        // fall back on these two or be made from them, which the tests below rely on.
        button->SetImages(normal.get(), pressed.get(), nullptr, nullptr, nullptr, nullptr, 0x000000);
        button->show();
        return button;
    }
    static QRgb Centre(CASkinButton* button) {
        const QImage shot = button->grab().toImage();
        return shot.pixel(shot.width() / 2, shot.height() / 2);
    }
    std::unique_ptr<GdipBitmap> normal, pressed;
};

TEST_F(SkinButton, CheckBoxTogglesOnlyWhenReleasedOverItself) {
    CASkinButton* box = Make(CASkinButton::CheckBox);
    // Make() did set a text; a button with pictures does not give it back.
    EXPECT_TRUE(box->text().isEmpty());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(box->GetCheck());
    // A checked box at rest uses the same picture as one held down, so blue means checked or
    // pressed.
    EXPECT_EQ(box->CurrentPicture(), Picture::Pressed);
    EXPECT_EQ(Centre(box), qRgb(0, 0, 255));
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(box->GetCheck());
    EXPECT_EQ(Centre(box), qRgb(255, 0, 0));

    // The button is 40 by 30, so the first point is its centre and the second lies beyond both
    // edges.
    const QPoint inside(20, 15), outside(100, 100);
    QTest::mousePress(box, Qt::LeftButton, {}, inside);
    EXPECT_EQ(box->CurrentPicture(), Picture::Pressed);
    QTest::mouseMove(box, outside);
    EXPECT_EQ(box->CurrentPicture(), Picture::Normal) << "dragged off: normal look";
    QTest::mouseMove(box, inside);
    EXPECT_EQ(box->CurrentPicture(), Picture::Pressed) << "dragged back: pressed look";
    QTest::mouseMove(box, outside);
    QTest::mouseRelease(box, Qt::LeftButton, {}, outside);
    // The press began on the box, but the release outside it cancels the click, and the box stays
    // as the second click left it.
    EXPECT_FALSE(box->GetCheck());
}

TEST_F(SkinButton, SpaceTogglesOncePerKeyDownIncludingRepeats) {
    CASkinButton* box = Make(CASkinButton::CheckBox);
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(box->GetCheck());
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_FALSE(box->GetCheck());
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    // The last argument marks the event as an auto-repeat. No release is sent between the two, so
    // the toggling must come from the key-down: on, then off again.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", true);
    QApplication::sendEvent(box, &down);
    QApplication::sendEvent(box, &repeat);
    EXPECT_FALSE(box->GetCheck()) << "two key-downs, two toggles";

    CASkinButton* push = Make(CASkinButton::PushButton, {60, 10});
    QTest::keyClick(push, Qt::Key_Space);
    push->SetCheck(true);
    EXPECT_FALSE(push->GetCheck()) << "a push button stays unchecked";
}

TEST_F(SkinButton, DisabledPicturesAreGreyVersions) {
    CASkinButton* box = Make(CASkinButton::CheckBox);
    box->SetCheck(true);
    box->setEnabled(false);
    EXPECT_EQ(box->CurrentPicture(), Picture::DisabledChecked);
    // 28 is about 11 percent of 255, and the 76 below about 30 percent: the usual weights of blue
    // and red in a grey value.
    EXPECT_EQ(Centre(box), qRgb(28, 28, 28));  // grey of pure blue
    box->SetCheck(false);
    EXPECT_EQ(box->CurrentPicture(), Picture::Disabled);
    EXPECT_EQ(Centre(box), qRgb(76, 76, 76));  // grey of pure red
}

TEST_F(SkinButton, HoverWithoutAHoverPictureKeepsTheNormalOne) {
    CASkinButton* box = Make(CASkinButton::CheckBox);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(box, &enter);
    EXPECT_TRUE(box->Hovered());
    EXPECT_EQ(box->CurrentPicture(), Picture::Normal);

    std::unique_ptr<GdipBitmap> hover(Gdiplus_CreateColorBmp(4, 4, 0xFF00FF00));
    box->SetImages(normal.get(), pressed.get(), hover.get(), nullptr, nullptr, nullptr, 0);
    // The button is still hovered from the event above, so the new picture counts at once, without
    // another enter event.
    EXPECT_EQ(box->CurrentPicture(), Picture::Hover);
    EXPECT_EQ(Centre(box), qRgb(0, 255, 0));
}

TEST_F(SkinButton, RadioButtonClearsTheOthersOfItsGroup) {
    CASkinButton* a = Make(CASkinButton::RadioButton, {0, 0});
    CASkinButton* b = Make(CASkinButton::RadioButton, {50, 0});
    CASkinButton* other = Make(CASkinButton::RadioButton, {100, 0});
    // The two others stay in the group they were created with, so only they exclude each other.
    other->SetGroup(1);
    other->SetCheck(true);
    a->SetCheck(true);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(b->GetCheck());
    EXPECT_FALSE(a->GetCheck());
    EXPECT_TRUE(other->GetCheck()) << "another group is left alone";
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(b->GetCheck()) << "clicking a checked radio button keeps it checked";
}

TEST_F(SkinButton, ResourcePicturesAndAccessibility) {
    auto* box = new CASkinButton(CASkinButton::CheckBox, window.get());
    box->setText("▽");
    box->setGeometry(10, 10, 32, 32);
    box->SetImagesFromResources(197, 198, 0x00F0F0F0);
    box->show();
    EXPECT_TRUE(box->PictureOf(Picture::Normal));
    EXPECT_TRUE(box->PictureOf(Picture::Pressed));
    // Two ids are enough for four pictures: the disabled ones exist without an id of their own.
    EXPECT_TRUE(box->PictureOf(Picture::Disabled));
    EXPECT_TRUE(box->PictureOf(Picture::DisabledChecked));

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->role(), QAccessible::CheckBox);
    // The name for assistive tools keeps the text that was set, even where the button does not
    // draw it.
    EXPECT_EQ(accessible->text(QAccessible::Name), "▽");
    EXPECT_FALSE(accessible->state().checked);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(accessible->state().checked);

    auto* missing = new CASkinButton(CASkinButton::PushButton, window.get());
    missing->SetImagesFromResources(999, 0, 0);
    EXPECT_EQ(missing->CurrentPicture(), Picture::None) << "drawn as a plain framed button";
}

}  // namespace
