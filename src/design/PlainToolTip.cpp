/*
 * Turns plain text into tooltip strings that Qt displays literally.
 */
#include "design/PlainToolTip.h"

#include <QPoint>
#include <QRect>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace tessaly {

QString PlainToolTip::of(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // The paragraph tag makes Qt read the string as rich text; escaped text alone may no longer
    // look like markup, and its entities would show.
    return u"<p style=\"white-space:pre\">"_s + text.toHtmlEscaped() + u"</p>"_s;
}

void PlainToolTip::set(QWidget* widget, const QString& text)
{
    widget->setToolTip(of(text));
}

void PlainToolTip::show(const QPoint& globalPos, const QString& text, QWidget* widget, const QRect& rect)
{
    QToolTip::showText(globalPos, of(text), widget, rect);
}

} // namespace tessaly
