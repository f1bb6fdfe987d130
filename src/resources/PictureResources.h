#pragma once
// PNG pictures by number (191-194 state pictures, 195-196 warning button, 197-198 expand toggle).
#include <QByteArray>

#include <span>

// The PNG bytes of a picture, or an empty array for an unknown id.
QByteArray LoadPictureResource(int id);

// The ids that exist, in rising order.
std::span<const int> PictureResourceIds();
