/*
 * Works out the pickers' colours and font at each call, keeping nothing between calls. Apart from
 * the fixed Sunday red, colours come from the widget's own palette, or the application's when the
 * widget is null. They are read from the Active group, so they do not change when the window loses
 * activation. Softer tones are the text colour thinned by withAlpha().
 */
#include "week/PickerTheme.h"

#include <QApplication>
#include <QPalette>
#include <QStringList>
#include <QWidget>

namespace tessaly {

namespace {

QPalette paletteOf(const QWidget* w)
{
    return w ? w->palette() : QApplication::palette();
}

} // namespace

QColor PickerTheme::withAlpha(QColor colour, qreal alpha)
{
    // Scales the alpha the colour already has: 0.52 on an opaque colour gives 0.52, on a
    // half-transparent one 0.26.
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

QColor PickerTheme::accent(const QWidget* w)
{
    return paletteOf(w).color(QPalette::Active, QPalette::Highlight);
}

QColor PickerTheme::background(const QWidget* w)
{
    return paletteOf(w).color(QPalette::Active, QPalette::Window);
}

QColor PickerTheme::surface(const QWidget* w)
{
    return withAlpha(paletteOf(w).color(QPalette::Active, QPalette::WindowText), 0.045);
}

QColor PickerTheme::primary(const QWidget* w)
{
    return paletteOf(w).color(QPalette::Active, QPalette::WindowText);
}

QColor PickerTheme::muted(const QWidget* w)
{
    QColor c = paletteOf(w).color(QPalette::Active, QPalette::WindowText);
    // Half-strength text, as the placeholder text of the default palettes.
    return withAlpha(c, 0.52);
}

QColor PickerTheme::divider(const QWidget* w)
{
    return withAlpha(paletteOf(w).color(QPalette::Active, QPalette::WindowText), 0.14);
}

QColor PickerTheme::sunday()
{
    return QColor(255, 59, 48);
}

QFont PickerTheme::font(qreal pixels, QFont::Weight weight)
{
    QFont f = QApplication::font();
    QStringList families = f.families();
    if (families.isEmpty())
        families << f.family();
    const QString cjk = QStringLiteral("Noto Sans CJK JP");
    if (!families.contains(cjk))
        families << cjk;
    f.setFamilies(families);
    // Pixels to points at 96 dpi: 13 pixels become 9.75 points.
    f.setPointSizeF(pixels * 72.0 / 96.0);
    f.setWeight(weight);
    return f;
}

} // namespace tessaly
