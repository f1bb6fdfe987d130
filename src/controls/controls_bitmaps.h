#pragma once
// Owned pictures of the controls.
#include <memory>

#include "Gdiplus_Imaging.h"

using OwnedBitmap = std::unique_ptr<GdipBitmap>;

// A copy the control keeps (none for none).
inline OwnedBitmap CopyOfBitmap(const GdipBitmap* bitmap) {
    return OwnedBitmap(bitmap ? Gdiplus_CopyBitmap(const_cast<GdipBitmap*>(bitmap)) : nullptr);
}
