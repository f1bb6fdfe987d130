// A chart's context menu: "Save image..." as PNG and SVG that Qt's readers open at the chart's
// size, "Copy image", and a save that cannot be written.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImageReader>
#include <QMenu>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include "ChartImageExport.h"
#include "wave_wnd_fixture.h"

namespace {

class ChartsImageExport : public ChartsWaveWnd {
protected:
    void SetUp() override
    {
        ChartsWaveWnd::SetUp();
        chart.SetSampleCount(16);
        chart.SetValueRange(0, 10);
        chart.show();
        SetChartImageFileChooser([this](QWidget*, const QString& suggested) {
            suggestions << suggested;
            return nextPath;
        });
        SetChartImageErrorReporter([this](QWidget*, const QString& message) { errors << message; });
    }
    void TearDown() override
    {
        SetChartImageFileChooser({});
        SetChartImageErrorReporter({});
    }

    // Opens the chart's context menu with a real event and picks the action.
    void Choose(const char* actionName)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(100, 50), chart.mapToGlobal(QPoint(100, 50)));
        QApplication::sendEvent(&chart, &event);
        QMenu* menu = chart.findChild<QMenu*>();
        ASSERT_NE(menu, nullptr);
        QAction* action = menu->findChild<QAction*>(actionName);
        ASSERT_NE(action, nullptr);
        action->trigger();
        menu->close();
        delete menu;
    }

    QTemporaryDir dir;
    QString nextPath;
    QStringList suggestions, errors;
};

TEST_F(ChartsImageExport, SavedPngAndSvgOpenWithQtReadersAtTheChartsSize)
{
    const QSize pixels = chart.size() * chart.devicePixelRatioF();
    nextPath = dir.filePath("motion.png");
    Choose("saveImageAction");
    QImageReader png(nextPath);
    EXPECT_EQ(png.format(), "png");
    const QImage image = png.read();
    ASSERT_FALSE(image.isNull()) << png.errorString().toStdString();
    EXPECT_EQ(image.size(), pixels);
    // The plot background (COLORREF 0x000080, dark red) where no wave runs.
    EXPECT_EQ(QColor(image.pixel(kLeft + 5, 5)), QColor(0x80, 0, 0));

    nextPath = dir.filePath("motion.SVG");
    Choose("saveImageAction");
    QSvgRenderer svg(nextPath);
    ASSERT_TRUE(svg.isValid());
    EXPECT_EQ(svg.defaultSize(), chart.size());
    QImageReader svgReader(nextPath);
    EXPECT_EQ(svgReader.format(), "svg");
    EXPECT_EQ(svgReader.size(), chart.size());
    const QImage drawn = svgReader.read();
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(QColor(drawn.pixel(kLeft + 5, 5)), QColor(0x80, 0, 0));

    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    ASSERT_EQ(suggestions.size(), 2);
    EXPECT_TRUE(suggestions[0].endsWith(".png"));
}

TEST_F(ChartsImageExport, CancelledOrUnwritableSaveLeavesNoFileAndSaysWhy)
{
    nextPath.clear();
    Choose("saveImageAction");
    EXPECT_TRUE(errors.isEmpty());

    nextPath = dir.filePath("missing-folder/chart.png");
    Choose("saveImageAction");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(nextPath)) << errors[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(nextPath));
}

TEST_F(ChartsImageExport, CopyImagePutsTheChartOnTheClipboard)
{
    QApplication::clipboard()->clear();
    Choose("copyImageAction");
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), chart.size() * chart.devicePixelRatioF());
}

}  // namespace
