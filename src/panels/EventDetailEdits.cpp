// The inline event editor's edits: newer versions of the event, commits of
// the text fields and the reminders, focus, and the time's pause.

#include "panels/EventDetail.h"

#include "design/ColourBar.h"
#include "design/WrapLabel.h"
#include "core/Detach.h"
#include "model/CalendarModel.h"
#include "model/TextMerge.h"
#include "panels/DetailLine.h"
#include "panels/GuestList.h"
#include "panels/TitleField.h"
#include "week/ReminderPicker.h"
#include "week/WhenPicker.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>

#include <algorithm>
#include <chrono>
#include <utility>

using namespace Qt::StringLiterals;

namespace tessaly {

// Newer versions -------------------------------------------------------------------

void EventDetail::setEvent(const CalendarEvent& event)
{
    const CalendarEvent older = m_event;
    const EventCopies fresh = EventCopies::of(event);
    m_event = event;

    // A text field the user has not typed into shows the new value at once,
    // also while it has the focus (the cursor stays where it was): what the
    // app itself wrote (a meeting put into the notes) or a reload brought is
    // what the next edit goes on from. So does a field whose change the new
    // version holds already (it went out). What the user typed and Google
    // does not have yet stays.
    for (const auto& [key, text] : textKeys) {
        Q_UNUSED(key);
        const QString value = valueOf(event, text);
        const QString now = shown(text);
        const bool landed = !typed(text)
            || TextMerge::merge(given(text), now, value, TextMerge::Conflicts::Mine) == value;
        if (!landed)
            continue;
        sent(text).reset();
        showText(text, value);
    }
    // What failed went out after all, or the field was given up.
    if (unsavedShown() && std::none_of(std::begin(textKeys), std::end(textKeys),
                                        [this](const auto& field) { return typed(field.second); }))
        m_unsaved->hide();

    // The time, unless a change of it is waiting to be sent.
    if (!m_timeTask && EventEdits::unchanged(EventEdits::Field::Time, older, m_copies)) {
        m_copies.isAllDay = fresh.isAllDay;
        m_copies.start = fresh.start;
        m_copies.end = fresh.end;
        showTime();
    }
    if (EventEdits::unchanged(EventEdits::Field::Reminders, older, m_copies)) {
        m_copies.reminderMinutes = fresh.reminderMinutes;
        m_reminders->setMinutes(m_copies.reminderMinutes);
    }

    m_colourBar->setHex(m_event.colorHex);
    m_calendar->setValue(m_event.calendarName);
    m_guests->setGuests(m_event.attendees);
    refreshFacts();
}

void EventDetail::discardChanges(const QJsonObject& declined)
{
    for (const auto& [key, text] : textKeys) {
        if (!declined.contains(QString::fromUtf16(key)))
            continue;
        sent(text).reset();
        showText(text, baseline(text));
    }
    // A newer change of the time, waiting for its pause, was not asked about.
    if ((declined.contains(u"start"_s) || declined.contains(u"end"_s)) && !m_timeTask) {
        const EventCopies fresh = EventCopies::of(m_event);
        m_copies.isAllDay = fresh.isAllDay;
        m_copies.start = fresh.start;
        m_copies.end = fresh.end;
        showTime();
    }
    refreshFacts();
}

void EventDetail::showTime()
{
    const QSignalBlocker blockSwitch(m_allDay);
    m_allDay->setChecked(m_copies.isAllDay);
    m_when->setAllDay(m_copies.isAllDay);
    m_when->setStart(m_copies.start);
    m_when->setEnd(m_copies.end);
}

// Text fields ---------------------------------------------------------------------------

QString EventDetail::keyOf(Text text)
{
    for (const auto& [key, field] : textKeys) {
        if (field == text)
            return QString::fromUtf16(key);
    }
    return {};
}

QString& EventDetail::copy(Text text)
{
    switch (text) {
    case Text::Title:
        return m_copies.title;
    case Text::Location:
        return m_copies.location;
    case Text::Notes:
        break;
    }
    return m_copies.notes;
}

QString& EventDetail::given(Text text)
{
    switch (text) {
    case Text::Title:
        return m_givenTitle;
    case Text::Location:
        return m_givenLocation;
    case Text::Notes:
        break;
    }
    return m_givenNotes;
}

QString EventDetail::shown(Text text) const
{
    switch (text) {
    case Text::Title:
        return m_title->text();
    case Text::Location:
        return m_location->text();
    case Text::Notes:
        break;
    }
    return m_notes->toPlainText();
}

bool EventDetail::typed(Text text) const
{
    const QString& was = text == Text::Title ? m_givenTitle : text == Text::Location ? m_givenLocation : m_givenNotes;
    return shown(text) != was;
}

std::optional<QString>& EventDetail::sent(Text text)
{
    switch (text) {
    case Text::Title:
        return m_sentTitle;
    case Text::Location:
        return m_sentLocation;
    case Text::Notes:
        break;
    }
    return m_sentNotes;
}

QString EventDetail::valueOf(const CalendarEvent& event, Text text)
{
    switch (text) {
    case Text::Title:
        return EventEdits::baselineTitle(event);
    case Text::Location:
        return event.location.value_or(QString());
    case Text::Notes:
        break;
    }
    return event.editableNotes();
}

QString EventDetail::baseline(Text text) const
{
    return valueOf(m_event, text);
}

void EventDetail::showText(Text text, const QString& value)
{
    switch (text) {
    case Text::Title:
        m_title->setText(value);
        break;
    case Text::Location:
        if (m_location->text() != value) {
            // A long place (a meeting link) shows its beginning, unless the
            // user is in the field.
            const int position = m_location->hasFocus() ? m_location->cursorPosition() : 0;
            m_location->setText(value);
            m_location->setCursorPosition(std::min(position, int(value.size())));
        }
        break;
    case Text::Notes:
        if (m_notes->toPlainText() != value) {
            const QSignalBlocker block(m_notes);
            const int position = m_notes->textCursor().position();
            m_notes->setPlainText(value);
            if (m_notes->hasFocus()) {
                QTextCursor cursor = m_notes->textCursor();
                cursor.setPosition(std::min(position, int(m_notes->toPlainText().size())));
                m_notes->setTextCursor(cursor);
            }
        }
        break;
    }
    // As the field shows it: a field may show a text otherwise than given.
    given(text) = shown(text);
    copy(text) = given(text);
}

void EventDetail::commit(Text text)
{
    if (!m_ready || !canWrite() || !typed(text))
        return;
    const QString typedText = shown(text);
    // Already on its way.
    if (sent(text) == typedText)
        return;
    const QString key = keyOf(text);
    QJsonObject body{{key, typedText}};
    // Notes with a Zoom address, on an event without a meeting link nor a
    // place, put the address into the place too.
    if (text == Text::Notes && !m_event.meetingURL && shown(Text::Location).isEmpty()) {
        if (const auto link = EventEdits::zoomLink(typedText))
            body.insert(u"location"_s, *link);
    }
    sent(text) = typedText;
    // Sent again: said anew should it fail again.
    m_unsaved->hide();
    send(EventEdits::Edit{body, text != Text::Notes}, QJsonObject{{key, given(text)}});
}

void EventDetail::commitTitle()
{
    commit(Text::Title);
}

void EventDetail::commitLocation()
{
    commit(Text::Location);
}

void EventDetail::commitNotes()
{
    commit(Text::Notes);
}

void EventDetail::commitReminder()
{
    if (!m_ready || !canWrite())
        return;
    if (const auto edit = EventEdits::edit(EventEdits::Field::Reminders, m_event, m_copies))
        send(*edit);
}

void EventDetail::send(const EventEdits::Edit& edit, const QJsonObject& base)
{
    if (!m_model)
        return;
    if (edit.important)
        detach(m_model->applyEdit(m_event, edit.body, true, base));
    else
        detach(m_model->sendEdit(m_event, edit.body, false, base));
}

bool EventDetail::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // The window going to the background, or a menu or picker opening,
        // is no leaving of the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == m_title)
                commitTitle();
            else if (watched == m_location)
                commitLocation();
            else if (watched == m_notes)
                commitNotes();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Edits that did not go out ---------------------------------------------------------

QString EventDetail::unsavedText()
{
    return u"変更を Google カレンダーに保存できませんでした。入力した内容は残してあります。"_s;
}

void EventDetail::restoreUnsaved(const QJsonObject& fields, const QJsonObject& bases)
{
    bool any = false;
    for (const auto& [key, text] : textKeys) {
        const QJsonValue value = fields.value(QString::fromUtf16(key));
        if (!value.isString())
            continue;
        const QString now = baseline(text);
        QString shownText = value.toString();
        const QJsonValue base = bases.value(QString::fromUtf16(key));
        if (base.isString()) {
            const auto merged = TextMerge::merge(base.toString(), shownText, now, TextMerge::Conflicts::Mine);
            if (merged == now)
                continue;
            shownText = merged.value_or(shownText);
        }
        // Typed into the field again: it goes out when the field is left.
        const QString was = given(text);
        showText(text, shownText);
        given(text) = was;
        any = true;
    }
    if (any)
        markUnsaved(fields);
}

QString EventDetail::textOf(const CalendarEvent& event, const QString& key)
{
    for (const auto& [name, text] : textKeys) {
        if (key == QString::fromUtf16(name))
            return valueOf(event, text);
    }
    return {};
}

void EventDetail::markUnsaved(const QJsonObject& failed)
{
    // What failed may be sent again; a change of another field still on
    // its way is not sent twice.
    for (const auto& [key, text] : textKeys) {
        if (failed.contains(QString::fromUtf16(key)))
            sent(text).reset();
    }
    m_unsaved->show();
}

bool EventDetail::unsavedShown() const
{
    return !m_unsaved->isHidden();
}

// Time ----------------------------------------------------------------------------------

void EventDetail::setAllDay(bool allDay)
{
    m_copies.isAllDay = allDay;
    m_when->setAllDay(allDay);
    m_reminders->setVisible(EventEdits::offersReminders(m_event, allDay));
    scheduleTime();
}

void EventDetail::scheduleTime()
{
    if (!m_ready || !canWrite())
        return;
    if (m_timeTask)
        m_timeTask->cancel();
    const CancelFlag flag;
    m_timeTask = flag;
    detach(sendTimeLater(flag));
}

void EventDetail::sendTimeNow()
{
    if (!m_timeTask)
        return;
    // The pause ends here: its task sends nothing.
    m_timeTask->cancel();
    m_timeTask.reset();
    if (!m_ready || !canWrite())
        return;
    if (const auto edit = EventEdits::edit(EventEdits::Field::Time, m_event, m_copies))
        send(*edit);
}

QCoro::Task<> EventDetail::sendTimeLater(CancelFlag flag)
{
    const QPointer<EventDetail> self(this);
    const QPointer<CalendarModel> model = m_model;
    if (!model)
        co_return;
    // What to compare and send if the editor goes meanwhile: any later
    // change would have replaced this task.
    CalendarEvent event = m_event;
    EventCopies copies = m_copies;
    // A meeting operation of the event waits for the time to go out (the
    // editor ends the pause first: sendTimeNow()), also when the editor
    // goes meanwhile.
    const CalendarModel::EditScope coming(model, event.id);
    co_await model->clock().sleep(std::chrono::milliseconds(EventEdits::timePauseMs), flag);
    if (flag.isCancelled())
        co_return;
    if (self) {
        event = self->m_event;
        copies = self->m_copies;
        if (self->m_timeTask == flag)
            self->m_timeTask.reset();
    }
    if (!model)
        co_return;
    if (const auto edit = EventEdits::edit(EventEdits::Field::Time, event, copies))
        co_await model->applyEdit(event, edit->body, true);
}

} // namespace tessaly
