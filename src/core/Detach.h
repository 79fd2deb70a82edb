#pragma once

#include "core/Cancel.h"

#include <QCoro/QCoroTask>
#include <QDebug>

#include <exception>

namespace tessaly {

// Starts a task that nobody awaits. Every exception ends here: a cancelled
// task ends silently, anything else is logged and dropped, so nothing escapes
// into the event loop.
inline void detach(QCoro::Task<> task)
{
    [](QCoro::Task<> t) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (const Cancelled&) {
        } catch (const std::exception& e) {
            qWarning("tessaly: detached task failed: %s", e.what());
        } catch (...) {
            qWarning("tessaly: detached task failed");
        }
    }(std::move(task));
}

} // namespace tessaly
