#include "notify/Notifier.h"

#include "core/Detach.h"
#include "github/GitHubModel.h"
#include "model/CalendarModel.h"
#include "notify/DigestStage.h"
#include "notify/NotificationCenter.h"
#include "notify/NotifySettings.h"
#include "notify/PendingSet.h"
#include "notify/ReminderResponse.h"
#include "notify/ReminderStage.h"
#include "platform/AppActivation.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly {

Notifier::Notifier(NotificationCenter& center, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_center(center)
    , m_clock(clock)
    , m_pendingPath(PendingSet::path())
{
    connect(&m_center, &NotificationCenter::responded, this, &Notifier::respond);
    // The agent started anew, or holds another set: it is written again.
    connect(&m_center, &NotificationCenter::setWanted, this, &Notifier::schedule);
    // What a write cut short by a kill left beside the set.
    if (!m_pendingPath.isEmpty())
        AppPaths::removeLeftovers(m_pendingPath);
}

Notifier::~Notifier()
{
    m_pending.cancel();
    m_refill.cancel();
}

Notifier& Notifier::shared()
{
    static auto* notifier = new Notifier(NotificationCenter::shared(), Clock::system(), qApp);
    return *notifier;
}

void Notifier::start(CalendarModel& model, GitHubModel& github)
{
    if (m_model)
        return;
    for (const QMetaObject::Connection& observer : std::as_const(m_observers))
        disconnect(observer);
    m_observers.clear();
    m_model = &model;
    m_github = &github;
    for (auto signal : {&CalendarModel::weekEventsChanged, &CalendarModel::todayEventsChanged,
                        &CalendarModel::upcomingEventsChanged})
        m_observers << connect(&model, signal, this, &Notifier::schedule);
    // Whether the calendar has been loaded when a rebuild runs: it has
    // published its lists since, or had them already.
    m_listsSeen = model.phase() == CalendarModel::Phase::Ready && !model.loading();
    for (auto signal : {&CalendarModel::weekEventsChanged, &CalendarModel::todayEventsChanged})
        m_observers << connect(&model, signal, this, [this] { m_listsSeen = true; });
    for (auto signal : {&GitHubModel::issuesChanged, &GitHubModel::milestonesChanged})
        m_observers << connect(&github, signal, this, &Notifier::schedule);
    m_observers << connect(&UserDefaults::standard(), &UserDefaults::changed, this, &Notifier::schedule);
    // What the models hold now counts as their first change.
    schedule();
}

void Notifier::schedule()
{
    m_pending.cancel();
    m_pending = CancelFlag();
    detach(debounce(m_pending));
}

QCoro::Task<> Notifier::debounce(CancelFlag cancel)
{
    QPointer<Notifier> self(this);
    co_await m_clock.sleep(Debounce, cancel);
    if (!self || cancel.isCancelled())
        co_return;
    co_await rebuild();
}

void Notifier::removeOwn()
{
    const QDateTime now = m_clock.now();
    QStringList own;
    for (const NotificationRequest& request : m_center.pending()) {
        // One that has come due is shown as it was: a rebuild after its time
        // has no reminder of it any more.
        if ((request.identifier.startsWith(ReminderStage::prefix) || request.identifier.startsWith(DigestStage::prefix))
            && request.fireAt() > now)
            own << request.identifier;
    }
    if (!own.isEmpty())
        m_center.remove(own);
}

void Notifier::handOver(const QList<NotificationRequest>& requests, const QDateTime& missedFrom)
{
    // The reminder agent shows them at their time, also once the
    // application has quit.
    PendingSet::Written written;
    if (!PendingSet::write(m_pendingPath, requests, &written, missedFrom)) {
        qWarning("tessaly: the pending reminders could not be written to %s", qPrintable(m_pendingPath));
        written = {};
    }
    // What the agent was not given, the application shows while it runs.
    m_center.handOver(written.kept, written.digest);
    // Those the set had no room for come in as the first of it come due.
    m_refill.cancel();
    if (written.left == 0)
        return;
    const QDateTime now = m_clock.now();
    const QSet<QString> kept(written.kept.cbegin(), written.kept.cend());
    QDateTime next;
    for (const NotificationRequest& request : requests)
        if (kept.contains(request.identifier) && request.fireAt() > now
            && (!next.isValid() || request.fireAt() < next))
            next = request.fireAt();
    if (!next.isValid())
        return;
    m_refill = CancelFlag();
    detach(refillAt(next, m_refill));
}

QCoro::Task<> Notifier::refillAt(QDateTime when, CancelFlag cancel)
{
    QPointer<Notifier> self(this);
    // Timers may end early: slept again until the time has come.
    while (true) {
        const qint64 wait = m_clock.now().msecsTo(when);
        if (wait < 0)
            break;
        co_await m_clock.sleep(std::chrono::milliseconds(std::max<qint64>(wait, 1)), cancel);
        if (!self || cancel.isCancelled())
            co_return;
    }
    schedule();
}

QList<NotificationRequest> Notifier::missed(const QDateTime& from, const QDateTime& now, bool eventsOn,
                                            bool duesOn) const
{
    QList<NotificationRequest> requests;
    if (eventsOn)
        requests = ReminderStage::requests(from, m_model->upcomingEvents(), m_model->todayEvents(),
                                           m_model->weekEvents(), NotifySettings::minutes(), std::nullopt);
    if (duesOn)
        requests += DigestStage::requests(from, m_github->dues(), NotifySettings::dueHour(),
                                          NotifySettings::dueMinute(), NotifySettings::dayBefore());
    requests.removeIf([&](const NotificationRequest& r) {
        return r.fireAt() > now || (r.lateUntil.isValid() && now >= r.lateUntil);
    });
    return requests;
}

QCoro::Task<> Notifier::rebuild()
{
    if (!m_model)
        co_return;
    QPointer<Notifier> self(this);
    const quint64 generation = ++m_generation;
    const bool eventsOn = NotifySettings::events();
    const auto githubReady = [this] { return m_github && m_github->phase() == GitHubModel::Phase::Ready; };
    const bool duesOn = NotifySettings::dues() && githubReady();
    // What the set of the last run noted as missing from it.
    if (!m_missedRead) {
        m_missedRead = true;
        PendingSet::LeftOut leftOut;
        if (PendingSet::read(m_pendingPath, nullptr, nullptr, &leftOut))
            m_missedFrom = leftOut.from;
    }

    if (!eventsOn && !duesOn) {
        removeOwn();
        m_missedFrom = {};
        handOver({});
        Q_EMIT rebuilt();
        co_return;
    }
    const auto authorisation = co_await m_center.authorisation();
    // A rebuild that began meanwhile owns the schedule now.
    if (!self || generation != m_generation || !m_model)
        co_return;
    // Denied here means no notification server answers now (the desktop's
    // has not started, or ended): the schedule adds nothing, but the agent
    // still gets the set, and shows it once a server starts.
    const bool denied = authorisation == NotificationPresenter::Authorisation::Denied;

    const QDateTime now = m_clock.now();
    // Every coming reminder of the events the model knows, in fire order.
    QList<NotificationRequest> reminders;
    if (eventsOn)
        reminders = ReminderStage::requests(now, m_model->upcomingEvents(), m_model->todayEvents(),
                                            m_model->weekEvents(), NotifySettings::minutes(), std::nullopt);
    QList<NotificationRequest> digests;
    if (duesOn && githubReady())
        digests = DigestStage::requests(now, m_github->dues(), NotifySettings::dueHour(), NotifySettings::dueMinute(),
                                        NotifySettings::dayBefore());
    // Those the last run's set had no room for that came due since: shown
    // now, once the calendar is loaded, while they are still of use.
    QList<NotificationRequest> late;
    QDateTime carried = m_missedFrom;
    if (m_missedFrom.isValid()) {
        late = missed(m_missedFrom, now, eventsOn, duesOn && githubReady());
        const bool loaded = m_model->phase() == CalendarModel::Phase::Ready && !m_model->loading() && m_listsSeen;
        if (loaded) {
            m_missedFrom = {};
            carried = {};
        }
    }
    removeOwn();
    // The application's own schedule holds them all: it shows what the
    // agent was not given, and everything while no agent holds the set.
    const QList<NotificationRequest> all = late + reminders + digests;
    if (!denied)
        m_center.add(all);
    handOver(all, carried);
    Q_EMIT rebuilt();
}

void Notifier::respond(const NotificationResponse& response)
{
    ReminderResponse::handle(response, [] { AppActivation::bringToFront(); });
}

} // namespace tessaly
