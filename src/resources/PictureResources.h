#pragma once
// PNG pictures by number: the state pictures 191-194 of this library, and the button pictures 195-198
// when the controls library is linked.
#include <QByteArray>

#include <span>

// The PNG bytes of a picture, or an empty array for an unknown id.
QByteArray LoadPictureResource(int id);

// The ids that exist, in rising order.
std::span<const int> PictureResourceIds();
