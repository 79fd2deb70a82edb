#pragma once

#include <QString>

class QPoint;
class QRect;
class QWidget;

namespace tessaly {

// Tooltips of plain text. Qt shows a tooltip as rich text when it looks like
// markup, so a calendar name, a guest's address or an event or issue title
// such as "<b>定例</b>" would lose its brackets, or worse. Every tooltip
// goes through here: text that Qt would take for markup is escaped and kept
// as written (line breaks and runs of blanks included); any other text is
// passed on unchanged.
class PlainToolTip {
public:
    PlainToolTip() = delete;

    // The tooltip string that shows `text` as it is.
    static QString of(const QString& text);

    static void set(QWidget* widget, const QString& text);

    // Shows `text` at once at `globalPos`, as QToolTip::showText() does;
    // it goes when the pointer leaves `rect` of `widget`.
    static void show(const QPoint& globalPos, const QString& text, QWidget* widget, const QRect& rect);
};

} // namespace tessaly
