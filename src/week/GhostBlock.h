#pragma once

#include <QDateTime>
#include <QRectF>
#include <QStaticText>
#include <QString>
#include <QStringList>

class QPainter;

namespace tessaly {

// The preview of a new event in a day column: a dashed accent outline over
// a faint accent fill, with the title ("新しい予定" when empty) and the time
// range. Shown while the user drags out a new event and while a new-event
// draft is open. Minutes are read on the wall clock of the column's day;
// the frame uses them as given (a draft that runs past midnight reaches
// below the column), the time text clamps them to the day.
class GhostBlock {
public:
    static inline const QString untitled = QStringLiteral("新しい予定");

    GhostBlock(const QDateTime& day, int from, int to, const QString& title, qreal columnWidth);

    int from() const { return m_from; }
    int to() const { return m_to; }

    // In column coordinates.
    QRectF frame() const { return m_frame; }
    // The area painting touches (the outline reaches beyond the frame).
    QRectF bounds() const { return m_frame.adjusted(-1, -1, 1, 1); }

    // The two text rows: the title and the time range (9:00–10:15).
    QStringList rows() const { return {m_title, m_time}; }

    // Draws the preview with the column's origin at `origin`.
    void paint(QPainter& painter, const QPointF& origin) const;

private:
    int m_from;
    int m_to;
    QRectF m_frame;
    QString m_title;
    QString m_time;
    QStaticText m_titleText;
    QStaticText m_timeText;
};

} // namespace tessaly
