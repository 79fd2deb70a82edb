#pragma once

#include "google/EventAttendee.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

namespace tessaly {

class LineLabel;
class SymbolMark;
class WrapLabel;

// The guests of an event with their answers: the heading "参加者（3）", then
// one row per guest in the event's order, an answer symbol and the name
// (with "（主催）" and "（自分）"), the e-mail address as the tooltip.
class GuestList : public QWidget {
    Q_OBJECT
public:
    explicit GuestList(const QList<EventAttendee>& guests, QWidget* parent = nullptr);

    void setGuests(const QList<EventAttendee>& guests);

    QString heading() const;
    // The rows as shown, for tests.
    int rowCount() const { return int(m_rows.size()); }
    QString rowName(int row) const;
    QString rowTooltip(int row) const;
    QString rowSymbol(int row) const;
    QColor rowColour(int row) const;

    // The name, then "（主催）" for the organizer and "（自分）" for the user.
    static QString nameText(const EventAttendee& guest);
    // "checkmark.circle.fill" for "accepted", "xmark.circle" for
    // "declined", "questionmark.circle" for "tentative", else "circle".
    static QString answerSymbol(const QString& response);
    static std::function<QColor()> answerColour(const QString& response);

private:
    struct Row {
        QWidget* widget;
        SymbolMark* mark;
        LineLabel* name;
    };

    WrapLabel* m_heading;
    QWidget* m_rowsBox;
    QList<Row> m_rows;
};

} // namespace tessaly
