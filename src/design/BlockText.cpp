/*
 * Measures and breaks text from the font's point size alone for its line positions, and from the
 * font's real glyph widths for its breaks. lineStep() and baseline() share one conversion to
 * pixels at 96 per inch, so they stay in proportion.
 */
#include "design/BlockText.h"

#include <QFontMetricsF>
#include <QTextLayout>

namespace tessaly {

// The font must be sized in points, since pointSizeF() is -1 for one sized in pixels. At 12 points
// this is 16 pixels times 1.2, so 19.2.
qreal BlockText::lineStep(const QFont& font)
{
    return font.pointSizeF() * 96.0 / 72.0 * 1.2;
}

qreal BlockText::baseline(const QFont& font)
{
    return font.pointSizeF() * 96.0 / 72.0 * 0.95;
}

QStringList BlockText::wrapped(const QString& text, const QFont& font, qreal width, int limit)
{
    const QFontMetricsF fm(font);
    if (limit <= 1 || fm.horizontalAdvance(text) <= width)
        return {fm.elidedText(text, Qt::ElideRight, width)};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    qsizetype consumed = 0;
    // Lays out one line fewer than the limit; what is left after `consumed` becomes the last line,
    // elided only if it is too wide.
    while (lines.size() < limit - 1) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength());
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    const QString rest = text.mid(consumed);
    if (!rest.isEmpty())
        lines << fm.elidedText(rest, Qt::ElideRight, width);
    return lines;
}

} // namespace tessaly
