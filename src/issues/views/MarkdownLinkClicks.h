#pragma once

#include <QUrl>

class QMouseEvent;
class QWidget;

namespace tessaly {

// The clicks on the links of a widget that draws Markdown text: a press and
// a release of the left button on the same link click it. A press anywhere
// else is ignored, so it goes on to the widgets behind, which can tell a
// click on the text from a click on a link.
class MarkdownLinkClicks {
public:
    // `under` is the link under the pointer, or empty.
    void press(QMouseEvent* event, const QUrl& under);
    // The link clicked, or empty.
    QUrl release(QMouseEvent* event, const QUrl& under);
    // A pointing hand over a link.
    static void hover(QWidget* widget, QMouseEvent* event, const QUrl& under);

private:
    QUrl m_pressed;
};

} // namespace tessaly
