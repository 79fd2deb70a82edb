#pragma once

#include "platform/AppPaths.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace tessaly::test {

// A disk that takes `perWrite` for each write of the application's files
// (a busy one, or one spun down), while the object lives, and counts the
// writes it was given. Through AppPaths' folder hook, which every write of
// a data or settings file passes before it writes.
class SlowDisk {
public:
    explicit SlowDisk(std::chrono::milliseconds perWrite)
    {
        delay() = perWrite;
        count() = 0;
        AppPaths::setFolderHook(&wait);
    }
    ~SlowDisk() { AppPaths::setFolderHook(nullptr); }
    SlowDisk(const SlowDisk&) = delete;
    SlowDisk& operator=(const SlowDisk&) = delete;

    int writes() const { return count().load(); }

private:
    static std::atomic<std::chrono::milliseconds>& delay()
    {
        static std::atomic<std::chrono::milliseconds> value{};
        return value;
    }
    static std::atomic<int>& count()
    {
        static std::atomic<int> value = 0;
        return value;
    }
    static void wait(const QString&)
    {
        ++count();
        std::this_thread::sleep_for(delay().load());
    }
};

} // namespace tessaly::test
