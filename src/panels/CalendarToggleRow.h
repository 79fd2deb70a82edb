#pragma once

#include "google/CalendarInfo.h"

#include <QColor>
#include <QRect>
#include <QString>

class QFont;
class QPainter;

namespace tessaly {

// One calendar of the sidebar as its list draws it (CalendarToggleList): its
// colour square (filled with a check mark while shown, an empty outline
// while hidden) and its name on one line, muted while hidden. The whole row
// is what a click toggles; its tooltip is helpText().
class CalendarToggleRow {
public:
    CalendarToggleRow() = delete;

    // The summary override, else the summary, else the id.
    static QString shownName(const CalendarInfo& calendar);
    // The calendar's background colour, or the accent colour when it has
    // none that reads as six hex digits.
    static QColor colour(const CalendarInfo& calendar);
    // The shown name and "を隠す" while shown, "を出す" while hidden.
    static QString helpText(const CalendarInfo& calendar, bool visible);
    // The name's colour.
    static QColor nameColour(bool visible);

    // The font of the name.
    static QFont font();
    // A row's height in `font`: its line, 5 pixels above and below.
    static int height(const QFont& font);
    // The narrowest a row can be: its insets, the square and the spacing.
    static int minimumWidth();
    // Where the colour square of the row at `row` is drawn.
    static QRectF squareRect(const QRect& row);

    // Draws the row at `row` in `font`, with the focus ring when `ring`.
    static void paint(QPainter& painter, const QRect& row, const QFont& font, const CalendarInfo& calendar,
                      bool visible, bool ring);
};

} // namespace tessaly
