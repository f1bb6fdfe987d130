/*
 * Builds the interface font from an ordered list of families that ends in a generic sans-serif.
 */
#include "UiFont.h"

QStringList UiFontFamilies() {
    return {QStringLiteral("黑体"), QStringLiteral("SimHei"), QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("sans-serif")};
}

QFont UiFont(double points) {
    QFont font;
    font.setFamilies(UiFontFamilies());
    font.setStyleHint(QFont::SansSerif);
    // Qt accepts only sizes above zero; written this way round, the test also turns NaN into 1.0.
    font.setPointSizeF(points >= 1.0 ? points : 1.0);
    font.setWeight(QFont::Normal);
    return font;
}
