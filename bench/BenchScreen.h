#pragma once

// What the benchmarks that measure the whole window share: the fakes in a
// process of their own, keys sent through the window system, the time from
// a key to the frame that shows its effect, the longest pass of the event
// loop (a frame the user waits for), and a bare Qt window to measure beside
// the application in the same run.
//
// They wait for the application asleep in the event loop (BenchWait.h).
//
// Keys and clicks go through the X server (the XTEST extension) when the
// platform is xcb, as a user's do: the window system delivers keys to the
// active window, which hands them to its focus widget after its shortcuts
// and event filters, and a click to the window under the pointer. Elsewhere
// (offscreen) they are handed to the window's platform window, the same
// path from the window system interface on.

#include "BenchWait.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLibrary>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <poll.h>
#include <sched.h>
#include <time.h>

namespace tessaly::bench {

using Steady = std::chrono::steady_clock;

inline double msBetween(Steady::time_point a, Steady::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

inline double msSince(Steady::time_point t0)
{
    return msBetween(t0, Steady::now());
}

inline double median(std::vector<double> runs)
{
    if (runs.empty())
        return 0;
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

inline double maximum(const std::vector<double>& runs)
{
    return runs.empty() ? 0 : *std::max_element(runs.begin(), runs.end());
}

// The processors this process could run on before pinToCores().
inline const cpu_set_t& unpinnedCores()
{
    static cpu_set_t cores = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) != 0)
            CPU_ZERO(&set);
        return set;
    }();
    return cores;
}

// Pins this process to the first `cores` processors it may run on, as
// `taskset` would pin the application: called first thing in main(), so
// that Qt sizes its thread pools for them as on a machine of that many
// processors. Every thread of the process, those made already too, and
// the processes it starts follow, except the fakes (FakesProcess gives
// them back every processor). Gives the processors as "0,1", or an empty
// text when it could not.
inline std::string pinToCores(int cores)
{
    const cpu_set_t allowed = unpinnedCores();
    if (cores <= 0 || CPU_COUNT(&allowed) == 0)
        return {};
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    std::string names;
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed))
            continue;
        CPU_SET(cpu, &chosen);
        names += (taken++ ? "," : "") + std::to_string(cpu);
    }
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return {};
    bool pinned = true;
    while (const dirent* entry = readdir(tasks)) {
        const int tid = std::atoi(entry->d_name);
        if (tid > 0 && sched_setaffinity(tid, sizeof chosen, &chosen) != 0)
            pinned = false;
    }
    closedir(tasks);
    return pinned ? names : std::string();
}

// pinToCores() for `--cores N` among the program's arguments, before the
// QApplication is made; prints what it did. False when it could not pin.
inline bool pinAsAsked(int argc, char** argv, std::string& pinned)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) != "--cores")
            continue;
        const int cores = std::atoi(argv[i + 1]);
        pinned = pinToCores(cores);
        if (pinned.empty()) {
            std::fprintf(stderr, "could not pin the application to %d processors\n", cores);
            return false;
        }
    }
    return true;
}

// The fakes in their own process, on free ports; their variables are set
// in this process's environment, and so in its children's.
class FakesProcess {
public:
    ~FakesProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool start(const QStringList& arguments)
    {
        using namespace Qt::StringLiterals;
        const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(u"tessaly-fakes"_s);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Not pinned with the application.
        m_process.setChildProcessModifier([] {
            const cpu_set_t cores = unpinnedCores();
            if (CPU_COUNT(&cores) > 0)
                sched_setaffinity(0, sizeof cores, &cores);
        });
        m_process.start(program, QStringList{u"--google-port"_s, u"0"_s, u"--github-port"_s, u"0"_s,
                                             u"--feedback-port"_s, u"0"_s, u"--zoom-port"_s, u"0"_s,
                                             u"--updates-port"_s, u"0"_s}
                                     + arguments);
        if (!m_process.waitForStarted(10000)) {
            std::fprintf(stderr, "%s does not start\n", qPrintable(program));
            return false;
        }
        // "export NAME='value'" lines, the Zoom API's last.
        QElapsedTimer waited;
        waited.start();
        bool done = false;
        while (!done && waited.elapsed() < 120000) {
            if (!m_process.canReadLine() && !m_process.waitForReadyRead(1000)) {
                if (m_process.state() == QProcess::NotRunning)
                    break;
                continue;
            }
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (!line.startsWith(u"export "_s))
                    continue;
                const qsizetype equals = line.indexOf(u'=');
                const QString name = line.mid(7, equals - 7);
                QString value = line.mid(equals + 1);
                if (value.startsWith(u'\'') && value.endsWith(u'\''))
                    value = value.mid(1, value.size() - 2);
                qputenv(name.toLatin1().constData(), value.toUtf8());
                done = done || name == u"TESSALY_ZOOM_API_URL"_s;
            }
        }
        if (!done)
            std::fprintf(stderr, "tessaly-fakes did not say where it listens\n");
        return done;
    }

private:
    QProcess m_process;
};

// Keys as a user types them, and clicks as a user makes them.
class WindowKeys {
public:
    WindowKeys()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        m_display = x11 ? x11->display() : nullptr;
        QLibrary xtst(QStringLiteral("Xtst"), 6);
        QLibrary x11lib(QStringLiteral("X11"), 6);
        m_fake = reinterpret_cast<FakeKey>(xtst.resolve("XTestFakeKeyEvent"));
        m_keycode = reinterpret_cast<KeysymToKeycode>(x11lib.resolve("XKeysymToKeycode"));
        m_flush = reinterpret_cast<Flush>(x11lib.resolve("XFlush"));
        m_motion = reinterpret_cast<FakeMotion>(xtst.resolve("XTestFakeMotionEvent"));
        m_button = reinterpret_cast<FakeButton>(xtst.resolve("XTestFakeButtonEvent"));
        if (!m_display || !m_fake || !m_keycode || !m_flush || !m_motion || !m_button)
            m_fake = nullptr;
    }

    // Through the X server, or else through the window system interface.
    bool throughX() const { return m_fake != nullptr; }
    const char* path() const { return throughX() ? "keys through the X server (XTEST)" : "keys through the window system interface"; }

    // A press and release of `key` (with `modifiers` held) to `window`,
    // which must be the active window when the X server delivers them.
    void click(QWindow* window, int key, Qt::KeyboardModifiers modifiers = {})
    {
        if (!throughX()) {
            QTest::keyClick(window, Qt::Key(key), modifiers);
            return;
        }
        std::vector<unsigned long> held;
        if (modifiers & Qt::ControlModifier)
            held.push_back(0xffe3); // Control_L
        if (modifiers & Qt::ShiftModifier)
            held.push_back(0xffe1); // Shift_L
        for (unsigned long sym : held)
            m_fake(m_display, m_keycode(m_display, sym), 1, 0);
        const unsigned code = m_keycode(m_display, keysym(key));
        m_fake(m_display, code, 1, 0);
        m_fake(m_display, code, 0, 0);
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            m_fake(m_display, m_keycode(m_display, *it), 0, 0);
        m_flush(m_display);
    }

    // A left click at `at` (in `widget`'s coordinates): the pointer moved
    // there, pressed and released.
    void clickAt(QWidget* widget, QPoint at)
    {
        if (!throughX()) {
            QTest::mouseClick(widget, Qt::LeftButton, {}, at);
            return;
        }
        const QPoint global = widget->mapToGlobal(at);
        m_motion(m_display, -1, global.x(), global.y(), 0);
        m_button(m_display, 1, 1, 0);
        m_button(m_display, 1, 0, 0);
        m_flush(m_display);
    }

    // A notch of the wheel, down or up, with the pointer at `at` in
    // `widget`: through the X server, buttons 5 and 4.
    void wheelAt(QWidget* widget, QPoint at, bool down)
    {
        if (!throughX()) {
            QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(widget, &wheel);
            return;
        }
        const QPoint global = widget->mapToGlobal(at);
        m_motion(m_display, -1, global.x(), global.y(), 0);
        m_button(m_display, down ? 5 : 4, 1, 0);
        m_button(m_display, down ? 5 : 4, 0, 0);
        m_flush(m_display);
    }

private:
    static unsigned long keysym(int key)
    {
        switch (key) {
        case Qt::Key_Up: return 0xff52;
        case Qt::Key_Down: return 0xff54;
        case Qt::Key_Left: return 0xff51;
        case Qt::Key_Right: return 0xff53;
        case Qt::Key_Return: return 0xff0d;
        case Qt::Key_Backspace: return 0xff08;
        case Qt::Key_Escape: return 0xff1b;
        case Qt::Key_Tab: return 0xff09;
        case Qt::Key_Space: return 0x20;
        default:
            if (key >= Qt::Key_A && key <= Qt::Key_Z)
                return 'a' + (key - Qt::Key_A);
            return key; // digits and other Latin-1 keys
        }
    }

    using FakeKey = int (*)(Display*, unsigned, int, unsigned long);
    using KeysymToKeycode = unsigned char (*)(Display*, unsigned long);
    using Flush = int (*)(Display*);
    using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
    using FakeButton = int (*)(Display*, unsigned, int, unsigned long);
    Display* m_display = nullptr;
    FakeKey m_fake = nullptr;
    FakeMotion m_motion = nullptr;
    FakeButton m_button = nullptr;
    KeysymToKeycode m_keycode = nullptr;
    Flush m_flush = nullptr;
};

// Notes the first event a pass of the event loop delivers: where the pass's
// work starts, after the loop's sleep.
//
// With TESSALY_BENCH_PASSES=MS in the environment, ended() prints each pass
// longer than MS milliseconds to stderr: its processor time and the events
// that took its time (an event's share runs to the next event delivered,
// nested ones included), for finding where a long pass goes.
class PassStart : public QObject {
public:
    PassStart()
        : m_logOver(qEnvironmentVariableIntValue("TESSALY_BENCH_PASSES"))
    {
        qApp->installEventFilter(this);
    }
    ~PassStart() override { qApp->removeEventFilter(this); }
    std::optional<Steady::time_point> first;

    // After the pass: prints it when it is logged and long.
    void ended()
    {
        if (!first || m_logOver <= 0 || m_marks.empty()) {
            m_marks.clear();
            return;
        }
        const auto end = Steady::now();
        const double wall = msBetween(*first, end);
        if (wall > m_logOver) {
            std::fprintf(stderr, "pass %.1f ms (%.1f ms of processor), %zu events, at %.6f to %.6f:\n", wall,
                         (threadCpu() - m_marks.front().cpu) * 1e3, m_marks.size(), seconds(*first), seconds(end));
            std::map<std::pair<int, std::string>, std::pair<int, double>> kinds; // count, ms
            for (std::size_t i = 0; i < m_marks.size(); ++i) {
                const auto next = i + 1 < m_marks.size() ? m_marks[i + 1].at : end;
                auto& kind = kinds[{m_marks[i].type, m_marks[i].receiver}];
                ++kind.first;
                kind.second += msBetween(m_marks[i].at, next);
            }
            for (const auto& [key, value] : kinds) {
                if (value.first >= 10 || value.second >= 1.0)
                    std::fprintf(stderr, "  %4d × event %d to %s: %.1f ms\n", value.first, key.first,
                                 key.second.c_str(), value.second);
            }
            for (std::size_t i = 0; i < m_marks.size(); ++i) {
                const auto next = i + 1 < m_marks.size() ? m_marks[i + 1].at : end;
                const double ms = msBetween(m_marks[i].at, next);
                if (ms >= 1.0)
                    std::fprintf(stderr, "  %6.1f +%5.1f ms  event %d to %s\n", msBetween(*first, m_marks[i].at), ms,
                                 m_marks[i].type, m_marks[i].receiver);
            }
        }
        m_marks.clear();
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (!first) {
            first = Steady::now();
            m_marks.clear();
        }
        if (m_logOver > 0)
            m_marks.push_back({Steady::now(), threadCpu(), int(event->type()), receiver->metaObject()->className()});
        return false;
    }

private:
    // The moment as the monotonic clock's seconds (as `perf record -k mono` stamps samples).
    static double seconds(Steady::time_point t)
    {
        return std::chrono::duration<double>(t.time_since_epoch()).count();
    }
    static double threadCpu()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
    struct Mark {
        Steady::time_point at;
        double cpu;
        int type;
        const char* receiver;
    };
    int m_logOver = 0;
    std::vector<Mark> m_marks;
};

// The frames of a window as the X server shows them: a thread of its own,
// on a connection of its own, is told by the DAMAGE extension each time the
// window's pixels change, notes the moment and wakes the GUI thread's loop.
// A frame counts from there: after the application has painted it, handed
// it to the X server and the server has put it in the window, however long
// the application waits in between. Inactive off the display.
class DamageWatch {
public:
    explicit DamageWatch(QWidget* window)
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !window->windowHandle())
            return;
        QLibrary x11(QStringLiteral("X11"), 6);
        QLibrary damage(QStringLiteral("Xdamage"), 1);
        m_open = reinterpret_cast<OpenDisplay>(x11.resolve("XOpenDisplay"));
        m_close = reinterpret_cast<CloseDisplay>(x11.resolve("XCloseDisplay"));
        m_fd = reinterpret_cast<ConnectionNumber>(x11.resolve("XConnectionNumber"));
        m_pending = reinterpret_cast<Pending>(x11.resolve("XPending"));
        m_next = reinterpret_cast<NextEvent>(x11.resolve("XNextEvent"));
        m_sync = reinterpret_cast<Sync>(x11.resolve("XSync"));
        m_query = reinterpret_cast<QueryExtension>(damage.resolve("XDamageQueryExtension"));
        m_create = reinterpret_cast<Create>(damage.resolve("XDamageCreate"));
        if (!m_open || !m_close || !m_fd || !m_pending || !m_next || !m_sync || !m_query || !m_create)
            return;
        m_display = m_open(nullptr);
        int errors = 0;
        if (!m_display || !m_query(m_display, &m_eventBase, &errors)) {
            if (m_display)
                m_close(m_display);
            m_display = nullptr;
            return;
        }
        m_create(m_display, window->winId(), 0); // XDamageReportRawRectangles
        m_sync(m_display, 0);
        m_thread = std::thread([this] { run(); });
    }

    ~DamageWatch()
    {
        if (!m_display)
            return;
        m_stop = true;
        m_thread.join();
        m_close(m_display); // the damage object goes with the connection
    }

    DamageWatch(const DamageWatch&) = delete;
    DamageWatch& operator=(const DamageWatch&) = delete;

    bool active() const { return m_display != nullptr; }

    // The first change of the window's pixels the server told of at or
    // after `since`.
    std::optional<Steady::time_point> firstAfter(Steady::time_point since) const
    {
        const std::lock_guard lock(m_mutex);
        const auto it = std::lower_bound(m_times.begin(), m_times.end(), since);
        if (it == m_times.end())
            return std::nullopt;
        return *it;
    }

private:
    void run()
    {
        const int fd = m_fd(m_display);
        while (!m_stop) {
            pollfd wait{fd, POLLIN, 0};
            if (m_pending(m_display) == 0 && ::poll(&wait, 1, 20) <= 0)
                continue;
            bool damaged = false;
            while (m_pending(m_display) > 0) {
                Event event{};
                m_next(m_display, &event);
                if (event.type == m_eventBase) { // XDamageNotify
                    const auto now = Steady::now();
                    const std::lock_guard lock(m_mutex);
                    if (m_times.size() > 100000)
                        m_times.erase(m_times.begin(), m_times.begin() + 50000);
                    m_times.push_back(now);
                    damaged = true;
                }
            }
            if (damaged) // the GUI thread looks again
                QMetaObject::invokeMethod(qApp, [] {}, Qt::QueuedConnection);
        }
    }

    union Event {
        int type;
        long pad[24];
    };
    using OpenDisplay = Display* (*)(const char*);
    using CloseDisplay = int (*)(Display*);
    using ConnectionNumber = int (*)(Display*);
    using Pending = int (*)(Display*);
    using NextEvent = int (*)(Display*, Event*);
    using Sync = int (*)(Display*, int);
    using QueryExtension = int (*)(Display*, int*, int*);
    using Create = unsigned long (*)(Display*, unsigned long, int);
    OpenDisplay m_open = nullptr;
    CloseDisplay m_close = nullptr;
    ConnectionNumber m_fd = nullptr;
    Pending m_pending = nullptr;
    NextEvent m_next = nullptr;
    Sync m_sync = nullptr;
    QueryExtension m_query = nullptr;
    Create m_create = nullptr;
    Display* m_display = nullptr;
    int m_eventBase = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    mutable std::mutex m_mutex;
    std::vector<Steady::time_point> m_times;
};

// Times from an input to the frame that shows it: from the input to the
// first frame the X server puts in the window after the first paint of a
// widget of `window` at which `shown()` holds (DamageWatch); off the
// display, to the end of the event loop pass that painted it. The loop
// sleeps meanwhile as the application's own does (no timer of the bench
// wakes it): a frame that waits for something in the application waits as
// long here.
class FrameTimer : public QObject {
public:
    explicit FrameTimer(QWidget* window)
        : m_window(window)
        , m_damage(window)
    {
        qApp->installEventFilter(this);
    }
    ~FrameTimer() override { qApp->removeEventFilter(this); }

    // Whether frames are timed as the X server shows them.
    bool throughX() const { return m_damage.active(); }

    // Runs `input` and then the event loop until the frame that shows it;
    // its time in milliseconds, or a negative number after `limitMs`. With
    // `longest`, the longest pass of the event loop meanwhile goes there
    // when it is longer (as longestPass() counts it).
    double time(const std::function<void()>& input, std::function<bool()> shown, int limitMs = 30000,
                double* longest = nullptr)
    {
        m_shown = std::move(shown);
        m_paintedAt.reset();
        QTimer limit; // wakes the loop once the time is up
        limit.setSingleShot(true);
        limit.start(limitMs + 1);
        std::optional<PassStart> pass;
        if (longest)
            pass.emplace();
        const auto t0 = Steady::now();
        input();
        std::optional<Steady::time_point> frame;
        while (!frame) {
            if (msSince(t0) > limitMs) {
                m_shown = {};
                return -1;
            }
            if (pass)
                pass->first.reset();
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            if (pass && pass->first) {
                *longest = std::max(*longest, msSince(*pass->first));
                pass->ended();
            }
            if (m_paintedAt)
                frame = m_damage.active() ? m_damage.firstAfter(*m_paintedAt) : Steady::now();
        }
        m_shown = {};
        return msBetween(t0, *frame);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (m_shown && !m_paintedAt && event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(object);
            if (widget && widget->window() == m_window && m_shown())
                m_paintedAt = Steady::now();
        }
        return false;
    }

private:
    QWidget* m_window;
    DamageWatch m_damage;
    std::function<bool()> m_shown;
    std::optional<Steady::time_point> m_paintedAt;
};

// Runs the event loop, asleep between events, until `done` (or `limitMs`),
// and gives the longest pass it made: from the first event a pass delivers
// to its end, the longest the window could not answer or paint.
inline double longestPass(const std::function<bool()>& done, int limitMs = 120000)
{
    double longest = 0;
    PassStart pass;
    QTimer wake;
    wake.start(WakeMs);
    const auto t0 = Steady::now();
    while (!done() && msSince(t0) < limitMs) {
        pass.first.reset();
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (pass.first) {
            longest = std::max(longest, msSince(*pass.first));
            pass.ended();
        }
    }
    return longest;
}

// The bare Qt window: a top-level widget that paints a line of text and
// counts the keys it gets.
class BareWindow : public QWidget {
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        ++keys;
        update();
        event->accept();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        painter.drawText(rect(), Qt::AlignCenter, QString::number(keys));
    }
};

// Key to painted frame in a bare Qt window of `size`, through the same
// path as `keys` sends the application's: the medians of `runs`.
inline double bareKeyFrame(WindowKeys& keys, QSize size, int runs = 30)
{
    BareWindow bare;
    bare.resize(size);
    bare.show();
    bare.activateWindow();
    if (!QTest::qWaitForWindowActive(&bare))
        return -1;
    settle(200);
    FrameTimer timer(&bare);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const int before = bare.keys;
        times.push_back(timer.time([&] { keys.click(bare.windowHandle(), Qt::Key_Down); },
                                   [&] { return bare.keys > before; }));
        settle(10);
    }
    return median(times);
}

} // namespace tessaly::bench
