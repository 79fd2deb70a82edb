#pragma once

#include "issues/markdown/MarkdownInline.h"
#include "issues/views/MarkdownLinkClicks.h"

#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace tessaly {

class MarkdownTextDocument;

// A pipe table drawn as a grid: the header row on the surface colour, every
// cell framed by a hairline in the divider colour, cells as wide as their
// text up to a limit and wrapping beyond it. The grid takes its full size;
// whoever holds it scrolls it sideways when it is wider than the view.
// Clicks on links are reported like MarkdownTextBlock's.
class MarkdownTable : public QWidget {
    Q_OBJECT
public:
    using Ink = std::function<QColor()>;

    MarkdownTable(const QList<QList<MarkdownText>>& rows, Ink ink, QWidget* parent = nullptr);
    ~MarkdownTable() override;

    // The widest a cell's text gets before it wraps, and the space around
    // a cell's text.
    static constexpr int maxTextWidth = 220;
    static constexpr int padX = 7;
    static constexpr int padY = 4;

    int rowCount() const { return int(m_rowHeights.size()); }
    int columnCount() const { return int(m_columnWidths.size()); }
    // The cell's frame, and its laid-out text.
    QRect cellRect(int row, int column) const;
    const MarkdownTextDocument* cell(int row, int column) const;

    QUrl linkAt(const QPoint& point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void linkClicked(const QUrl& url);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void build();

    QList<QList<MarkdownText>> m_rows;
    Ink m_ink;
    std::vector<std::vector<std::unique_ptr<MarkdownTextDocument>>> m_cells;
    std::vector<int> m_columnWidths; // frames, padding included
    std::vector<int> m_rowHeights;
    MarkdownLinkClicks m_clicks;
};

} // namespace tessaly
