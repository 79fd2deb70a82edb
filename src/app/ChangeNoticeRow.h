#pragma once

#include <QWidget>

namespace tessaly {

class CalendarModel;
class ChangeNoticeBar;

// The main window's change-notice row: a ChangeNoticeBar with a hairline
// along its bottom, present exactly while CalendarModel::changeNotice()
// holds a text. Its undo button (shown while the undo stack is not empty)
// starts CalendarModel::undo(); its close button clears the notice.
class ChangeNoticeRow : public QWidget {
    Q_OBJECT
public:
    explicit ChangeNoticeRow(CalendarModel& model, QWidget* parent = nullptr);

    ChangeNoticeBar* bar() const { return m_bar; }

protected:
    bool event(QEvent* event) override;

private:
    void follow();

    CalendarModel& m_model;
    ChangeNoticeBar* m_bar;
};

} // namespace tessaly
