#pragma once

#include <QWidget>

namespace tessaly {

// A block quote's frame: its content indented on the leading side, a bar
// in the divider colour down the leading edge, as tall as the content.
class MarkdownQuote : public QWidget {
    Q_OBJECT
public:
    static constexpr int barWidth = 3;
    static constexpr int indent = 10;

    explicit MarkdownQuote(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }

    // The layout's hint, from the content's own: the default, the height
    // for the hinted width, would lay the content's text out once more.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_content;
};

} // namespace tessaly
