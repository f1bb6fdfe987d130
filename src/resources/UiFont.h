#pragma once
// The interface font: the "黑体" face where it exists, else a CJK face that fontconfig finds.
#include <QFont>
#include <QStringList>

// Family order asked for; the first present one is used, later ones supply missing glyphs.
QStringList UiFontFamilies();

// Regular weight font of the given size in points (sizes below 1 become 1).
QFont UiFont(double points);
