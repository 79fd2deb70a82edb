#pragma once

#include "design/ConfirmDialog.h"
#include "model/PendingEdit.h"
#include "model/PendingMove.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace tessaly {

class CalendarModel;
struct CalendarEvent;

// The three questions the calendar model parks for the user: whether to
// tell the guests about an edit (pendingEdit()) or a move (askNotify()), and
// whether to delete an event (confirmDelete()). Each dialog is up, window-
// modal over `host`'s window, exactly while its field holds a value; a new
// value replaces the dialog, an emptied field takes it away without an
// answer.
//
// The clicked button decides at once (ConfirmDialog): "知らせる" on a move
// sends it and nothing afterwards can put the event back, while
// "やめる（元に戻す）", Escape or closing the dialog puts it back and sends
// nothing.
class ConfirmationDialogs : public QObject {
    Q_OBJECT
public:
    ConfirmationDialogs(CalendarModel& model, QWidget* host);
    ~ConfirmationDialogs() override;

    // The dialogs now up; null when not.
    ConfirmDialog* editDialog() const { return m_edit; }
    ConfirmDialog* deleteDialog() const { return m_delete; }
    ConfirmDialog* moveDialog() const { return m_move; }

    // "12月9日(水) 9:00": an event's start in the dialogs' messages (all-day
    // events too, time included), with the 24-hour time of the rest of the
    // interface ("0:30", "15:30").
    static QString startText(const QDateTime& start);

private:
    void syncEdit();
    void syncDelete();
    void syncMove();
    ConfirmDialog* show(ConfirmDialog* dialog);

    CalendarModel& m_model;
    QPointer<QWidget> m_host;
    QPointer<ConfirmDialog> m_edit;
    QPointer<ConfirmDialog> m_delete;
    QPointer<ConfirmDialog> m_move;
    // What each dialog up now presents.
    std::optional<PendingEdit> m_shownEdit;
    std::optional<CalendarEvent> m_shownDelete;
    std::optional<PendingMove> m_shownMove;
};

} // namespace tessaly
