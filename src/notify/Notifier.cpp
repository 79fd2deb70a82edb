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
#include <QSet>

using namespace Qt::StringLiterals;

namespace tessaly {

Notifier::Notifier(NotificationCenter& center, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_center(center)
    , m_clock(clock)
    , m_pendingPath(PendingSet::path())
{
    connect(&m_center, &NotificationCenter::responded, this, &Notifier::respond);
    // What a write cut short by a kill left beside the set.
    if (!m_pendingPath.isEmpty())
        AppPaths::removeLeftovers(m_pendingPath);
}

Notifier::~Notifier()
{
    m_pending.cancel();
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
    QStringList own;
    for (const NotificationRequest& request : m_center.pending()) {
        if (request.identifier.startsWith(ReminderStage::prefix) || request.identifier.startsWith(DigestStage::prefix))
            own << request.identifier;
    }
    if (!own.isEmpty())
        m_center.remove(own);
}

void Notifier::handOver(const QList<NotificationRequest>& requests)
{
    // The reminder agent shows them at their time, also once the
    // application has quit.
    QStringList written;
    if (!PendingSet::write(m_pendingPath, requests, &written)) {
        qWarning("tessaly: the pending reminders could not be written to %s", qPrintable(m_pendingPath));
        written.clear();
    }
    // What the agent was not given, the application shows while it runs
    // (of what its own schedule holds).
    const QSet<QString> given(written.cbegin(), written.cend());
    QStringList leftOut;
    for (const NotificationRequest& request : requests)
        if (!given.contains(request.identifier))
            leftOut << request.identifier;
    m_center.handOver(leftOut);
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

    removeOwn();
    if (!eventsOn && !duesOn) {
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
    // Every coming reminder of the events the model knows, in fire order:
    // the agent takes them all within its budget.
    QList<NotificationRequest> reminders;
    if (eventsOn)
        reminders = ReminderStage::requests(now, m_model->upcomingEvents(), m_model->todayEvents(),
                                            m_model->weekEvents(), NotifySettings::minutes(), std::nullopt);
    QList<NotificationRequest> digests;
    if (duesOn && githubReady())
        digests = DigestStage::requests(now, m_github->dues(), NotifySettings::dueHour(), NotifySettings::dueMinute(),
                                        NotifySettings::dayBefore());
    removeOwn();
    // The application's own schedule, which shows them when no agent does,
    // keeps to the reminders that fire first.
    const QList<NotificationRequest> own = (reminders.mid(0, ReminderStage::Limit) + digests).mid(0, MaxAdditions);
    if (!denied)
        for (const NotificationRequest& request : own)
            m_center.add(request);
    handOver(reminders + digests);
    Q_EMIT rebuilt();
}

void Notifier::respond(const NotificationResponse& response)
{
    ReminderResponse::handle(response, [] { AppActivation::bringToFront(); });
}

} // namespace tessaly
