#pragma once

#include "google/CalendarEvent.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tessaly {

class CalendarModel;
class Clock;
class IconButton;
class SearchResultRow;

// The floating list of search results below the search field: a header
// with the number of results ("12件（前後1年・表示しているカレンダー）", or
// "見つかりませんでした") and a close button, then the results in two
// groups, "これから" (not ended) and "過ぎた予定" (ended, newest first, at
// most 100). Choosing a row shows that event's week with the event
// selected; the panel stays open.
//
// 380 pixels wide, at most 420 pixels of list; it paints its own shadow in
// a margin of shadowMargin around the panel (contentRect()).
//
// The keyboard stays in it while it covers the window: ↓ and → go to the
// next row (from the close button, the first), ↑ and ← to the row before,
// from the first row (and the close button) back to the search field; the
// last row keeps the focus. Escape on a row or the close button closes the
// panel as the close button does, and the focus goes back to the field.
// When its rows are made anew (new results, a result that ended) the focus
// stays with the same event's row.
class SearchResultsPanel : public QWidget {
    Q_OBJECT
public:
    // `results` in the model's order (by start); `close` is run by the close
    // button. "Now" is the model's clock.
    SearchResultsPanel(CalendarModel& model, QList<CalendarEvent> results, std::function<void()> close,
                       QWidget* parent = nullptr);

    const QList<CalendarEvent>& results() const { return m_results; }
    void setResults(QList<CalendarEvent> results);

    // The search field, where the keys go back to from the top of the panel.
    void setField(QWidget* field);

    // The panel itself, without the shadow margin.
    QRect contentRect() const;

    // What is shown, for tests.
    QString headerText() const;
    QStringList groupTitles() const;
    QList<SearchResultRow*> rows() const;
    IconButton* closeButton() const { return m_close; }

    // The ended results, newest first, at most maxPast.
    static QList<CalendarEvent> past(const QList<CalendarEvent>& results, const QDateTime& now);
    // The results that have not ended (end ≥ now), in their order.
    static QList<CalendarEvent> upcoming(const QList<CalendarEvent>& results, const QDateTime& now);
    static QString countText(qsizetype count);
    // "1月5日(月) 9:05・仕事"; the year is written when the event starts in
    // another year than `now`; an all-day event says "終日".
    static QString whenText(const CalendarEvent& event, const QDateTime& now);

    static constexpr int panelWidth = 380;
    static constexpr int maxListHeight = 420;
    static constexpr int maxPast = 100;
    static constexpr int shadowMargin = 14;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void markSelection();
    // An arrow or Escape on a row or the close button; whether it was one.
    bool navigate(QWidget* from, int key);
    void close();

    CalendarModel& m_model;
    QList<CalendarEvent> m_results;
    std::function<void()> m_closeAction;
    QPointer<QWidget> m_field;
    const Clock& m_clock;
    QLabel* m_header;
    IconButton* m_close;
    QWidget* m_divider;
    QScrollArea* m_scroll;
    QVBoxLayout* m_list;
    QList<SearchResultRow*> m_rows;
    QStringList m_groups;
    // Moves results from "これから" to "過ぎた予定" as they end.
    QTimer m_minute;
};

// One result: a colour bar, the title and the when-text, on one line each.
class SearchResultRow : public QAbstractButton {
    Q_OBJECT
public:
    SearchResultRow(CalendarEvent event, QString when, QWidget* parent = nullptr);

    const CalendarEvent& event() const { return m_event; }
    QString when() const { return m_when; }
    bool highlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    QColor barColour() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CalendarEvent m_event;
    QString m_when;
    bool m_highlighted = false;
};

} // namespace tessaly
