#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "WndResizeTool.h"

namespace {

// A 400 x 200 window: a button with a 20 px font at (40, 20), a panel holding a label with no font
// of its own, and a second button that may be destroyed after recording.
struct Fixture {
    QWidget window;
    QPushButton* button = new QPushButton("Connect", &window);
    QWidget* panel = new QWidget(&window);
    QLabel* inner = new QLabel("Ver", panel);
    QPushButton* doomed = new QPushButton("Gone", &window);
    CWndResizeTool tool;

    Fixture() {
        window.resize(400, 200);
        QFont font = window.font();
        font.setPixelSize(20);
        button->setFont(font);
        button->setGeometry(40, 20, 100, 30);
        panel->setGeometry(200, 100, 200, 100);
        inner->setGeometry(20, 10, 100, 40);
        doomed->setGeometry(0, 0, 10, 10);
    }
    void Record() {
        tool.RemoveAllRecords();
        tool.SetReferenceSize(window.width(), window.height());
        tool.RecordChildren(&window);
        tool.SetWindow(&window);
        tool.SetInitialised(1);
    }
    int Resize(int w, int h, double& sx, double& sy) {
        window.resize(w, h);
        return tool.ResizeChildren(w, h, &sx, &sy);
    }
};

TEST(ShellWndResizeTool, HalfWidthScalesXAndWidthAndFontsByTheSmallerRatio) {
    Fixture f;
    const QFont innerFontBefore = f.inner->font();
    f.Record();
    EXPECT_EQ(f.tool.RecordCount(), 4u);  // parents before their children
    delete f.doomed;

    double sx = 0, sy = 0;
    ASSERT_EQ(f.Resize(200, 200, sx, sy), 1);
    EXPECT_DOUBLE_EQ(sx, 0.5);
    EXPECT_DOUBLE_EQ(sy, 1.0);
    EXPECT_EQ(f.button->geometry(), QRect(20, 20, 50, 30));
    EXPECT_EQ(f.button->font().pixelSize(), 10);
    // The panel shrank first, so its child is scaled against the panel's new size.
    EXPECT_EQ(f.panel->geometry(), QRect(100, 100, 100, 100));
    EXPECT_EQ(f.inner->geometry(), QRect(10, 10, 50, 40));
    EXPECT_EQ(f.inner->font(), innerFontBefore);

    // Back to the start size: every child where it was, fonts as recorded.
    ASSERT_EQ(f.Resize(400, 200, sx, sy), 1);
    EXPECT_DOUBLE_EQ(std::min(sx, sy), 1.0);
    EXPECT_EQ(f.button->geometry(), QRect(40, 20, 100, 30));
    EXPECT_EQ(f.button->font().pixelSize(), 20);
    EXPECT_EQ(f.inner->geometry(), QRect(20, 10, 100, 40));
}

TEST(ShellWndResizeTool, NothingRecordedReportsOneAndReturnsZero) {
    Fixture f;
    double sx = 0, sy = 0;
    EXPECT_EQ(f.Resize(200, 100, sx, sy), 0);
    EXPECT_DOUBLE_EQ(sx, 1.0);
    EXPECT_DOUBLE_EQ(sy, 1.0);
    EXPECT_EQ(f.button->geometry(), QRect(40, 20, 100, 30));
}

TEST(ShellWndResizeTool, LeavesLaidOutChildrenAndSeparateWindowsToThemselves) {
    QWidget window;
    window.resize(400, 200);
    auto* laidOut = new QWidget(&window);
    laidOut->setGeometry(0, 0, 400, 200);
    auto* layout = new QVBoxLayout(laidOut);
    auto* managed = new QPushButton("Managed", laidOut);
    layout->addWidget(managed);
    auto* dialog = new QWidget(&window, Qt::Dialog);
    dialog->setGeometry(10, 10, 300, 100);
    CWndResizeTool tool;
    tool.SetReferenceSize(400, 200);
    tool.RecordChildren(&window);
    tool.SetInitialised(1);
    EXPECT_EQ(tool.RecordCount(), 2u);  // the laid-out panel and its button, not the dialog

    window.resize(200, 100);
    double sx = 0, sy = 0;
    ASSERT_EQ(tool.ResizeChildren(200, 100, &sx, &sy), 1);
    EXPECT_EQ(laidOut->size(), QSize(200, 100));
    EXPECT_EQ(dialog->geometry(), QRect(10, 10, 300, 100));
    layout->activate();
    EXPECT_TRUE(laidOut->rect().contains(managed->geometry()));
}

}  // namespace
