#pragma once

#include "design/RovingFocus.h"
#include "week/PopoverChip.h"

#include <QDateTime>
#include <QList>

#include <optional>

class QLineEdit;
class QListWidget;

namespace tessaly {


// A chip showing a time ("9:05"), with an optional small note after it (the
// event's length). Pressing it opens, below it, a field for typing a time and
// the list of `choices`, centred on the choice nearest the current time. A
// chosen row, or a typed time confirmed with Return, is reported by `picked`
// and closes the popover. A typed time lands on the first choice's day, or
// on the next day when it would come before the first choice. A text that is
// not a time changes nothing and stays in the field; so does a text left
// there when the popover closes.
//
// The keyboard: the field takes it as the popover opens; ↓ (or Tab) goes on
// into the list, on the row nearest the current time, where the arrows
// and Page Up and Page Down walk the rows, Return or Space picks one, and ↑
// from the first row goes back to the field. The list's row wears the
// focus ring; a screen reader reads each row by its time and length.
class TimeChip : public PopoverChip {
    Q_OBJECT
public:
    TimeChip(const QDateTime& time, QList<QDateTime> choices, std::optional<QString> note,
             QWidget* parent = nullptr);

    QDateTime time() const { return m_time; }
    void setTime(const QDateTime& time);
    QList<QDateTime> choices() const { return m_choices; }
    void setChoices(QList<QDateTime> choices);
    // The note is ChipLabel::note(); with a note the rows show lengths too.

    // The text in the typed-time field (kept while the popover is closed).
    QString typed() const { return m_typed; }

    // The parts of the open popover; null while it is closed.
    QLineEdit* field() const;
    QListWidget* list() const;

Q_SIGNALS:
    void picked(const QDateTime& time);

protected:
    QWidget* makeContent() override;
    QWidget* keyboardTarget() const override;
    void opened() override;
    void closed() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyTyped();
    void choose(const QDateTime& time);
    void fillList();
    int nearestRow() const;
    // The list takes the keyboard, on the row nearest the current time.
    void enterList();
    void showKeyRow();
    // A key in the field or the list; true when it was the chip's.
    bool keyPressed(QObject* watched, RovingFocus::Key key);

    QDateTime m_time;
    QList<QDateTime> m_choices;
    QString m_typed;
    QLineEdit* m_field = nullptr;
    QListWidget* m_list = nullptr;
};

} // namespace tessaly
