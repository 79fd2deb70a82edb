#include "notify/Notifier.h"

#include "core/Detach.h"
#include "github/GitHubModel.h"
#include "meetings/MeetingJoin.h"
#include "model/CalendarModel.h"
#include "notify/DigestStage.h"
#include "notify/NotificationCenter.h"
#include "notify/NotifySettings.h"
#include "notify/ReminderStage.h"
#include "platform/AppActivation.h"
#include "platform/UrlOpener.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tessaly {

Notifier::Notifier(NotificationCenter& center, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_center(center)
    , m_clock(clock)
{
    connect(&m_center, &NotificationCenter::responded, this, &Notifier::respond);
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
        Q_EMIT rebuilt();
        co_return;
    }
    const auto authorisation = co_await m_center.authorisation();
    // A rebuild that began meanwhile owns the schedule now.
    if (!self || generation != m_generation || !m_model)
        co_return;
    if (authorisation == NotificationPresenter::Authorisation::Denied) {
        Q_EMIT rebuilt();
        co_return;
    }

    const QDateTime now = m_clock.now();
    QList<NotificationRequest> requests;
    if (eventsOn)
        requests = ReminderStage::requests(now, m_model->upcomingEvents(), m_model->todayEvents(),
                                           m_model->weekEvents(), NotifySettings::minutes());
    if (duesOn && githubReady())
        requests += DigestStage::requests(now, m_github->dues(), NotifySettings::dueHour(),
                                          NotifySettings::dueMinute(), NotifySettings::dayBefore());
    removeOwn();
    for (qsizetype i = 0; i < std::min<qsizetype>(requests.size(), MaxAdditions); ++i)
        m_center.add(requests.at(i));
    Q_EMIT rebuilt();
}

void Notifier::respond(const NotificationResponse& response)
{
    const auto [url, title, start, end] = meetingOf(response.userInfo);
    if (response.actionIdentifier == u"join"_s && url) {
        UrlOpener::open(*url);
        if (start && end)
            MeetingJoin::openNurrel(title, *start, *end);
        return;
    }
    AppActivation::bringToFront();
}

Notifier::Meeting Notifier::meetingOf(const QVariantMap& info)
{
    std::optional<QUrl> url;
    const QVariant urlValue = info.value(u"url"_s);
    if (urlValue.typeId() == QMetaType::QString) {
        const QUrl parsed(urlValue.toString(), QUrl::StrictMode);
        const QString scheme = parsed.scheme().toLower();
        // Only web meetings are opened from a notification.
        if (parsed.isValid() && (scheme == u"http"_s || scheme == u"https"_s) && !parsed.host().isEmpty())
            url = parsed;
    }
    const QVariant titleValue = info.value(u"title"_s);
    const QString title = titleValue.typeId() == QMetaType::QString ? titleValue.toString() : u"会議"_s;
    const auto instant = [&](const QString& key) -> std::optional<QDateTime> {
        const QVariant value = info.value(key);
        if (value.typeId() != QMetaType::Double)
            return std::nullopt;
        const double seconds = value.toDouble();
        // Far beyond any meeting (year 5000 and more): not a usable time.
        if (!std::isfinite(seconds) || std::abs(seconds) > 1e11)
            return std::nullopt;
        return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000.0), Qt::UTC);
    };
    const std::optional<QDateTime> start = instant(u"start"_s);
    const std::optional<QDateTime> end = instant(u"end"_s);
    return {url, title, start, end};
}

} // namespace tessaly
