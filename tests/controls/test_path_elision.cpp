#include <QLineEdit>

#include "PathElision.h"
#include "widget_fixture.h"

namespace {

class PathElision : public WidgetTest {};

// A long path shows its beginning and its end while the field is not being edited; the field's
// text and its tooltip stay the whole path, and a path that fits shows as it is.
TEST_F(PathElision, LongPathsAreShortenedInTheMiddleWithTheWholePathAsTooltip) {
    ShowWindow({400, 120});
    auto* edit = new QLineEdit(window.get());
    auto* other = new QLineEdit(window.get());
    edit->setGeometry(10, 10, 160, 26);
    other->setGeometry(10, 60, 160, 26);
    InstallMiddleElision(edit);
    const QString path = "/home/engineer/projects/radar-trials/site-north/2026-12/CaptureData";
    edit->setText(path);
    edit->show();
    other->show();
    other->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return other->hasFocus(); }));

    const QString shown = MiddleElidedText(edit);
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    const QString head = shown.section(QChar(0x2026), 0, 0), tail = shown.section(QChar(0x2026), 1);
    EXPECT_TRUE(path.startsWith(head) && head.size() > 4) << shown.toStdString();
    EXPECT_TRUE(path.endsWith(tail) && tail.size() > 4) << shown.toStdString();
    EXPECT_EQ(edit->text(), path);
    EXPECT_EQ(edit->toolTip(), path);
    const QImage elided = edit->grab().toImage();

    edit->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return edit->hasFocus(); }));
    EXPECT_NE(edit->grab().toImage(), elided) << "while edited the field shows its own text";

    edit->setText("/data");
    EXPECT_EQ(MiddleElidedText(edit), "/data");
    EXPECT_EQ(edit->toolTip(), "/data");
}

}  // namespace
