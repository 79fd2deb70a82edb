#pragma once

// Shows notifications nowhere: records what the schedule hands over, answers
// the authorisation question as the test says (and, when asked to, only once
// released), and sends clicks the test makes up.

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
    QCoro::Task<> present(NotificationRequest request) override
    {
        shown << request.identifier;
        co_return;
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
};

} // namespace tessaly::test
