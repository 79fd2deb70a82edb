#pragma once

#include <QScrollArea>

namespace tessaly {

// Holds a code block or table at its full size, as wide as the view: what
// is wider scrolls sideways (no scroll bars; wheel, trackpad or shift
// wheel). It is exactly as tall as its content and leaves vertical wheel
// turns to the view around it. A code block sits on the surface colour with
// rounded corners; a table on nothing.
class MarkdownSideScroll : public QScrollArea {
    Q_OBJECT
public:
    enum class Backdrop { None, Surface };

    MarkdownSideScroll(QWidget* content, Backdrop backdrop, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Backdrop m_backdrop;
};

} // namespace tessaly
