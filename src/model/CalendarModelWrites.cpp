// The editor's draft and saving it, the undo body of edits, inline edits and
// deletion.

#include "model/CalendarModel.h"

#include "core/DayFormatter.h"
#include "google/GoogleError.h"
#include "google/RawEvent.h"
#include "meetings/ZoomError.h"
#include "model/TextMerge.h"

#include <QJsonValue>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

QString edited(const QString& title)
{
    return u"「"_s + title + u"」を直しました"_s;
}

QString removed(const QString& title)
{
    return u"「"_s + title + u"」を削除しました"_s;
}

// The event at Google as it was: a patch with this body puts it back.
UndoStep patchBack(const QString& label, const CalendarEvent& event, QJsonObject body, bool notify)
{
    // Not a coroutine: the patch's task holds copies of everything it needs,
    // whatever becomes of this step while the request runs.
    return {label,
            [calendarID = event.calendarID, eventID = event.googleEventID(), body = std::move(body),
             notify](GoogleCalendarAPI api) { return api.patch(calendarID, eventID, body, notify); },
            event.id};
}

// `events` without the event `id`, in their order; whether any was removed.
bool removeEvent(QList<CalendarEvent>& events, const QString& id)
{
    return events.removeIf([&](const CalendarEvent& e) { return e.id == id; }) > 0;
}

} // namespace

// Published fields ----------------------------------------------------------------

void CalendarModel::setDraft(std::optional<EventDraft> draft)
{
    m_draft = std::move(draft);
    Q_EMIT draftChanged();
}

void CalendarModel::editDraft(const EventDraft& draft)
{
    if (!m_draft || m_draft->id != draft.id)
        return;
    m_draft = draft;
    Q_EMIT draftEdited();
}

void CalendarModel::setPendingEdit(std::optional<PendingEdit> edit)
{
    m_pendingEdit = std::move(edit);
    Q_EMIT pendingEditChanged();
    // A meeting operation may wait for the answer.
    wakeEditWaits();
    Q_EMIT writesChanged();
}

void CalendarModel::askEdit(PendingEdit edit)
{
    const auto same = std::find_if(m_editQuestions.begin(), m_editQuestions.end(),
                                   [&](const PendingEdit& e) { return e.id() == edit.id(); });
    if (same == m_editQuestions.end()) {
        // A move of the event asked about is joined by the change: one
        // question, one request for both.
        const auto move = std::find_if(m_questions.cbegin(), m_questions.cend(),
                                       [&](const PendingMove& m) { return m.id() == edit.id(); });
        if (move != m_questions.cend()) {
            const QJsonObject times = GoogleCalendarAPI::moveBody(move->event, move->event.start, move->event.end);
            for (auto field = times.constBegin(); field != times.constEnd(); ++field) {
                if (!edit.body.contains(field.key()))
                    edit.body.insert(field.key(), field.value());
            }
            edit.moveOrigin = move->original;
            edit.event.start = move->event.start;
            edit.event.end = move->event.end;
        }
        m_editQuestions.append(edit);
        // The move's own question goes before the joint one is asked (it
        // stays a change on its way throughout: writesPending()).
        if (edit.moveOrigin)
            dropQuestion(edit.id());
        if (m_editQuestions.size() == 1)
            setPendingEdit(edit);
        return;
    }
    // A further change of the event joins its open question: one answer,
    // one request for all of it. Replaced, the change asked about first
    // would be lost. The text each field showed first is what it goes on
    // from.
    QJsonObject body = same->body;
    for (auto field = edit.body.constBegin(); field != edit.body.constEnd(); ++field) {
        const QJsonValue asked = same->body.value(field.key());
        const QJsonValue given = edit.base.value(field.key());
        if (asked.isString() && given.isString() && field->isString()) {
            // A text typed on top of another version than the one asked
            // about (a detail opened anew shows Google's): both changes.
            body.insert(field.key(), TextMerge::merge(given.toString(), field->toString(), asked.toString(),
                                                      TextMerge::Conflicts::Mine)
                                         .value_or(field->toString()));
        } else {
            body.insert(field.key(), field.value());
        }
    }
    for (auto given = edit.base.constBegin(); given != edit.base.constEnd(); ++given) {
        if (!same->base.contains(given.key()))
            same->base.insert(given.key(), given.value());
    }
    if (body == same->body)
        return;
    const std::optional<DateInterval> moveOrigin = same->moveOrigin;
    same->event = std::move(edit.event);
    if (moveOrigin) {
        // The joined move's new times stay the event's.
        if (const auto times = unansweredMove(same->id()))
            same->event = at(same->event, *times);
    }
    same->body = std::move(body);
    if (same == m_editQuestions.begin())
        setPendingEdit(*same);
}

void CalendarModel::dropEditQuestion(const QString& id)
{
    // Questions about other events stay open.
    if (m_editQuestions.removeIf([&](const PendingEdit& e) { return e.id() == id; }) == 0)
        return;
    setPendingEdit(m_editQuestions.isEmpty() ? std::nullopt : std::optional(m_editQuestions.first()));
}

void CalendarModel::setConfirmDelete(std::optional<CalendarEvent> event)
{
    m_confirmDelete = std::move(event);
    Q_EMIT confirmDeleteChanged();
}

void CalendarModel::setAskNotify(std::optional<PendingMove> move)
{
    m_askNotify = std::move(move);
    Q_EMIT askNotifyChanged();
    // A meeting operation may wait for the answer.
    wakeEditWaits();
    Q_EMIT writesChanged();
}

// Rules ------------------------------------------------------------------------------

bool CalendarModel::hasGuests(const CalendarEvent& event)
{
    return std::any_of(event.attendees.cbegin(), event.attendees.cend(),
                       [](const EventAttendee& a) { return !a.isSelf; });
}

bool CalendarModel::canWrite(const CalendarEvent& event) const
{
    const auto calendar = std::find_if(m_calendars.cbegin(), m_calendars.cend(),
                                       [&](const CalendarInfo& c) { return c.id == event.calendarID; });
    if (calendar == m_calendars.cend() || !calendar->accessRole)
        return false;
    return *calendar->accessRole == u"owner"_s || *calendar->accessRole == u"writer"_s;
}

void CalendarModel::reselect(QString id)
{
    // Only the event still selected is refreshed: the user may have clicked
    // elsewhere while the write and its reload ran.
    if (!m_selected || !m_selected->event() || m_selected->event()->id != id)
        return;
    const auto found = std::find_if(m_weekEvents.cbegin(), m_weekEvents.cend(),
                                    [&](const CalendarEvent& e) { return e.id == id; });
    if (found != m_weekEvents.cend())
        setSelected(Selected(*found));
}

// Creating and saving ------------------------------------------------------------------

void CalendarModel::newEvent(std::optional<QDateTime> start, std::optional<QDateTime> end)
{
    const QList<CalendarInfo> writable = writableCalendars();
    if (writable.isEmpty())
        return;
    QDateTime from;
    if (start) {
        from = *start;
    } else {
        // The next full hour strictly after now: the start of this hour,
        // one hour on (as instants, so a daylight-saving change is no gap).
        const QDateTime now = m_clock.now().toLocalTime();
        const QTime time = now.time();
        const QDateTime hourStart = now.addMSecs(-(qint64(time.minute()) * 60000 + time.second() * 1000 + time.msec()));
        from = hourStart.addSecs(3600);
        if (!from.isValid())
            from = now;
    }
    setSelected(std::nullopt);
    EventDraft draft;
    draft.calendarID = writable.first().id;
    draft.start = from.toUTC();
    draft.end = end ? end->toUTC() : from.addSecs(3600).toUTC();
    setDraft(std::move(draft));
}

QCoro::Task<> CalendarModel::save(EventDraft draft)
{
    if (!m_auth)
        co_return;
    // A meeting that cannot be made is reported before anything is
    // written, not dropped silently.
    if (draft.addZoom && !m_zoom)
        throw ZoomError::notConfigured();
    QPointer<CalendarModel> self(this);
    const GoogleCalendarAPI api = this->api();
    const QUuid pass = draft.id;
    // Only this editing pass closes the editor; a draft opened while the
    // request ran stays open.
    const auto closeEditor = [this, pass] {
        if (m_draft && m_draft->id == pass)
            setDraft(std::nullopt);
    };

    if (!draft.original) {
        if (draft.addZoom) {
            const QPointer<MeetingService> zoom = m_zoom;
            if (!zoom)
                throw ZoomError::notConfigured();
            const ZoomMeeting meeting = co_await zoom->createMeeting(draft.title, draft.start, draft.end);
            if (!self)
                throw Cancelled();
            if (draft.location.isEmpty())
                draft.location = meeting.join_url;
            draft.notes = draft.notes.isEmpty() ? meeting.text() : meeting.text() + u"\n\n"_s + draft.notes;
        }
        std::optional<QString> id;
        {
            const WriteScope write(this);
            id = co_await api.create(draft);
        }
        if (!self)
            throw Cancelled();
        if (id) {
            const QString label = u"「"_s + (draft.title.isEmpty() ? CalendarEvent::untitled : draft.title)
                + u"」を作りました"_s;
            appendUndo({label,
                        [calendarID = draft.calendarID, eventID = *id](GoogleCalendarAPI api) {
                            return api.deleteEvent(calendarID, eventID);
                        },
                        draft.calendarID + u'/' + *id});
            announce(label);
        }
        closeEditor();
        co_await reload(false, true);
        if (self && id)
            Q_EMIT saved(draft.calendarID + u'/' + *id);
        co_return;
    }

    const CalendarEvent original = *draft.original;
    // Nothing goes to an event that is gone; the editor keeps what was typed.
    if (isGone(original.id))
        throw GoogleError::eventGone();
    WriteTurn turn = co_await takeTurn(original.id);
    if (isGone(original.id))
        throw GoogleError::eventGone();
    // What the user changed in the editor, on top of the event as Google
    // has it now; what the user left alone is taken from there.
    const CalendarEvent now = newest(original);
    const EventDraft sent = onTopOf(now, draft);
    const bool notify = hasGuests(now);
    const QJsonObject body = sent.body();
    std::exception_ptr failure;
    QByteArray reply;
    try {
        const WriteScope write(this);
        reply = co_await api.patchReply(now.calendarID, now.googleEventID(), body, notify);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        throw Cancelled();
    if (failure) {
        ++m_failedWrites;
        if (isEventGone(failure))
            forgetGone(original.id);
        std::rethrow_exception(failure);
    }
    noteWritten(original.id);
    const std::optional<CalendarEvent> after = adoptAnswer(now, reply);
    turn.release();
    const QString label = edited(now.title);
    appendUndo(revertStep(label, now, after, body.keys(), notify));
    announce(label);
    closeEditor();
    co_await reload(false, true);
    if (!self)
        throw Cancelled();

    // The meeting goes into the event as saved, while the week still shows it.
    const auto found = std::find_if(m_weekEvents.cbegin(), m_weekEvents.cend(),
                                    [&](const CalendarEvent& e) { return e.id == original.id; });
    if (found == m_weekEvents.cend())
        co_return;
    const CalendarEvent event = *found;
    setSelected(Selected(event));
    Q_EMIT saved(event.id);
    if (draft.addZoom)
        co_await addZoom(event);
}

EventDraft CalendarModel::onTopOf(const CalendarEvent& now, const EventDraft& draft)
{
    EventDraft sent = draft;
    const EventDraft was(*draft.original);
    const EventDraft there(now);
    sent.original = now;
    const auto text = [](const QString& base, const QString& mine, const QString& theirs) {
        return TextMerge::merge(base, mine, theirs, TextMerge::Conflicts::Mine).value_or(mine);
    };
    sent.title = text(was.title, draft.title, there.title);
    sent.location = text(was.location, draft.location, there.location);
    sent.notes = text(was.notes, draft.notes, there.notes);
    if (draft.isAllDay == was.isAllDay && draft.start == was.start && draft.end == was.end) {
        sent.isAllDay = there.isAllDay;
        sent.start = there.start;
        sent.end = there.end;
    }
    if (draft.reminderMinutes == was.reminderMinutes)
        sent.reminderMinutes = there.reminderMinutes;
    return sent;
}

QJsonObject CalendarModel::snapshot(const CalendarEvent& event, const QStringList& keys)
{
    const auto time = [&](const QDateTime& at) {
        if (event.isAllDay)
            return QJsonObject{{u"date"_s, DayFormatter::local().format(at)},
                               {u"dateTime"_s, QJsonValue(QJsonValue::Null)}};
        return QJsonObject{{u"dateTime"_s, RawEvent::iso(at)},
                           {u"timeZone"_s, RawEvent::timeZoneName()},
                           {u"date"_s, QJsonValue(QJsonValue::Null)}};
    };
    QJsonObject body;
    for (const QString& key : keys) {
        if (key == u"summary"_s)
            body.insert(key, event.title == CalendarEvent::untitled ? QString() : event.title);
        else if (key == u"location"_s)
            body.insert(key, event.location.value_or(QString()));
        else if (key == u"description"_s)
            body.insert(key, event.rawNotes.value_or(QString()));
        else if (key == u"start"_s)
            body.insert(key, time(event.start));
        else if (key == u"end"_s)
            body.insert(key, time(event.end));
        else if (key == u"reminders"_s)
            body.insert(key, event.reminders.body());
    }
    return body;
}

// Inline edits --------------------------------------------------------------------------

QCoro::Task<> CalendarModel::applyEdit(CalendarEvent event, QJsonObject body, bool important, QJsonObject base)
{
    if (body.isEmpty())
        co_return;
    // No question about the guests of an event that is gone: sendEdit() refuses it.
    if (important && hasGuests(event) && !isGone(event.id)) {
        askEdit(PendingEdit{std::move(event), std::move(body), std::move(base)});
        co_return;
    }
    co_await sendEdit(std::move(event), std::move(body), false, std::move(base));
}

void CalendarModel::cancelEdit(PendingEdit edit)
{
    // A move that joined the question goes back where it stood.
    const auto asked = std::find_if(m_editQuestions.cbegin(), m_editQuestions.cend(),
                                    [&](const PendingEdit& e) { return e.id() == edit.id(); });
    const std::optional<DateInterval> origin = asked != m_editQuestions.cend() ? asked->moveOrigin : std::nullopt;
    dropEditQuestion(edit.id());
    if (origin)
        moveBack(edit.event, *origin);
    Q_EMIT editCancelled(edit.event, edit.body);
}

QCoro::Task<> CalendarModel::sendEdit(CalendarEvent event, QJsonObject body, bool notify, QJsonObject base)
{
    if (!m_auth)
        co_return;
    QPointer<CalendarModel> self(this);
    const GoogleCalendarAPI api = this->api();
    // A meeting operation of the event waits for this edit and goes on from it.
    const EditScope editing(this, event.id);
    // The answer to the question about this edit: the next one is asked.
    // A question about another change (a notes edit goes out meanwhile
    // without asking) stays open. The question holds what joined it: the
    // texts the fields went on from, a move.
    std::optional<DateInterval> moveOrigin;
    const auto asked = std::find_if(m_editQuestions.cbegin(), m_editQuestions.cend(),
                                    [&](const PendingEdit& e) { return e.id() == event.id && e.body == body; });
    if (asked != m_editQuestions.cend()) {
        for (auto given = asked->base.constBegin(); given != asked->base.constEnd(); ++given) {
            if (!base.contains(given.key()))
                base.insert(given.key(), given.value());
        }
        moveOrigin = asked->moveOrigin;
    }
    // A move that joined is laid over the loads until Google has it.
    const PendingMove joinedMove{current(event), moveOrigin.value_or(DateInterval{})};
    if (moveOrigin)
        m_movesSent.append(joinedMove);
    if (asked != m_editQuestions.cend())
        dropEditQuestion(event.id);
    const auto leaveMoves = [&] {
        if (moveOrigin)
            m_movesSent.removeOne(joinedMove);
    };
    // A failure: the move that joined goes back, and the change is handed
    // back to whoever holds what was typed.
    const auto failed = [&](const std::exception_ptr& failure) {
        if (moveOrigin)
            moveBack(event, *moveOrigin);
        ++m_failedWrites;
        noteEditFailed(event.id, failure);
        Q_EMIT editFailed(event, body);
    };
    if (isGone(event.id)) {
        leaveMoves();
        refuseGone();
        failed(std::make_exception_ptr(GoogleError::eventGone()));
        co_return;
    }
    WriteTurn turn;
    try {
        turn = co_await takeTurn(event.id);
    } catch (const Cancelled&) {
        co_return;
    }
    if (isGone(event.id)) {
        leaveMoves();
        refuseGone();
        failed(std::make_exception_ptr(GoogleError::eventGone()));
        co_return;
    }
    // The change on top of the event as Google has it now.
    const CalendarEvent before = newest(event);
    const QJsonObject change = onTopOf(before, body, base);
    if (change.isEmpty()) {
        // What was wanted is there already: the editor of the event is
        // shown that version again, which holds it.
        leaveMoves();
        if (m_selected && m_selected->event() && m_selected->event()->id == event.id)
            setSelected(Selected(current(event)));
        co_return;
    }
    std::exception_ptr failure;
    QByteArray reply;
    try {
        const WriteScope write(this);
        reply = co_await api.patchReply(before.calendarID, before.googleEventID(), change, notify);
    } catch (const Cancelled&) {
        if (self)
            leaveMoves();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    leaveMoves();
    if (failure) {
        setProblem(problemFrom(failure));
        failed(failure);
        if (isEventGone(failure))
            forgetGone(event.id);
        co_return;
    }
    noteWritten(event.id);
    // Put back, the joined move returns to where it stood.
    const CalendarEvent undone = moveOrigin ? at(before, *moveOrigin) : before;
    if (moveOrigin)
        clearMoveOrigin(event.id);
    const std::optional<CalendarEvent> after = adoptAnswer(before, reply);
    turn.release();
    const QString label = edited(before.title);
    appendUndo(revertStep(label, undone, after, change.keys(), notify));
    announce(label);
    co_await reload(false, true);
    if (self)
        reselect(event.id);
}

// Deletion -------------------------------------------------------------------------------

QCoro::Task<> CalendarModel::deleteEvent(CalendarEvent event, bool notify)
{
    if (!m_auth)
        co_return;
    QPointer<CalendarModel> self(this);
    const GoogleCalendarAPI api = this->api();
    setConfirmDelete(std::nullopt);
    // An event that Google's answers already showed deleted elsewhere is
    // deleted as asked: nothing to send, nothing to undo; it only leaves.
    WriteTurn turn;
    if (!isGone(event.id)) {
        // After the writes of the event before it.
        try {
            turn = co_await takeTurn(event.id);
        } catch (const Cancelled&) {
            co_return;
        }
    }
    if (!isGone(event.id)) {
        std::exception_ptr failure;
        try {
            const WriteScope write(this);
            co_await api.deleteEvent(event, notify);
        } catch (const Cancelled&) {
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            // The event stays: the failure says nothing of whether Google has it.
            ++m_failedWrites;
            setProblem(problemFrom(failure));
            co_return;
        }
        const QString label = removed(event.title);
        appendUndo(patchBack(label, event, QJsonObject{{u"status"_s, u"confirmed"_s}}, notify));
        announce(label);
    }
    m_answers.remove(event.id);

    // No reload: the lists are corrected here, and every cached week goes so
    // that the next load asks Google.
    QList<CalendarEvent> week = m_weekEvents;
    if (removeEvent(week, event.id))
        setWeekEvents(std::move(week));
    QList<CalendarEvent> today = m_todayEvents;
    if (removeEvent(today, event.id))
        setTodayEvents(std::move(today));
    QList<CalendarEvent> upcoming = m_upcomingEvents;
    if (removeEvent(upcoming, event.id))
        setUpcomingEvents(std::move(upcoming));
    m_weekCache.clear();
    if (m_selected) {
        const CalendarEvent* shown = m_selected->event();
        const Deadline* due = m_selected->deadline();
        if ((shown && shown->id == event.id) || (due && due->id() == event.id))
            setSelected(std::nullopt);
    }
}

} // namespace tessaly
