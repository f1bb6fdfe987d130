#include "ChartImageExport.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QWidget>

#include "ChartFont.h"
#include "Coordinate.h"
#include "Korvel_Common.h"
#include "StringTable.h"
#include "WaveWnd.h"

namespace {

constexpr int kTextSaveImage = 10006;
constexpr int kTextCopyImage = 10007;
constexpr int kTextImageFilter = 10008;
constexpr int kTextImageNotSaved = 10009;
constexpr int kCaptionError = 10000;

ChartImageFileChooser& FileChooser() {
    static ChartImageFileChooser chooser;
    return chooser;
}

ChartImageErrorReporter& ErrorReporter() {
    static ChartImageErrorReporter reporter;
    return reporter;
}

QString& LastFolder() {
    static QString folder;
    return folder;
}

QString SuggestedPath(QWidget* chart) {
    if (LastFolder().isEmpty()) {
        CBaseStringW program;
        GetProgramPathW(0, program);
        LastFolder() = QString::fromStdString(program);
    }
    QString name = chart->accessibleName().isEmpty() ? chart->objectName() : chart->accessibleName();
    name.replace(QRegularExpression(QStringLiteral("[^\\w.-]+")), QStringLiteral("_"));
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

// The generator names only the first family of a font, which the chart texts' fonts list as a
// preference the system may lack; a reader would then fall back to a face of its own choosing.
// The face the screen really uses is named in its place.
void NameResolvedFontFamily(QString& text) {
    const QString wanted = QString::fromUtf8(kChartFontFamily);
    const QString resolved = QFontInfo(ChartFont(9)).family();
    if (resolved.isEmpty() || resolved == wanted)
        return;
    text.replace(QStringLiteral("font-family=\"%1\"").arg(wanted), QStringLiteral("font-family=\"%1\"").arg(resolved));
}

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
    if (!painter.end())
        return false;
    // The generator gives the picture's size in millimetres at its resolution, which readers turn
    // back into pixels at resolutions of their own; in plain pixels every reader agrees.
    QString text = QString::fromUtf8(buffer.data());
    static const QRegularExpression size(QStringLiteral("width=\"[0-9.]+mm\" height=\"[0-9.]+mm\""));
    const QRegularExpressionMatch match = size.match(text.left(1024));
    if (match.hasMatch())
        text.replace(match.capturedStart(), match.capturedLength(),
                     QStringLiteral("width=\"%1\" height=\"%2\"").arg(chart->width()).arg(chart->height()));
    NameResolvedFontFamily(text);
    const QByteArray bytes = text.toUtf8();
    return file.write(bytes) == bytes.size();
}

}  // namespace

QImage ChartImage(QWidget* chart) { return chart->grab().toImage(); }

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
    QObject::connect(save, &QAction::triggered, chart, [chart] {
        const QString suggested = SuggestedPath(chart);
        const QString path =
            FileChooser() ? FileChooser()(chart, suggested)
                          : QFileDialog::getSaveFileName(chart, QString(), suggested, LoadStringById(kTextImageFilter));
        if (path.isEmpty())
            return;
        LastFolder() = QFileInfo(path).absolutePath();
        QString error;
        if (!SaveChartImage(chart, path, &error))
            ReportError(chart, LoadStringById(kTextImageNotSaved).arg(path, error));
    });
    QAction* copy = menu->addAction(LoadStringById(kTextCopyImage));
    copy->setObjectName(QStringLiteral("copyImageAction"));
    QObject::connect(copy, &QAction::triggered, chart, [chart] { CopyChartImage(chart); });
    menu->popup(globalPos);
    return menu;
}

void SetChartImageFileChooser(ChartImageFileChooser chooser) { FileChooser() = std::move(chooser); }

void SetChartImageErrorReporter(ChartImageErrorReporter reporter) { ErrorReporter() = std::move(reporter); }
