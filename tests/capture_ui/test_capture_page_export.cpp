// The capture page's "Export CSV...": the loaded window as the command line's analysis writes it,
// for the chosen gate or for all gates, after zooming and dragging as well.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QWheelEvent>

#include "WaveWnd.h"
#include "capture_page_fixture.h"

namespace {

using capture_ui_test::CapturePageTest;
using capture_ui_test::MakeFrames;

QString ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("(missing)");
}

// quenta-cli analyze of the same file with the page's defaults (20 s at 7 frames a second).
QString CliCsv(const std::string& capture, const QString& out, const QStringList& extra = {}) {
    QProcess cli;
    cli.start(QUENTA_CLI_PATH, QStringList{"analyze", QString::fromStdString(capture), "--csv", out} + extra);
    if (!cli.waitForFinished(30000) || cli.exitCode() != 0)
        return "cli failed: " + QString::fromUtf8(cli.readAllStandardError());
    return ReadAll(out);
}

// The header and the rows of frames first .. end-1 of a whole-file CSV.
QString Rows(const QString& csv, int first, int end) {
    const QStringList lines = csv.split('\n');
    return (QStringList{lines[0]} + lines.mid(first + 1, end - first)).join('\n') + '\n';
}

void Export(CDataProcessDlg& page, const char* action) {
    auto* button = qobject_cast<QPushButton*>(page.Control(CDataProcessDlg::IDC_EXPORT_CSV));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    QAction* item = button->menu()->findChild<QAction*>(action);
    ASSERT_NE(item, nullptr);
    item->trigger();
}

TEST_F(CapturePageTest, ExportedWindowEqualsTheCommandLinesAnalysisOfTheSameFrames) {
    auto& p = MakePage();
    // A target at gate 5 for the first half of the frames, then at gate 9.
    const std::string path = WriteCapture("scene.dat", MakeFrames(140, [](int frame, int gate) {
        return gate == (frame < 70 ? 5 : 9) ? 45.0 + frame % 7 : 20.0 + gate * 0.25;
    }));
    ASSERT_TRUE(LoadFile(path));
    ASSERT_EQ(p.Window(), (TimeWindow{0, 140}));
    const QString cliAll = CliCsv(path, home.filePath("cli-all.csv"));

    p.chosenCsv = home.filePath("all.csv");
    Export(p, "exportAllGatesAction");
    EXPECT_EQ(ReadAll(p.chosenCsv), cliAll);
    EXPECT_TRUE(p.offeredCsv.endsWith("scene.csv")) << p.offeredCsv.toStdString();

    // Gate 9, then zoomed in twice around the plot's middle and dragged: a window inside the slice.
    qobject_cast<QComboBox*>(p.Control(CDataProcessDlg::IDC_RANGE_LIST))->setCurrentIndex(9);
    CWaveWnd* motion = p.Chart(CDataProcessDlg::IDC_MOTION_CHART);
    const WaveRect plot = motion->GetPlotRect();
    const QPoint centre((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2);
    for (int i = 0; i < 2; ++i) {
        QWheelEvent wheel(QPointF(centre), motion->mapToGlobal(QPointF(centre)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(motion, &wheel);
    }
    const TimeWindow window = p.Window();
    ASSERT_GT(window.start, 0);
    ASSERT_LT(window.end, 140);

    p.chosenCsv = home.filePath("gate9.csv");
    Export(p, "exportChosenGateAction");
    const QString cliGate = CliCsv(path, home.filePath("cli-gate9.csv"), {"--gate", "9"});
    EXPECT_EQ(ReadAll(p.chosenCsv), Rows(cliGate, window.start, window.end));
    EXPECT_TRUE(p.boxes.isEmpty()) << p.boxes.join("; ").toStdString();
}

TEST_F(CapturePageTest, ExportThatCannotBeWrittenSaysSoAndCancelWritesNothing) {
    auto& p = MakePage();
    ASSERT_TRUE(LoadFile(WriteCapture("short.dat", MakeFrames(20, [](int, int) { return 30.0; }))));
    p.chosenCsv.clear();
    Export(p, "exportAllGatesAction");
    EXPECT_TRUE(p.boxes.isEmpty());

    p.chosenCsv = home.filePath("no-such-folder/out.csv");
    Export(p, "exportAllGatesAction");
    ASSERT_EQ(p.boxes.size(), 1);
    EXPECT_TRUE(p.boxes[0].startsWith("Error: ")) << p.boxes[0].toStdString();
    EXPECT_TRUE(p.boxes[0].contains(p.chosenCsv));
    EXPECT_FALSE(QFile::exists(p.chosenCsv));
}

}  // namespace
