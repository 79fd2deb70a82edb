/*
 * Mirrors three optional values of the calendar model as dialogs, with one sync method per value.
 * Each sync closes a dialog whose question no longer matches the model, returns if nothing is
 * asked or the right dialog is already up, and otherwise records the question and opens a new
 * dialog. The buttons hold copies of the question and call back into the model, whose change
 * signals run the sync again.
 */
#include "app/ConfirmationDialogs.h"

#include "design/ConfirmDialog.h"
#include "core/Detach.h"
#include "model/CalendarModel.h"

#include <QLocale>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

using Role = ConfirmDialog::Role;

// Decides whether the open dialog still asks the right question. The same event with another body
// counts as a different edit, so its dialog is replaced.
bool sameEdit(const PendingEdit& a, const PendingEdit& b)
{
    return a.event == b.event && a.body == b.body;
}

} // namespace

ConfirmationDialogs::ConfirmationDialogs(CalendarModel& model, QWidget* host)
    : QObject(host)
    , m_model(model)
    , m_host(host)
{
    QObject::connect(&model, &CalendarModel::pendingEditChanged, this, &ConfirmationDialogs::syncEdit);
    QObject::connect(&model, &CalendarModel::confirmDeleteChanged, this, &ConfirmationDialogs::syncDelete);
    QObject::connect(&model, &CalendarModel::askNotifyChanged, this, &ConfirmationDialogs::syncMove);
    // A question asked before the window came is shown on the next turn,
    // once the host sits in its window.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Where a change signal has already brought up the matching dialog, its sync returns
            // early, so this call never opens a second one.
            syncEdit();
            syncDelete();
            syncMove();
        },
        Qt::QueuedConnection);
}

ConfirmationDialogs::~ConfirmationDialogs()
{
    // The dialogs are given the host's window, not this object, so they would not go away with it.
    // The pointers are guarded: a dialog already deleted reads as null here.
    for (ConfirmDialog* d : {m_edit.data(), m_delete.data(), m_move.data()})
        if (d)
            d->closeQuietly();
}

QString ConfirmationDialogs::startText(const QDateTime& start)
{
    // Fixed to Japanese whatever the system locale is. M, d and H have no leading zero while mm
    // has one: 5 January 2026, 09:05 local time, gives "1月5日(月) 9:05".
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    return japanese.toString(start.toLocalTime(), u"M月d日(ddd) H:mm"_s);
}

ConfirmDialog* ConfirmationDialogs::show(ConfirmDialog* dialog)
{
    // Returns its argument so that a sync can open and store a dialog in one statement.
    dialog->open();
    return dialog;
}

void ConfirmationDialogs::syncEdit()
{
    const std::optional<PendingEdit>& value = m_model.pendingEdit();
    if (m_edit && (!value || !m_shownEdit || !sameEdit(*value, *m_shownEdit))) {
        m_edit->closeQuietly();
        // Reset by hand, because a guarded pointer clears itself only when the dialog is
        // destroyed; otherwise the next check would take the old dialog for the current one.
        m_edit = nullptr;
    }
    if (!value || m_edit || !m_host)
        return;
    m_shownEdit = *value;
    // A copy, since `value` refers into the model, which may hold another edit or none by the time
    // a button is clicked.
    const PendingEdit edit = *value;
    CalendarModel* model = &m_model;
    m_edit = show(new ConfirmDialog(
        u"参加者に、変えたことを知らせますか？"_s, u"「"_s + edit.event.title + u"」には参加者がいます。"_s,
        {
            {u"知らせる"_s, Role::Plain, [model, edit] { detach(model->sendEdit(edit.event, edit.body, true)); }},
            {u"知らせない"_s, Role::Plain, [model, edit] { detach(model->sendEdit(edit.event, edit.body, false)); }},
            {u"やめる（変えない）"_s, Role::Cancel,
             [model, edit] {
                 model->cancelEdit(edit);
                 // Shown again as it is on Google, without the edit: as last
                 // read, which may be newer than the event asked about.
                 model->setSelected(Selected(model->current(edit.event)));
             }},
        },
        // Going away unanswered declines the edit too: left in its field,
        // it would be asked about again when the field is left.
        [model, edit] { model->cancelEdit(edit); },
        m_host->window()));
}

void ConfirmationDialogs::syncDelete()
{
    const std::optional<CalendarEvent>& value = m_model.confirmDelete();
    // Compares whole events, not just ids, so a changed version of the same event gets a new
    // dialog with its current title and start.
    if (m_delete && (!value || !m_shownDelete || !(*value == *m_shownDelete))) {
        m_delete->closeQuietly();
        m_delete = nullptr;
    }
    if (!value || m_delete || !m_host)
        return;
    m_shownDelete = *value;
    const CalendarEvent event = *value;
    CalendarModel* model = &m_model;
    QList<ConfirmDialog::Button> buttons;
    // With guests there are two ways to delete, telling them or not. Without guests one button is
    // enough, and it passes false for notifying.
    if (CalendarModel::hasGuests(event)) {
        buttons.append({u"削除して参加者に知らせる"_s, Role::Destructive,
                        [model, event] { detach(model->deleteEvent(event, true)); }});
        buttons.append({u"削除する（知らせない）"_s, Role::Destructive,
                        [model, event] { detach(model->deleteEvent(event, false)); }});
    } else {
        buttons.append(
            {u"削除する"_s, Role::Destructive, [model, event] { detach(model->deleteEvent(event, false)); }});
    }
    // Serves both the cancel button and an unanswered close. The id check leaves a newer question
    // about another event in place.
    const auto drop = [model, event] {
        if (model->confirmDelete() && model->confirmDelete()->id == event.id)
            model->setConfirmDelete(std::nullopt);
    };
    buttons.append({u"やめる"_s, Role::Cancel, drop});
    m_delete = show(new ConfirmDialog(u"この予定を削除しますか？"_s,
                                      u"「"_s + event.title + u"」（"_s + startText(event.start)
                                          + u"）を Google カレンダーから削除します。"_s,
                                      buttons, drop, m_host->window()));
}

void ConfirmationDialogs::syncMove()
{
    const std::optional<PendingMove>& value = m_model.askNotify();
    if (m_move && (!value || !m_shownMove || *value != *m_shownMove)) {
        m_move->closeQuietly();
        m_move = nullptr;
    }
    if (!value || m_move || !m_host)
        return;
    m_shownMove = *value;
    // The three buttons act on this copy. The handler for an unanswered close uses it only to
    // compare ids, then cancels the move the model holds at that moment.
    const PendingMove move = *value;
    CalendarModel* model = &m_model;
    m_move = show(new ConfirmDialog(
        u"参加者に、時間を変えたことを知らせますか？"_s,
        u"「"_s + move.event.title + u"」を "_s + startText(move.event.start) + u" に動かします。"_s,
        {
            {u"知らせる"_s, Role::Plain, [model, move] { detach(model->send(move, true)); }},
            {u"知らせない"_s, Role::Plain, [model, move] { detach(model->send(move, false)); }},
            {u"やめる（元に戻す）"_s, Role::Cancel, [model, move] { model->cancelMove(move); }},
        },
        [model, move] {
            // Put back only the move asked about here, never a later question.
            if (model->askNotify() && model->askNotify()->id() == move.id())
                model->cancelMove(*model->askNotify());
        },
        m_host->window()));
}

} // namespace tessaly
