#pragma once

// Tessaly as it runs, for tests of its reminders end to end: the data
// folder's lock, its schedule shown through the desktop's notification
// server on the session bus and claimed in the delivered list it shares
// with the reminder agent, its link to the agent (which starts the agent
// when none runs), and the notifier over the calendar model of the test's
// world, all on the world's manual clock.

#include "github/GitHubModel.h"
#include "model/ModelTestBed.h"
#include "notify/DeliveredLog.h"
#include "notify/FreedesktopNotifications.h"
#include "notify/NotificationCenter.h"
#include "notify/Notifier.h"
#include "notify/ReminderAgentLink.h"
#include "platform/DataFolderLock.h"
#include "support/ReminderAgentRun.h"

#include <QDBusConnection>
#include <QSignalSpy>

#include <chrono>
#include <memory>

namespace tessaly::test {

struct RunningTessaly {
    ModelTestBed& world;
    DataFolderLock lock;
    FreedesktopNotifications presenter;
    DeliveredLog delivered{DeliveredLog::defaultPath()};
    NotificationCenter center;
    std::unique_ptr<ReminderAgentLink> link;
    GitHubModel github;
    Notifier notifier;
    QSignalSpy rebuilt;

    // Starts as the application does: the lock, the link, then the notifier
    // over the world's model (made anew, as at every start). `bus`: the
    // session bus the application reaches.
    explicit RunningTessaly(ModelTestBed& world, QDBusConnection bus = QDBusConnection::sessionBus())
        : world(world)
        , presenter(bus, 2000)
        , center(presenter, world.clock)
        , github(world.clock)
        , notifier(center, world.clock)
        , rebuilt(&notifier, &Notifier::rebuilt)
    {
        lock.take();
        center.setDeliveredLog(&delivered);
        link = std::make_unique<ReminderAgentLink>(bus, center);
        link->start();
        if (!world.model)
            world.makeModel();
        notifier.start(*world.model, github);
    }
    // Quits as the application does: the link goes last but one (it starts
    // an agent when none runs), the model with the application.
    ~RunningTessaly()
    {
        link.reset();
        world.model.reset();
    }
    RunningTessaly(const RunningTessaly&) = delete;
    RunningTessaly& operator=(const RunningTessaly&) = delete;
};

// Moves the application's clock and the agents' clock to `when` together.
inline void moveClocks(ModelTestBed& world, AgentClock& agent, const QDateTime& when)
{
    agent.set(when);
    const qint64 ms = world.clock.now().msecsTo(when);
    world.clock.advance(std::chrono::milliseconds(std::max<qint64>(ms, 0)));
}

} // namespace tessaly::test
