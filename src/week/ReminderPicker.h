#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QAction;
class QMenu;
class QToolButton;

namespace tessaly {

class SymbolMark;
class UserDefaults;
class WrapLabel;

// Chooses how long before an event its own reminders fire (stored with the
// event at Google, so they reach the phone too). It edits a list of lead
// times in minutes and sends nothing itself; its owner decides what a pick
// does. None: the calendar's usual reminders ("いつもの", captioned with the
// setting "notifyMinutesBefore"); an empty list: no reminder.
//
// A row of a bell, a menu button titled with the current choice, and, while
// the application's own event notifications are off (setting
// "notifyEvents"), a warning. The picker reads the two settings and follows
// their changes; it never writes them. Opened by the keys, the menu starts
// on the marked entry.
class ReminderPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr auto UsualKey = "notifyMinutesBefore";
    static constexpr int usualDefault = 10;
    static constexpr auto EventsOnKey = "notifyEvents";

    // One entry of the menu.
    struct Item {
        QString text;
        std::optional<QList<int>> minutes; // what choosing it sets
        bool marked = false;
        bool operator==(const Item&) const = default;
    };

    explicit ReminderPicker(std::optional<QList<int>> minutes, QWidget* parent = nullptr);
    // `defaults` must outlive the picker.
    ReminderPicker(std::optional<QList<int>> minutes, UserDefaults& defaults, QWidget* parent = nullptr);

    const std::optional<QList<int>>& minutes() const { return m_minutes; }
    // Sets the shown value; does not signal.
    void setMinutes(std::optional<QList<int>> minutes);

    // As shown.
    QString title() const;
    QString bellSymbol() const;
    bool warningShown() const;
    QToolButton* button() const { return m_button; }
    QMenu* menu() const { return m_menu; }

    // "いつもの（10分前）", "通知しない", or the lead times joined by "・".
    static QString titleFor(const std::optional<QList<int>>& minutes, int usual);
    // The menu from top to bottom: the usual reminders, the lead times of
    // EventReminders::choices, "通知しない". Dividers follow the first entry
    // and precede the last. At most one entry is marked.
    static QList<Item> itemsFor(const std::optional<QList<int>>& minutes, int usual);
    static QString warningText();
    static QString helpText();

Q_SIGNALS:
    // The user picked an entry; minutes() holds the new value.
    void minutesPicked();

private:
    int usual() const;
    void refresh();
    void pick(const std::optional<QList<int>>& minutes);

    UserDefaults& m_defaults;
    std::optional<QList<int>> m_minutes;
    SymbolMark* m_bell;
    QToolButton* m_button;
    QMenu* m_menu;
    QList<QAction*> m_actions;
    WrapLabel* m_warning;
};

} // namespace tessaly
