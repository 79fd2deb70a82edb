/*
 * Lays out a table's cells as text documents and draws them as a grid. build() makes the documents
 * and derives the column widths and row heights, which sizing, painting and link lookup all add up
 * to find a cell. Mouse events go through linkAt to m_clicks, and a completed click is emitted as
 * linkClicked. A change of appearance builds everything anew, so pointers from cell() do not
 * outlast it.
 */
#include "issues/views/MarkdownTable.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "issues/views/MarkdownTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <numeric>

namespace tessaly {

MarkdownTable::MarkdownTable(const QList<QList<MarkdownText>>& rows, Ink ink, QWidget* parent)
    : QWidget(parent)
    , m_rows(rows)
    , m_ink(std::move(ink))
{
    build();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Without tracking, moves arrive only while a button is down and the cursor would not change
    // over links.
    setMouseTracking(true);
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, [this] {
        build();
        update();
    });
}

// Defined here because the header only forward-declares MarkdownTextDocument, and deleting the
// cells needs the complete type.
MarkdownTable::~MarkdownTable() = default;

void MarkdownTable::build()
{
    m_cells.clear();
    m_columnWidths.assign(m_rows.isEmpty() ? 0 : m_rows.first().size(), 0);
    m_rowHeights.assign(m_rows.size(), 0);
    for (qsizetype r = 0; r < m_rows.size(); ++r) {
        MarkdownTextDocument::Look look;
        look.font = OrbanaToolsDesign::font(11.5, r == 0 ? QFont::DemiBold : QFont::Normal);
        auto& row = m_cells.emplace_back();
        // The first row sets the number of columns: longer rows lose their extra cells, and
        // shorter ones keep fewer entries in m_cells, so cell() must not be asked for the missing
        // ones.
        for (qsizetype c = 0; c < m_rows[r].size() && c < qsizetype(m_columnWidths.size()); ++c) {
            auto document = std::make_unique<MarkdownTextDocument>();
            document->setRuns(m_rows[r][c], look);
            document->setTextWidth(maxTextWidth);
            // The text is laid out at the limit first, then measured. An ideal width of 95.3
            // becomes 96, and a column of 110 with the padding; the cap keeps a column at 234 or
            // less.
            const int width = int(std::ceil(qMin<qreal>(document->idealWidth(), maxTextWidth)));
            const int height = int(std::ceil(document->size().height()));
            m_columnWidths[c] = qMax(m_columnWidths[c], width + 2 * padX);
            m_rowHeights[r] = qMax(m_rowHeights[r], height + 2 * padY);
            row.push_back(std::move(document));
        }
    }
    // The sums behind sizeHint() have changed, so a layout holding the table has to ask again.
    updateGeometry();
}

QSize MarkdownTable::sizeHint() const
{
    return QSize(std::accumulate(m_columnWidths.begin(), m_columnWidths.end(), 0),
                 std::accumulate(m_rowHeights.begin(), m_rowHeights.end(), 0));
}

QRect MarkdownTable::cellRect(int row, int column) const
{
    // Adds up the columns before this one: with widths of 60, 110 and 80, column 2 starts at 170.
    // Both indexes must be in range.
    const int x = std::accumulate(m_columnWidths.begin(), m_columnWidths.begin() + column, 0);
    const int y = std::accumulate(m_rowHeights.begin(), m_rowHeights.begin() + row, 0);
    return QRect(x, y, m_columnWidths[column], m_rowHeights[row]);
}

const MarkdownTextDocument* MarkdownTable::cell(int row, int column) const
{
    return m_cells[row][column].get();
}

void MarkdownTable::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect size(QPoint(), sizeHint());
    // A table with no rows has no first height to read.
    if (!m_rowHeights.empty())
        painter.fillRect(QRect(0, 0, size.width(), m_rowHeights[0]), OrbanaToolsDesign::surface());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, m_ink());
    painter.setRenderHint(QPainter::Antialiasing);
    const QPen border(OrbanaToolsDesign::divider(), 0.5);
    int y = 0;
    for (size_t r = 0; r < m_cells.size(); ++r) {
        int x = 0;
        for (size_t c = 0; c < m_cells[r].size(); ++c) {
            const QRect frame(x, y, m_columnWidths[c], m_rowHeights[r]);
            if (frame.intersects(event->rect())) {
                // The saved state undoes the translation, so the border below is drawn in the
                // table's own coordinates.
                painter.save();
                painter.translate(x + padX, y + padY);
                m_cells[r][c]->documentLayout()->draw(&painter, context);
                painter.restore();
                painter.setPen(border);
                painter.setBrush(Qt::NoBrush);
                // Half the 0.5 pen, so the hairline stays inside the cell's frame.
                painter.drawRect(QRectF(frame).adjusted(0.25, 0.25, -0.25, -0.25));
            }
            x += m_columnWidths[c];
        }
        y += m_rowHeights[r];
    }
}

QUrl MarkdownTable::linkAt(const QPoint& point) const
{
    int y = 0;
    for (size_t r = 0; r < m_cells.size(); ++r) {
        // A point on a shared edge belongs to the later row, and likewise for columns below.
        if (point.y() < y + m_rowHeights[r]) {
            int x = 0;
            for (size_t c = 0; c < m_cells[r].size(); ++c) {
                if (point.x() < x + m_columnWidths[c])
                    return m_cells[r][c]->linkAt(QPointF(point - QPoint(x + padX, y + padY)));
                x += m_columnWidths[c];
            }
            // The point is in this row but to the right of its last cell.
            return {};
        }
        y += m_rowHeights[r];
    }
    return {};
}

void MarkdownTable::mousePressEvent(QMouseEvent* event)
{
    m_clicks.press(event, linkAt(event->position().toPoint()));
}

void MarkdownTable::mouseReleaseEvent(QMouseEvent* event)
{
    if (const QUrl url = m_clicks.release(event, linkAt(event->position().toPoint())); !url.isEmpty())
        Q_EMIT linkClicked(url);
}

void MarkdownTable::mouseMoveEvent(QMouseEvent* event)
{
    MarkdownLinkClicks::hover(this, event, linkAt(event->position().toPoint()));
}

} // namespace tessaly
