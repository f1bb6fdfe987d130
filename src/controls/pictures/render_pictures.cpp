// Renders every NNN_*.svg of a folder to NNN_*.png beside it (32 x 32, transparent background).
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

// Takes the folder from the first argument, or the current directory without one. A picture that
// fails is counted and the rest still go on; the exit code is 1 if any failed.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    int failures = 0;
    for (const QString& name : folder.entryList({QStringLiteral("*.svg")}, QDir::Files)) {
        QSvgRenderer renderer(folder.filePath(name));
        if (!renderer.isValid()) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(name));
            ++failures;
            continue;
        }
        QImage image(32, 32, QImage::Format_ARGB32);
        // A new QImage has undefined pixels, so it must be cleared before drawing.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        // The painter has to let go of the image before it is saved.
        painter.end();
        const QString target = folder.filePath(QString(name).replace(QStringLiteral(".svg"), QStringLiteral(".png")));
        if (!image.save(target, "PNG")) ++failures;
        std::printf("%s\n", qPrintable(target));
    }
    return failures ? 1 : 0;
}
