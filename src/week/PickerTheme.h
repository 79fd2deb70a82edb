#pragma once

#include <QColor>
#include <QFont>

class QWidget;

namespace tessaly {

// Colours and type of the pickers, read at painting time from the widget's
// palette so that a change of the desktop's colours repaints them correctly.
// The names follow the tool family's colour tokens (accent, surface, primary,
// muted, divider); once those tokens are in the views library, each of these
// returns its token.
class PickerTheme {
public:
    PickerTheme() = delete;

    static QColor accent(const QWidget* w);
    static QColor background(const QWidget* w);
    static QColor surface(const QWidget* w);
    static QColor primary(const QWidget* w);
    static QColor muted(const QWidget* w);
    static QColor divider(const QWidget* w);
    // The red of Sundays in the month picker's weekday row.
    static QColor sunday();

    // The interface font at a size in device-independent pixels; Japanese
    // text falls back to Noto Sans CJK JP so that kanji take their Japanese
    // forms.
    static QFont font(qreal pixels, QFont::Weight weight = QFont::Normal);

    static QColor withAlpha(QColor colour, qreal alpha);
};

} // namespace tessaly
