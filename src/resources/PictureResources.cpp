#include "PictureResources.h"

#include <QFile>
#include <QString>

#include <algorithm>

namespace {
constexpr int kPictureIds[] = {191, 192, 193, 194, 195, 196, 197, 198};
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
    if (!std::binary_search(std::begin(kPictureIds), std::end(kPictureIds), id)) return {};
    EnsurePicturesRegistered();
    QFile file(QStringLiteral(":/quenta/pictures/%1.png").arg(id));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}
