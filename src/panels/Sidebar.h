#pragma once

#include <QScrollArea>

#include <vector>


namespace tessaly {

struct CalendarInfo;
class CalendarModel;
class CalendarToggleList;
class MiniMonth;
class SectionLabel;

// The left-hand column of the calendar tab: the small month, the heading
// "カレンダー" and one toggle row per calendar of the model's list, in the
// list's order (neither sorted nor filtered). The column is 248 pixels wide
// and scrolls as a whole when the calendars do not fit.
//
// It keeps no state of its own: the rows follow the model's calendar list
// and visibility, and a click asks the model at that moment whether the
// calendar is shown and flips that.
class Sidebar : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int Width = 248;

    explicit Sidebar(CalendarModel& model, QWidget* parent = nullptr);

    MiniMonth* miniMonth() const { return m_miniMonth; }
    SectionLabel* heading() const { return m_heading; }
    // The calendars' rows, in the order shown.
    CalendarToggleList* calendarList() const { return m_list; }

private:
    // Brings the rows in line with the model's list and visibility.
    void syncRows();
    void syncVisibility();
    std::vector<bool> visibility() const;
    void toggle(const CalendarInfo& calendar);

    CalendarModel& m_model;
    MiniMonth* m_miniMonth;
    SectionLabel* m_heading;
    CalendarToggleList* m_list;
};

} // namespace tessaly
