#pragma once

#include "design/AccessibleItems.h"
#include "google/CalendarInfo.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace tessaly {

// The sidebar's calendars: one CalendarToggleRow per calendar, in the
// order given, drawn rather than built as widgets, so that a list of
// thousands costs only the rows in sight. The rows are all of one height:
// the list is as high as all of them, and nothing is measured per calendar.
//
// A click on a row runs `toggle` with its calendar (the owner decides what
// happens). The list is one Tab stop; the arrow keys move the keyboard's
// row, whose focus ring shows, and Space or Return clicks it. For screen
// readers each row is a check box named by the calendar, checked while it
// is shown, whose press and toggle actions click it.
class CalendarToggleList : public QWidget, public AccessibleItems {
    Q_OBJECT
public:
    explicit CalendarToggleList(std::function<void(const CalendarInfo&)> toggle, QWidget* parent = nullptr);

    // The rows for `calendars`, each shown or hidden as `visible` says. The
    // same calendars (by id, in order) keep the keyboard's row.
    void setCalendars(QList<CalendarInfo> calendars, std::vector<bool> visible);
    // Redraws the rows whose visibility changed.
    void setVisible(const std::vector<bool>& visible);
    using QWidget::setVisible;

    qsizetype count() const { return m_calendars.size(); }
    const CalendarInfo& calendar(qsizetype row) const { return m_calendars[row]; }
    // Whether the row's calendar is drawn as shown.
    bool shown(qsizetype row) const { return m_visible[size_t(row)]; }
    // The row that has the keyboard, or -1.
    qsizetype current() const { return m_current; }
    void setCurrent(qsizetype row);

    // Where a row stands, in this widget's coordinates.
    QRect rowRect(qsizetype row) const;
    // The row under a point, or -1.
    qsizetype rowAt(const QPoint& point) const;
    int rowHeight() const { return m_rowHeight; }
    // The tooltip of a row.
    QString toolTipOf(qsizetype row) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    QAccessible::Role accessibleContainerRole() const override { return QAccessible::List; }
    QString accessibleContainerName() const override;
    int accessibleItemCount() const override { return int(m_calendars.size()); }
    QString accessibleItemKey(int index) const override;
    AccessibleItem accessibleItem(int index) const override;
    int accessibleItemIndex(const QString& key) const override;
    void doAccessibleItemAction(int index, const QString& action) override;
    int accessibleFocusItem() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void click(qsizetype row);
    void updateRow(qsizetype row);
    // Brings the keyboard's row into sight in the scroll area around.
    void reveal();

    std::function<void(const CalendarInfo&)> m_toggle;
    QList<CalendarInfo> m_calendars;
    std::vector<bool> m_visible;
    QFont m_font;
    int m_rowHeight = 0;
    qsizetype m_current = -1;
    qsizetype m_pressed = -1;
    // Screen readers' keys: the calendar's id, and a number after it for an
    // id met before; made when first asked for after a change.
    struct Keys {
        QList<QString> keys;
        QHash<QString, int> index;
    };
    const Keys& keys() const;
    mutable std::optional<Keys> m_keys;
};

} // namespace tessaly
