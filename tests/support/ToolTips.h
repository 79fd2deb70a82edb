#pragma once

// What a tooltip string puts on the screen: Qt shows it as rich text when it
// looks like markup (Qt::mightBeRichText), else as it stands.

#include <QString>
#include <QTextDocument>

namespace tessaly::test {

inline QString toolTipAsShown(const QString& tip)
{
    QTextDocument document;
    if (Qt::mightBeRichText(tip))
        document.setHtml(tip);
    else
        document.setPlainText(tip);
    return document.toPlainText();
}

} // namespace tessaly::test
