#include "PictureResources.h"

#include <QFile>
#include <QString>


namespace {
// The button pictures 195-198 belong to the controls library, which embeds them under the same prefix.
constexpr int kPictureIds[] = {191, 192, 193, 194};
}

// Static libraries drop unreferenced resource objects; the initialiser is pulled in from here.
static void EnsurePicturesRegistered() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(pictures);
        return true;
    }();
    (void)registered;
}

std::span<const int> PictureResourceIds() { return kPictureIds; }

QByteArray LoadPictureResource(int id) {
    if (id < 191 || id > 198) return {};
    EnsurePicturesRegistered();
    // ":/PNG/<id>" is also where the image utilities look for a "PNG" resource by number.
    QFile file(QStringLiteral(":/PNG/%1").arg(id));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}
