#pragma once

#include "issues/markdown/MarkdownDocument.h"

#include <QColor>
#include <QWidget>

namespace tessaly {

// What stands before a list item's text: a task box (ticked in the accent
// colour, empty in the muted one), the item's number and "." or a bullet,
// in the muted colour. It is one text line tall and draws on the baseline
// of the item's first line.
class MarkdownListMarker : public QWidget {
    Q_OBJECT
public:
    explicit MarkdownListMarker(const MarkdownDocument::Marker& marker, QWidget* parent = nullptr);

    const MarkdownDocument::Marker& marker() const { return m_marker; }
    QColor colour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MarkdownDocument::Marker m_marker;
    QFont m_font;
    qreal m_box; // side of a task box
};

} // namespace tessaly
