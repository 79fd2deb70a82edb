#pragma once

#include <QWidget>

#include <optional>

namespace tessaly {

class CalendarModel;
class ChangeNoticeBar;

// The main window's change-notice row: a ChangeNoticeBar with a hairline
// along its bottom, present exactly while CalendarModel::changeNotice()
// holds a text. Its undo button (shown while the undo stack is not empty)
// starts CalendarModel::undo(); its close button clears the notice. Each
// notice is announced to a screen reader as it appears.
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
    std::optional<QString> m_announced; // the notice a screen reader was told of
};

} // namespace tessaly
