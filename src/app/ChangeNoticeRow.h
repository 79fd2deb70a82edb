#pragma once

#include <QWidget>

#include <optional>

namespace tessaly {

class CalendarModel;
class ChangeNoticeBar;

// The main window's change-notice row: a ChangeNoticeBar with a hairline
// along its bottom, present while CalendarModel::changeNotice() holds a
// text and the calendar is shown (the notices are the calendar's). Its
// undo button (shown while the undo stack is not empty) starts
// CalendarModel::undo(); its close button clears the notice. Each notice
// is announced to a screen reader as it appears.
//
// Its owner lays it over the top of the calendar, where it moves nothing
// as it comes and goes. A press on its buttons in the first half second
// after a notice appears (the row shown, another notice, the undo button
// added) does nothing: it was aimed at what stood there before. The time
// is the calendar model's clock.
class ChangeNoticeRow : public QWidget {
    Q_OBJECT
public:
    explicit ChangeNoticeRow(CalendarModel& model, QWidget* parent = nullptr);

    ChangeNoticeBar* bar() const { return m_bar; }

    // Whether the calendar, whose notices these are, is shown with the row.
    void setCalendarShown(bool shown);
    bool calendarShown() const { return m_calendarShown; }

    // How long after it appears a notice takes no press.
    static constexpr double settleSeconds = 0.5;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void appeared();

    CalendarModel& m_model;
    ChangeNoticeBar* m_bar;
    bool m_calendarShown = true;
    std::optional<QString> m_announced; // the notice a screen reader was told of
    double m_appearedAt = 0;            // on the model's monotonic clock
};

} // namespace tessaly
