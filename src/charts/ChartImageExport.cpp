/*
 * Turns a chart widget into a PNG or SVG file or a clipboard image, and builds the context menu
 * that starts either. Saving from the menu goes from a suggested path through the file chooser to
 * SaveChartImage, and a failure ends in ReportError. The chooser, the error reporter and the last
 * folder used are function-local statics shared by all charts.
 */
#include "ChartImageExport.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QWidget>

#include "ChartSvgText.h"
#include "Korvel_Common.h"
#include "StringTable.h"
#include "WaveWnd.h"

namespace {

constexpr int kTextSaveImage = 10006;
constexpr int kTextCopyImage = 10007;
constexpr int kTextImageFilter = 10008;
constexpr int kTextImageNotSaved = 10009;
constexpr int kCaptionError = 10000;

// Empty until SetChartImageFileChooser fills it; the menu tests for that and falls back on the
// file dialog.
ChartImageFileChooser& FileChooser() {
    static ChartImageFileChooser chooser;
    return chooser;
}

ChartImageErrorReporter& ErrorReporter() {
    static ChartImageErrorReporter reporter;
    return reporter;
}

// Empty until the first suggestion sets it to the program's folder; after that it follows each
// path the user picks.
QString& LastFolder() {
    static QString folder;
    return folder;
}

// Prefers the accessible name to the object name. "Moving Info." becomes "Moving_Info." and then
// "Moving_Info.png"; a name of nothing but question marks shrinks to "_", then to nothing, and is
// saved as "chart.png".
QString SuggestedPath(QWidget* chart) {
    if (LastFolder().isEmpty()) {
        CBaseStringW program;
        GetProgramPathW(0, program);
        LastFolder() = QString::fromStdString(program);
    }
    QString name = chart->accessibleName().isEmpty() ? chart->objectName() : chart->accessibleName();
    // Letters of any script stay (a Chinese title names its file); a full stop ending the title
    // ("Moving Info.") or one leading it (a hidden file) goes.
    static const QRegularExpression unsafe(QStringLiteral("[^\\w.-]+"), QRegularExpression::UseUnicodePropertiesOption);
    name.replace(unsafe, QStringLiteral("_"));
    static const QRegularExpression ends(QStringLiteral("^[._]+|[._]+$"));
    name.remove(ends);
    if (name.isEmpty())
        name = QStringLiteral("chart");
    return QDir(LastFolder()).filePath(name + QStringLiteral(".png"));
}

void ReportError(QWidget* chart, const QString& message) {
    if (ErrorReporter()) {
        ErrorReporter()(chart, message);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Critical, LoadStringById(kCaptionError), message, QMessageBox::Ok,
                                chart->window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Draws into memory first, because the SVG text is reworked as a whole before any of it reaches
// the file. The painter is declared after the generator and the buffer, so on an early return it
// is destroyed before the two it draws to.
bool WriteSvg(QWidget* chart, QSaveFile& file) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(chart->size());
    svg.setViewBox(QRect(QPoint(0, 0), chart->size()));
    // Point sizes become the same pixel sizes as on the chart's screen.
    svg.setResolution(chart->logicalDpiX());
    svg.setTitle(chart->accessibleName());
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    // A wave chart paints from cached pictures; it draws itself again as shapes. Other charts
    // paint through the painter and go to the generator as they paint.
    if (auto* waves = qobject_cast<CWaveWnd*>(chart))
        waves->PaintVector(painter);
    else
        chart->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    // The document is complete only once the painter has ended, so the buffer is not read before
    // this.
    if (!painter.end())
        return false;
    QString text = QString::fromUtf8(buffer.data());
    SetSvgPixelSize(text, chart->size());
    NameResolvedFontFamily(text);
    JoinSplitTextRuns(text, svg);
    const QByteArray bytes = text.toUtf8();
    // A failed write returns -1 and a short one fewer bytes; both count as failure, so
    // SaveChartImage does not commit.
    return file.write(bytes) == bytes.size();
}

}  // namespace

QImage ChartImage(QWidget* chart) { return chart->grab().toImage(); }

// QSaveFile writes to a temporary file and puts it in place of path on commit, which is reached
// only when every earlier step succeeded. A failed save therefore leaves an existing file as it
// was.
bool SaveChartImage(QWidget* chart, const QString& path, QString* error) {
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive))
            ok = WriteSvg(chart, file);
        else
            ok = ChartImage(chart).save(&file, "PNG");
        ok = ok && file.commit();
    }
    if (!ok && error)
        *error = file.errorString();
    if (!ok)
        file.cancelWriting();
    return ok;
}

void CopyChartImage(QWidget* chart) { QGuiApplication::clipboard()->setImage(ChartImage(chart)); }

QMenu* PopupChartImageMenu(QWidget* chart, const QPoint& globalPos) {
    auto* menu = new QMenu(chart);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* save = menu->addAction(LoadStringById(kTextSaveImage));
    save->setObjectName(QStringLiteral("saveImageAction"));
    // The chart is the connection's context object, so the action no longer calls the lambda once
    // the chart is destroyed.
    QObject::connect(save, &QAction::triggered, chart, [chart] {
        const QString suggested = SuggestedPath(chart);
        const QString path =
            FileChooser() ? FileChooser()(chart, suggested)
                          : QFileDialog::getSaveFileName(chart, QString(), suggested, LoadStringById(kTextImageFilter));
        if (path.isEmpty())
            return;
        // Remembered before the save is tried, so a failed save still opens the next suggestion in
        // the folder the user chose.
        LastFolder() = QFileInfo(path).absolutePath();
        QString error;
        // Path and error go in with a single arg call: with two calls in a row, a path containing
        // "%2" would have the error text put inside it.
        if (!SaveChartImage(chart, path, &error))
            ReportError(chart, LoadStringById(kTextImageNotSaved).arg(path, error));
    });
    QAction* copy = menu->addAction(LoadStringById(kTextCopyImage));
    copy->setObjectName(QStringLiteral("copyImageAction"));
    QObject::connect(copy, &QAction::triggered, chart, [chart] { CopyChartImage(chart); });
    // popup returns at once, so the caller gets the menu while it is still open; the pointer must
    // not be used after the menu closes, when it deletes itself.
    menu->popup(globalPos);
    return menu;
}

void SetChartImageFileChooser(ChartImageFileChooser chooser) { FileChooser() = std::move(chooser); }

void SetChartImageErrorReporter(ChartImageErrorReporter reporter) { ErrorReporter() = std::move(reporter); }
