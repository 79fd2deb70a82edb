#pragma once

#include "design/AccessibleControl.h"
#include "google/CalendarInfo.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace tessaly {

// One calendar in the sidebar: its colour square (filled with a check mark
// while shown, an empty outline while hidden) and its name. The whole row is
// one flat button; a click runs `toggle`, which decides what happens (the
// sidebar asks the model afresh at that moment). A screen reader reads it
// as a check box, checked while the calendar is shown.
class CalendarToggleRow : public QAbstractButton, public AccessibleControl {
    Q_OBJECT
public:
    CalendarToggleRow(const CalendarInfo& calendar, bool visible, std::function<void()> toggle,
                      QWidget* parent = nullptr);

    const CalendarInfo& calendar() const { return m_calendar; }
    bool shown() const { return m_visible; }
    // Redraws the row for a calendar and its visibility (the tooltip too).
    void present(const CalendarInfo& calendar, bool visible);

    // The summary override, else the summary, else the id.
    static QString shownName(const CalendarInfo& calendar);
    // The calendar's background colour, or the accent colour when it has
    // none that reads as six hex digits.
    static QColor colour(const CalendarInfo& calendar);
    // The shown name and "を隠す" while shown, "を出す" while hidden.
    static QString helpText(const CalendarInfo& calendar, bool visible);

    // Where the colour square is drawn.
    QRectF squareRect() const;
    // The name's colour as painted now.
    QColor nameColour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
    QString accessibleNameNow() const override;
    QString accessibleDescriptionNow() const override;
    void addAccessibleState(QAccessible::State& state) const override;
    QStringList accessibleActions() const override;
    void doAccessibleAction(const QString& action) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CalendarInfo m_calendar;
    bool m_visible = false;
    std::function<void()> m_toggle;
};

} // namespace tessaly
