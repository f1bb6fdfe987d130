// A chart's context menu: "Save image..." as PNG and SVG that Qt's readers open at the chart's
// size, "Copy image", and a save that cannot be written.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImageReader>
#include <QMenu>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <QPainter>

#include <cmath>
#include <random>

#include "ChartImageExport.h"
#include "SvgPictureCheck.h"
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
    const qreal ratio = chart.devicePixelRatioF();
    EXPECT_EQ(QColor(image.pixel(int((kLeft + 5) * ratio), int(5 * ratio))), QColor(0x80, 0, 0));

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

TEST_F(ChartsImageExport, SuggestedFileIsNamedAfterTheChartsTitleInAnyScript)
{
    const struct {
        const char* title;
        const char* file;
    } cases[] = {
        {"Moving Info.", "Moving_Info.png"},
        {"运动信息", "运动信息.png"},
        {"Range / Time?", "Range_Time.png"},
        {"...", "chart.png"},
    };
    for (const auto& c : cases) {
        chart.setAccessibleName(QString::fromUtf8(c.title));
        nextPath.clear();
        Choose("saveImageAction");
        ASSERT_FALSE(suggestions.isEmpty());
        EXPECT_EQ(QFileInfo(suggestions.takeLast()).fileName().toStdString(), c.file) << c.title;
    }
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

// A chart as the pages set theirs up: a jagged energy wave over a long window and its threshold,
// a title and legend over the plot, a band the listener shades beyond the range, and axes.
class ChartsVectorExport : public ChartsWaveWnd {
protected:
    static constexpr int kSamples = 50000;
    static constexpr QRgb kShade = 0xff505050, kStripe = 0xff303070;

    // Behind the waves a stripe over the left quarter of the plot, over them the right quarter shaded.
    struct StripeAndShade : IWaveWndDrawListener {
        void OnDrawBackground(QPainter& painter, QImage&, uint8_t*, int, int, int, const WaveRect& layer,
                              uint64_t) override
        {
            painter.fillRect(QRect(layer.left, layer.top, layer.Width() / 4, layer.Height()), QColor::fromRgb(kStripe));
        }
        void OnDrawForeground(QPainter& painter, QImage&, uint8_t*, int, int, int, const WaveRect& plot,
                              uint64_t) override
        {
            const int x = plot.right - plot.Width() / 4;
            painter.fillRect(QRect(x, plot.top, plot.right - x, plot.Height()), QColor::fromRgb(kShade));
        }
    } shade;

    void SetUp() override
    {
        ChartsWaveWnd::SetUp();
        chart.resize(480, 240);
        chart.DrawListener = &shade;
        chart.SetWaveCount(2);
        chart.SetWaveStyle(0, 0xff00ff00, 3);  // 0xAABBGGRR
        chart.SetWaveStyle(1, 0xff00ffff, 2);
        chart.SetValueRange(0, 100);
        chart.SetSampleCount(kSamples);
        chart.SetWholeFrames(1);
        std::mt19937 random(7);
        std::vector<double> energy(kSamples);
        for (int i = 0; i < kSamples; ++i) energy[i] = 30 + 25 * std::sin(i / 4000.0) + random() % 15;
        Feed(0, energy);
        chart.GetWaveBuffer(1)->SetConstant(70);
        chart.SetLabel(0, "Motion energy", 10, 0xffffffff, CWaveWnd::AlignCenter, CWaveWnd::AlignNear, nullptr);
        chart.SetLabel(3, "Energy", 8, 0xff00ff00, CWaveWnd::AlignFar, CWaveWnd::AlignNear, nullptr);
        chart.SetLabel(5, "能量(dB)", 8, 0xffffffff, CWaveWnd::AlignNear, CWaveWnd::AlignFar, nullptr);
        chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    }

    quenta_test::SvgPicture Save()
    {
        const QString path = dir.filePath("chart.svg");
        QString error;
        EXPECT_TRUE(SaveChartImage(&chart, path, &error)) << error.toStdString();
        return quenta_test::ExpectSvgLikeScreen(path, &chart);
    }

    QTemporaryDir dir;
};

TEST_F(ChartsVectorExport, WavesLabelsAndAxesAreShapesAndTextsThatDrawLikeTheScreen)
{
    const quenta_test::SvgPicture svg = Save();
    EXPECT_EQ(quenta_test::SvgElementCount(svg.text, "polyline"), 2);
    EXPECT_TRUE(svg.text.contains(">Motion energy</text>"));
    EXPECT_TRUE(svg.text.contains(">100</text>")) << "the value axis' top tick";
    // A text of two scripts is one text for the reader to lay out, not runs placed by the screen's
    // advances; the ticks, apart on one line, stay texts of their own.
    EXPECT_TRUE(svg.text.contains(QStringLiteral(">能量(dB)</text>")));
    EXPECT_TRUE(svg.text.contains(">0</text>"));

    // The long wave is the screen's reduction: a few points per pixel column, not one per sample.
    static const QRegularExpression points(QStringLiteral("<polyline[^>]*points=\"([^\"]*)\""));
    int most = 0;
    for (auto match = points.globalMatch(svg.text); match.hasNext();)
        most = std::max<int>(most, match.next().captured(1).split(' ', Qt::SkipEmptyParts).size());
    EXPECT_GT(most, chart.GetPlotRect().Width() / 2);
    EXPECT_LE(most, 2 * chart.GetPlotRect().Width());
}

}  // namespace
