/*
 * Keeps the state the calendar views show, signals its changes and decides when the shown week is
 * loaded again. The constructor reads the settings and the sign-in state, then queues the first
 * reload; later ones start here from a new first weekday, an activation after a pause and a change
 * of day. Setters store before they signal, so a listener reading the getter sees the new value,
 * and the event list setters then bring the selection up to date. Background coroutines stop
 * through cancel flags, which the destructor fires.
 */
#include "model/CalendarModel.h"

#include "core/Detach.h"
#include "google/GoogleAuth.h"
#include "google/GoogleClientConfig.h"
#include "core/Perf.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"

#include <QGuiApplication>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// A valid date far back, so that the first age check finds the last load long past. With an
// invalid QDateTime, msecsTo() would give 0 and the data would look fresh.
QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

// Takes 64 bits so that a stored number is checked before it is narrowed: 4294967298 would
// otherwise become 2 and pass.
bool isWeekday(qint64 value)
{
    return value >= 1 && value <= 7;
}

} // namespace

CalendarModel::CalendarModel(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_lastLoaded(distantPast())
{
    // The fields are set directly: setWeekStart() would write the setting back and start a reload
    // before the phase is known.
    m_anchor = startOfToday();
    m_weekStart = readWeekStart();
    m_visibility = readVisibility();

    if (const auto config = GoogleClientConfig::load()) {
        m_auth = new GoogleAuth(*config, m_clock, this);
        // Ready means only that a refresh token is stored; whether Google still accepts it is not
        // asked here.
        m_phase = Keychain::read(QString::fromLatin1(GoogleAuth::RefreshTokenKey)) ? Phase::Ready : Phase::SignedOut;
    } else {
        m_phase = Phase::NotConfigured;
    }

    // Without a GUI application the cast gives null, and activations are simply not followed.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                applicationBecameActive();
        });
    }
    detach(watchDay(m_alive));

    if (m_phase == Phase::Ready) {
        // Started on the next turn of the event loop, so whoever made the
        // model can connect to its signals first.
        const bool bench = Perf::bench();
        QTimer::singleShot(0, this, [this, bench] {
            detach(reload(true, false));
            if (bench)
                detach(runBench());
        });
    }
}

CalendarModel::~CalendarModel()
{
    // Work still running holds only a guarded pointer to the model; this
    // makes it stop at its next step (and aborts its requests).
    m_alive.cancel();
    m_session.cancel();
    if (m_upcomingTask)
        m_upcomingTask->cancel();
    if (m_searchTask)
        m_searchTask->cancel();
    if (m_noticeTask)
        m_noticeTask->cancel();
    // A move still in its pause is not sent by a model that is gone.
    if (m_sending)
        m_sending->cancel();
}

int CalendarModel::readWeekStart()
{
    // Anything but a weekday number would break the week arithmetic.
    const auto stored = UserDefaults::standard().integer(QString::fromLatin1(WeekStartKey));
    return stored && isWeekday(*stored) ? static_cast<int>(*stored) : 1;
}

// A stored {"a": true, "b": 1} gives an empty map, not one with "a" alone; isVisible() then falls
// back to Google's own marks for both calendars.
QMap<QString, bool> CalendarModel::readVisibility()
{
    QMap<QString, bool> map;
    const auto stored = UserDefaults::standard().object(QString::fromLatin1(VisibilityKey));
    if (!stored)
        return map;
    for (auto it = stored->constBegin(); it != stored->constEnd(); ++it) {
        // One value of another type makes the whole map unusable.
        if (!it->isBool())
            return {};
        map.insert(it.key(), it->toBool());
    }
    return map;
}

// Published fields ----------------------------------------------------------

void CalendarModel::setPhase(Phase phase)
{
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void CalendarModel::setAnchor(const QDateTime& anchor)
{
    m_anchor = anchor;
    Q_EMIT anchorChanged();
}

void CalendarModel::setWeekEvents(QList<CalendarEvent> events)
{
    m_weekEvents = std::move(events);
    Q_EMIT weekEventsChanged();
    followSelection(m_weekEvents);
}

void CalendarModel::setTodayEvents(QList<CalendarEvent> events)
{
    m_todayEvents = std::move(events);
    Q_EMIT todayEventsChanged();
    followSelection(m_todayEvents);
}

void CalendarModel::setUpcomingEvents(QList<CalendarEvent> events)
{
    m_upcomingEvents = std::move(events);
    Q_EMIT upcomingEventsChanged();
    followSelection(m_upcomingEvents);
}

void CalendarModel::followSelection(QList<CalendarEvent> events)
{
    // The selected event as the list just published has it: a reload or a
    // change made elsewhere reaches the views that show the selection.
    if (!m_selected || !m_selected->event())
        return;
    const QString id = m_selected->event()->id;
    // The lists cover different spans, so an event missing from one leaves the selection as it is.
    // The comparison matters because setSelected() signals on equal values too, and each load
    // would redraw the selection's views.
    const auto found
        = std::find_if(events.cbegin(), events.cend(), [&](const CalendarEvent& e) { return e.id == id; });
    if (found != events.cend() && !(*found == *m_selected->event()))
        setSelected(Selected(*found));
}

void CalendarModel::setCalendars(QList<CalendarInfo> calendars)
{
    m_calendars = std::move(calendars);
    // Dropped before the signal, so that a listener calling shownCalendars() does not get indexes
    // into the old list.
    m_shownCalendars.reset();
    Q_EMIT calendarsChanged();
}

void CalendarModel::setLoading(bool loading)
{
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void CalendarModel::setAccount(std::optional<QString> account)
{
    m_account = std::move(account);
    Q_EMIT accountChanged();
}

void CalendarModel::setProblem(std::optional<Problem> problem)
{
    m_problem = std::move(problem);
    Q_EMIT problemChanged();
}

void CalendarModel::setSelected(std::optional<Selected> selected)
{
    m_selected = std::move(selected);
    Q_EMIT selectedChanged();
}

void CalendarModel::setUndoStack(QList<UndoStep> steps)
{
    m_undoStack = std::move(steps);
    Q_EMIT undoStackChanged();
}

void CalendarModel::setChangeNotice(std::optional<QString> notice)
{
    m_changeNotice = std::move(notice);
    Q_EMIT changeNoticeChanged();
}

void CalendarModel::setShowSidebar(bool show)
{
    m_showSidebar = show;
    Q_EMIT showSidebarChanged();
}

void CalendarModel::setMini(bool mini)
{
    m_mini = mini;
    Q_EMIT miniChanged();
}

void CalendarModel::setVisibility(QMap<QString, bool> visibility)
{
    m_visibility = std::move(visibility);
    m_shownCalendars.reset();
    Q_EMIT visibilityChanged();
}

void CalendarModel::setSearchResults(std::optional<QList<CalendarEvent>> results)
{
    m_searchResults = std::move(results);
    Q_EMIT searchResultsChanged();
}

void CalendarModel::setSearching(bool searching)
{
    m_searching = searching;
    Q_EMIT searchingChanged();
}

void CalendarModel::setWeekStart(int weekStart)
{
    // The corrected value is the one signalled and stored: 9 becomes 1.
    m_weekStart = isWeekday(weekStart) ? weekStart : 1;
    Q_EMIT weekStartChanged();
    UserDefaults::standard().setValue(QString::fromLatin1(WeekStartKey), m_weekStart);
    // The cache stays: its entries are keyed by week start instants, which
    // differ with the first weekday.
    detach(reload(false, false));
}

// State operations ------------------------------------------------------------

bool CalendarModel::isVisible(const CalendarInfo& calendar) const
{
    // A stored choice wins even when it is false: a calendar Google marks selected stays hidden
    // once the user hid it.
    const auto choice = m_visibility.constFind(calendar.id);
    if (choice != m_visibility.constEnd())
        return *choice;
    return calendar.selected.value_or(false) || calendar.primary.value_or(false);
}

CalendarModel::ShownCalendars CalendarModel::shownCalendars() const
{
    if (!m_shownCalendars) {
        // The indexes travel with the list they point into, so a load holding this copy stays
        // consistent when m_calendars is replaced meanwhile. With A, B, C and B hidden, `shown` is
        // 0, 2.
        ShownCalendars made{m_calendars, {}};
        made.shown.reserve(m_calendars.size());
        for (qsizetype i = 0; i < m_calendars.size(); ++i) {
            if (isVisible(m_calendars.at(i)))
                made.shown.append(i);
        }
        m_shownCalendars = std::move(made);
    }
    return *m_shownCalendars;
}

void CalendarModel::appendUndo(UndoStep step)
{
    // Trimmed in a copy, so that listeners get one signal and never see a stack over the limit: a
    // 31st step pushes out the first.
    QList<UndoStep> steps = m_undoStack;
    steps.append(std::move(step));
    while (steps.size() > MaxUndoSteps)
        steps.removeFirst();
    setUndoStack(std::move(steps));
}

void CalendarModel::announce(const QString& text)
{
    setChangeNotice(text);
    if (m_noticeTask)
        m_noticeTask->cancel();
    // Each notice gets a flag of its own. With notices at 0 s and 5 s, the first clearer is
    // cancelled and the second clears at 13 s.
    const CancelFlag task;
    m_noticeTask = task;
    detach(clearNoticeLater(task));
}

QCoro::Task<> CalendarModel::clearNoticeLater(CancelFlag task)
{
    // The model may be deleted during the sleep, so no member is touched after it until this
    // pointer is checked.
    QPointer<CalendarModel> self(this);
    try {
        co_await m_clock.sleep(NoticeDuration, task);
    } catch (const Cancelled&) {
    }
    // A newer notice cancelled this task: it keeps its own full time.
    if (!self || task.isCancelled())
        co_return;
    setChangeNotice(std::nullopt);
}

// Activation and the day -------------------------------------------------------

void CalendarModel::applicationBecameActive()
{
    if (m_phase != Phase::Ready)
        return;
    // Counts in milliseconds: at exactly 60000 the week still passes as fresh, at 60001 it is
    // reloaded.
    if (m_lastLoaded.msecsTo(m_clock.now()) > std::chrono::milliseconds(WeekFreshness).count())
        detach(reload(false, false));
}

void CalendarModel::dayChanged()
{
    // Moves the view to today even when another week was shown. It comes first because the reload
    // below loads the week the anchor lies in.
    setAnchor(startOfToday());
    Q_EMIT todayChanged();
    detach(reload(false, false));
}

QCoro::Task<> CalendarModel::watchDay(CancelFlag alive)
{
    // Wakes at the next local midnight, and at least once a minute so that a
    // changed clock or time zone is noticed too.
    QPointer<CalendarModel> self(this);
    // Taken as a reference of its own because the loop reads the clock after a sleep, when the
    // model may be gone; the clock outlives it.
    Clock& clock = m_clock;
    QDate day = clock.now().date();
    for (;;) {
        const QDateTime now = clock.now();
        // At 23:59:30 this gives 30 s, at noon the cap of 60 s. The lower bound of 1 ms keeps the
        // loop from spinning without a pause.
        const qint64 untilMidnight = now.msecsTo(now.date().addDays(1).startOfDay());
        co_await clock.sleep(std::chrono::milliseconds(std::clamp<qint64>(untilMidnight, 1, 60 * 1000)), alive);
        if (!self)
            co_return;
        const QDate today = clock.now().date();
        if (today != day) {
            day = today;
            dayChanged();
        }
    }
}

QDateTime CalendarModel::startOfToday() const
{
    // Converted to local time before the date is taken, since the same instant can fall on another
    // day in UTC. startOfDay() also copes with days whose midnight is skipped by a clock change.
    return m_clock.now().toLocalTime().date().startOfDay();
}

// Sessions ----------------------------------------------------------------------

GoogleCalendarAPI CalendarModel::api() const
{
    // Made anew at each call to carry the present session's flag; a client kept over a disconnect
    // would still hold the cancelled one.
    return GoogleCalendarAPI(m_auth, {.cancel = m_session, .timeout = std::chrono::seconds(60)});
}

bool CalendarModel::isCurrent(const CancelFlag& session) const
{
    // The comparison turns away work of a replaced session; the second test covers a session
    // cancelled but not replaced, as in the destructor.
    return session == m_session && !session.isCancelled();
}

} // namespace tessaly
