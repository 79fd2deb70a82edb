// The line of writes of each event: one write at a time, each built from
// the newest version of the event (Google's answer to the one before it,
// or the last load), each answer shown at once; and what undoing a change
// sends on top of that version. Also what quitting asks of the model.

#include "model/CalendarModel.h"

#include "core/Json.h"
#include "core/SleepWaiter.h"
#include "google/RawEvent.h"
#include "model/TextMerge.h"
#include "model/WriteRefused.h"

#include <QCoro/QCoroSignal>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <array>
#include <memory>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// The three text fields, named as in the JSON bodies. Only these are merged word for text; all
// other values are compared or sent whole.
const QString summaryKey = u"summary"_s;
const QString locationKey = u"location"_s;
const QString descriptionKey = u"description"_s;

bool isTextKey(const QString& key)
{
    return key == summaryKey || key == locationKey || key == descriptionKey;
}

// The name of a field in a sentence: "説明", "日時"…
QString fieldName(const QString& key)
{
    if (key == summaryKey)
        return u"題名"_s;
    if (key == locationKey)
        return u"場所"_s;
    if (key == descriptionKey)
        return u"説明"_s;
    if (key == u"reminders"_s)
        return u"通知"_s;
    // Each key not named above ends here, so different keys can share this word. revertBody
    // therefore checks for a word before adding it to its list.
    return u"日時"_s;
}

} // namespace

// Turns ----------------------------------------------------------------------------------

CalendarModel::WriteTurn::WriteTurn(CalendarModel* model, QString id, CancelFlag session)
    : m_state(std::make_shared<State>())
{
    // Filled in place: a State that goes passes the turn on.
    m_state->id = std::move(id);
    m_state->session = std::move(session);
    m_state->model = model;
}

// Runs when the last holder of the turn lets go, also when a write ends by an exception, so the
// line moves on without an explicit call. With the model gone there is no line left to pass.
CalendarModel::WriteTurn::State::~State()
{
    if (model)
        model->passTurn(id, session);
}

// An entry in m_lines means that a write of this event holds the turn, even if its list is empty;
// the list holds only those who wait. With writes A, B and C, A inserts the empty list and goes
// ahead, B and C wait as [B, C]. When A's turn ends, B is granted and [C] remains. Throws
// Cancelled if the session ends first.
QCoro::Task<CalendarModel::WriteTurn> CalendarModel::takeTurn(QString id)
{
    QPointer<CalendarModel> self(this);
    const CancelFlag session = m_session;
    session.check();
    const auto line = m_lines.find(id);
    if (line == m_lines.end()) {
        m_lines.insert(id, {});
        Q_EMIT writesChanged();
        co_return WriteTurn(this, id, session);
    }
    // Deleted through the event loop: this coroutine can resume from inside the waiter's own
    // signal, where deleting it directly would destroy the sender.
    const std::unique_ptr<SleepWaiter, void (*)(SleepWaiter*)> waiter(new SleepWaiter,
                                                                     [](SleepWaiter* w) { w->deleteLater(); });
    const auto wait = std::make_shared<LineWait>();
    wait->waiter = waiter.get();
    line->append(wait);
    const QPointer<SleepWaiter> guarded(waiter.get());
    // A cancel only wakes the waiter and leaves granted false, which is how the code below tells
    // it from a turn passed on. The guard covers a waiter that goes before the queued call runs.
    const int onCancel = session.onCancel([guarded] {
        if (guarded)
            QMetaObject::invokeMethod(
                guarded, [guarded] { guarded->finish(); }, Qt::QueuedConnection);
    });
    co_await qCoro(waiter.get(), &SleepWaiter::finished);
    session.forget(onCancel);
    // The model may have gone during the wait, so self is tested before any member is used.
    if (!self || !wait->granted)
        throw Cancelled();
    // Granted: the turn is passed on again should the session have ended meanwhile.
    WriteTurn turn(this, id, session);
    session.check();
    co_return turn;
}

// Hands the turn to the first waiter still there, in order of arrival, and removes the line when
// nobody waits.
void CalendarModel::passTurn(const QString& id, const CancelFlag& session)
{
    // The lines of an ended session went with it.
    if (!(session == m_session))
        return;
    const auto line = m_lines.find(id);
    if (line == m_lines.end())
        return;
    while (!line->isEmpty()) {
        const std::shared_ptr<LineWait> next = line->takeFirst();
        // The write that waited here has gone; granting it the turn would stall the line for good.
        if (!next->waiter)
            continue;
        next->granted = true;
        // Queued: the write that ends here must not run the next one inside it.
        QMetaObject::invokeMethod(
            next->waiter,
            [waiter = next->waiter] {
                if (waiter)
                    static_cast<SleepWaiter*>(waiter.data())->finish();
            },
            Qt::QueuedConnection);
        // The entry stays, even if its list is now empty: it marks the turn as taken, so a write
        // that comes next queues behind the one just granted.
        return;
    }
    m_lines.erase(line);
    Q_EMIT writesChanged();
}

// Versions ---------------------------------------------------------------------------------

CalendarEvent CalendarModel::current(const CalendarEvent& event) const
{
    // The lists come first because they already show the event where the user moved it. Google's
    // last answer is next, then the selected event, and the caller's own copy if nothing newer is
    // found.
    for (const QList<CalendarEvent>* list : std::array{&m_weekEvents, &m_todayEvents, &m_upcomingEvents}) {
        const auto found = std::find_if(list->cbegin(), list->cend(),
                                        [&](const CalendarEvent& e) { return e.id == event.id; });
        if (found != list->cend())
            return *found;
    }
    if (const auto answered = m_answers.constFind(event.id); answered != m_answers.cend()) {
        // An answer carries Google's time. If it says 10:00 and the user has since dragged the
        // event to 14:00, the event is returned at 14:00.
        const std::optional<DateInterval> moved = unansweredMove(event.id);
        return moved ? at(*answered, *moved) : *answered;
    }
    if (m_selected) {
        if (const CalendarEvent* selected = m_selected->event(); selected && selected->id == event.id)
            return *selected;
    }
    return event;
}

// Looks up by id alone. If nothing is found, newest returns the probe itself, recognised by its
// empty calendarID.
std::optional<CalendarEvent> CalendarModel::known(const QString& id) const
{
    CalendarEvent probe;
    probe.id = id;
    const CalendarEvent found = newest(probe);
    if (found.calendarID.isEmpty())
        return std::nullopt;
    return found;
}

// The version to build a write on: like current, but with an unsent move taken back. For an event
// dragged from 10:00 to 14:00 and still waiting, current gives 14:00 and this gives 10:00.
CalendarEvent CalendarModel::newest(const CalendarEvent& event) const
{
    const CalendarEvent found = current(event);
    const std::optional<DateInterval> origin = unsentMoveOrigin(event.id);
    return origin ? at(found, *origin) : found;
}

// The time before a move that is still waiting or held by a question. Moves in m_movesSent don't
// count here, unlike in unansweredMove.
std::optional<DateInterval> CalendarModel::unsentMoveOrigin(const QString& id) const
{
    if (m_waitingMove && m_waitingMove->id() == id)
        return m_waitingMove->original;
    for (const PendingMove& move : m_questions) {
        if (move.id() == id)
            return move.original;
    }
    for (const PendingEdit& edit : m_editQuestions) {
        if (edit.id() == id && edit.moveOrigin)
            return edit.moveOrigin;
    }
    return std::nullopt;
}

std::optional<DateInterval> CalendarModel::unansweredMove(const QString& id) const
{
    // The newest first: it is where the user put the event last.
    if (m_waitingMove && m_waitingMove->id() == id)
        return DateInterval{m_waitingMove->event.start, m_waitingMove->event.end};
    for (const PendingEdit& edit : m_editQuestions) {
        if (edit.id() == id && edit.moveOrigin)
            return DateInterval{edit.event.start, edit.event.end};
    }
    for (const PendingMove& move : m_questions) {
        if (move.id() == id)
            return DateInterval{move.event.start, move.event.end};
    }
    // Read from the back, so that the last of several sent moves of the same event wins.
    for (auto it = m_movesSent.crbegin(); it != m_movesSent.crend(); ++it) {
        if (it->id() == id)
            return DateInterval{it->event.start, it->event.end};
    }
    return std::nullopt;
}

// Takes Google's reply to a write as the event's new version. A reply that can't be read, or is
// for another id, gives nullopt and changes nothing.
std::optional<CalendarEvent> CalendarModel::adoptAnswer(const CalendarEvent& written, const QByteArray& reply)
{
    std::optional<CalendarEvent> answered;
    try {
        const QJsonDocument document = json::document(reply);
        if (!document.isObject())
            return std::nullopt;
        // Used with its id alone if the calendar is not in the list.
        CalendarInfo calendar;
        calendar.id = written.calendarID;
        const auto listed = std::find_if(m_calendars.cbegin(), m_calendars.cend(),
                                         [&](const CalendarInfo& c) { return c.id == written.calendarID; });
        if (listed != m_calendars.cend())
            calendar = *listed;
        answered = RawEvent::fromJson(JsonObject(document.object())).event(calendar);
    } catch (...) {
        return std::nullopt;
    }
    if (!answered || answered->id != written.id)
        return std::nullopt;
    // Kept with Google's own time; current lays an unanswered move over it when reading.
    m_answers.insert(written.id, *answered);
    // Shown at once; a move the user made meanwhile keeps its place until
    // it reaches Google.
    const std::optional<DateInterval> moved = unansweredMove(written.id);
    replace(moved ? at(*answered, *moved) : *answered);
    // Weeks kept from before it would show the event without it.
    m_weekCache.clear();
    return answered;
}

// Bodies ------------------------------------------------------------------------------------

QString CalendarModel::textOf(const CalendarEvent& event, const QString& key)
{
    // The placeholder title counts as empty, so it is never merged as if it were text of the
    // event.
    if (key == summaryKey)
        return event.title == CalendarEvent::untitled ? QString() : event.title;
    if (key == locationKey)
        return event.location.value_or(QString());
    // Any other key reads the notes, so the key must be checked with isTextKey first.
    return event.editableNotes();
}

// Fits an edit to the event as it is now. base holds the values the edit started from, body the
// user's, and now what is there. Keys missing from base, and values that aren't text, go out as
// given.
QJsonObject CalendarModel::onTopOf(const CalendarEvent& now, QJsonObject body, const QJsonObject& base)
{
    // A place taken from the notes goes only where there is none yet.
    if (body.contains(locationKey) && !base.contains(locationKey) && base.contains(descriptionKey)
        && (now.meetingURL || !now.location.value_or(QString()).isEmpty()))
        body.remove(locationKey);
    for (auto given = base.constBegin(); given != base.constEnd(); ++given) {
        const QString key = given.key();
        if (!isTextKey(key) || !body.value(key).isString() || !given->isString())
            continue;
        const QString theirs = textOf(now, key);
        const std::optional<QString> merged
            = TextMerge::merge(given->toString(), body.value(key).toString(), theirs, TextMerge::Conflicts::Mine);
        // A text that would change nothing is left out, so the write doesn't touch that field.
        if (!merged || *merged == theirs)
            body.remove(key);
        else
            body.insert(key, *merged);
    }
    return body;
}

// Records the fields before and after the change, so that revertBody can tell this change from a
// later one. Without after, that comparison is skipped.
UndoStep CalendarModel::revertStep(const QString& label, const CalendarEvent& before,
                                   const std::optional<CalendarEvent>& after, const QStringList& keys, bool notify)
{
    UndoStep::Revert revert;
    revert.calendarID = before.calendarID;
    revert.googleEventID = before.googleEventID();
    revert.before = snapshot(before, keys);
    if (after)
        revert.after = snapshot(*after, keys);
    revert.notify = notify;
    return UndoStep(label, std::move(revert), before.id);
}

// Decides field by field. For a title changed from A to B: if B is still there, A is sent; if A is
// back already, nothing is; if it is now C, a merge is tried. One field that can't be put back
// refuses the whole undo. The body may be empty.
QJsonObject CalendarModel::revertBody(const UndoStep::Revert& revert, const CalendarEvent& now)
{
    QJsonObject body;
    QStringList changed;
    for (auto it = revert.before.constBegin(); it != revert.before.constEnd(); ++it) {
        const QString key = it.key();
        const QJsonValue before = *it;
        if (!revert.after.contains(key)) {
            body.insert(key, before);
            continue;
        }
        const QJsonValue after = revert.after.value(key);
        const QJsonValue there = snapshot(now, {key}).value(key);
        if (there == after) {
            body.insert(key, before);
            continue;
        }
        if (there == before)
            continue;
        // Changed again since: the text is put back around that change.
        if (isTextKey(key) && before.isString() && after.isString() && there.isString()) {
            // Unlike onTopOf, this doesn't ask for conflicts to be settled in favour of one side:
            // without a merged text the field counts as changed.
            const auto merged = TextMerge::merge(after.toString(), before.toString(), there.toString());
            if (merged) {
                if (*merged != there.toString())
                    body.insert(key, *merged);
                continue;
            }
        }
        if (!changed.contains(fieldName(key)))
            changed.append(fieldName(key));
    }
    // Thrown only after the loop, so the message names every field concerned.
    if (!changed.isEmpty())
        throw WriteRefused(u"元に戻せませんでした。「"_s + now.title + u"」の"_s + changed.join(u'・')
                           + u"は、この変更のあとでも変わっています。何も送っていません。"_s);
    return body;
}

// Quitting ---------------------------------------------------------------------------------

bool CalendarModel::writesPending() const
{
    // A line counts even when nobody waits in it, since its entry stands for a running write.
    return !m_lines.isEmpty() || m_waitingMove || !m_questions.isEmpty() || !m_editQuestions.isEmpty()
        || !m_movesSent.isEmpty() || !m_meetingsOnTheWay.isEmpty();
}

void CalendarModel::sendEverythingNow()
{
    // Asked for first, so that a move left waiting by a directly connected receiver is still
    // caught by the flush.
    Q_EMIT commitsRequested();
    flushWaitingMove();
}

} // namespace tessaly
