#pragma once

// Shows notifications nowhere: records what the schedule hands over (and
// fails the attempts the test says), answers the authorisation question as
// the test says (and, when asked to, only once released), and sends clicks
// the test makes up.

#include "core/SleepWaiter.h"
#include "notify/NotificationPresenter.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QStringList>

namespace tessaly::test {

class RecordingPresenter final : public NotificationPresenter {
public:
    Authorisation answer = Authorisation::Authorised;
    // Holds every authorisation question until release().
    bool hold = false;
    int questions = 0;
    QStringList shown; // identifiers, in the order shown
    QStringList tried; // every attempt, shown or not
    // How the next attempts end, first first; shown once it is empty.
    QList<Delivery::Outcome> failures;

    QCoro::Task<Authorisation> authorisation() override
    {
        ++questions;
        if (hold) {
            auto* waiter = new SleepWaiter(this);
            m_waiters << waiter;
            co_await qCoro(waiter, &SleepWaiter::finished);
        }
        co_return answer;
    }
    QCoro::Task<Delivery> present(NotificationRequest request) override
    {
        tried << request.identifier;
        if (!failures.isEmpty()) {
            const Delivery::Outcome outcome = failures.takeFirst();
            co_return Delivery{outcome, QStringLiteral("made up by the test"), m_server};
        }
        shown << request.identifier;
        co_return Delivery{};
    }
    quint64 server() const override { return m_server; }
    // Another notification server takes over (or the first one starts).
    void changeServer()
    {
        ++m_server;
        Q_EMIT serverChanged();
    }
    void release()
    {
        const auto waiters = std::exchange(m_waiters, {});
        for (const QPointer<SleepWaiter>& waiter : waiters)
            if (waiter)
                waiter->finish();
    }
    void click(const QString& action, const QVariantMap& userInfo)
    {
        Q_EMIT responded({action, QStringLiteral("event-x"), userInfo});
    }

private:
    QList<QPointer<SleepWaiter>> m_waiters;
    quint64 m_server = 0;
};

} // namespace tessaly::test
