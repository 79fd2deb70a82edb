#pragma once

#include "design/AccessibleControl.h"
#include "week/ChipPopover.h"
#include "week/MonthPicker.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace tessaly {

class BusyIndicator;
class Clock;

// The due day of an issue or a milestone in a detail view, as a row that
// opens a month calendar to set, change or remove it: a calendar symbol,
// "期日 12月9日(水)" (with "（過ぎています）" in red once the day is before
// today), or "期日なし（押すと付けられます）" in the muted colour when
// there is no readable day; a chevron that shows while the pointer is over
// the row or the calendar is open; a small progress indicator while the
// owner saves.
//
// A disabled line (an item that may not be changed) shows the day only:
// "期日なし" without the invitation, no tooltip, no chevron, no calendar.
//
// The line keeps nothing of its own: a picked day, or none from
// "期日を外す", goes to `pick`, and the owner decides what follows (the new
// day shows once the owner calls setDue()).
//
// The fill shown under the row while hovered reaches 4 pixels beyond its
// content on either side: place the line with a negative margin of 4 for
// its symbol to line up with the rows above and below.
//
// Tab reaches it (it wears the focus ring then), and Space or Return does
// what a click does; the calendar opened so takes the keyboard.
//
// A screen reader reads it as a button named by its text, expanded while
// the calendar is open, whose press action opens or closes the calendar
// (none on a disabled line).
class DueLine : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    using Pick = std::function<void(std::optional<QDateTime>)>;

    // `clock` gives today and must outlive the line.
    DueLine(std::optional<QString> due, bool saving, Pick pick, const Clock& clock, QWidget* parent = nullptr);

    const std::optional<QString>& due() const { return m_due; }
    void setDue(std::optional<QString> due);
    bool saving() const { return m_saving; }
    void setSaving(bool saving);

    // Derived as when drawn.
    bool overdue() const;
    QString text() const;
    QColor textColour() const;
    QString help() const;
    bool isOpen() const { return m_popover != nullptr; }
    bool isHovered() const { return m_hover; }
    // Whether the chevron is drawn (it keeps its place either way).
    bool showsChevron() const { return m_hover || isOpen(); }

    // Opens or closes the calendar, as a click does.
    void toggle();

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleNameNow() const override { return text(); }
    void addAccessibleState(QAccessible::State& state) const override;
    QStringList accessibleActions() const override;
    void doAccessibleAction(const QString& action) override;
    // The calendar's controls while open.
    MonthPicker* picker() const { return m_picker; }
    QWidget* removeButton() const { return m_remove; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void changeEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();
    void open(bool byKeys);
    void choose(std::optional<QDateTime> day);
    std::optional<QDateTime> readDay() const;
    QString todayText() const;

    std::optional<QString> m_due;
    bool m_saving;
    Pick m_pick;
    const Clock& m_clock;
    bool m_hover = false;
    bool m_pressed = false;
    BusyIndicator* m_progress;
    QPointer<ChipPopover> m_popover;
    QPointer<MonthPicker> m_picker;
    QPointer<QWidget> m_remove;
};

} // namespace tessaly
