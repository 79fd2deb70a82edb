// Prints what a hostile answer of many megabytes costs the window, for the
// answers that hold up the GUI thread when decoded there:
//   - the calendar list (11 MB holding a million small items; 31 MB holding
//     2.8 million; both under the 32 MB size bound);
//   - the first request of the GitHub sync (the viewer's repositories) with
//     11 MB of a million items;
//   - a Google token refresh answered with 11 MB of a million items;
//   - and, for the answers the bounds let through, a calendar list of 250
//     calendars with 120 KB names each (30 MB).
// For each: the longest pass of the event loop while the request ran
// (target: none over 100 ms), the peak resident memory of the process
// during it (target: under 150 MB), how long until it ended, and how it
// ended. Then the same as the user meets it ("/window11", "/window31"): the
// whole main window on the display (xcb when DISPLAY is set), signed in to
// Google, where Ctrl+R reads the calendar list again and it answers 11 or
// 31 MB, while the user steps through the weeks by key (Ctrl+→/←, one every
// 30 ms): each key to its painted frame (target: one frame, 16.7 ms), the
// longest pass of the event loop until the reload ended, and the peak
// memory. And a calendar list the bounds let through but long for the
// window ("/calendars COUNT [NAME BYTES] [selected]": that many calendars,
// neither selected nor primary, with short names or names of that many
// bytes; by default 250, 1,000, 5,000 and 25,000, the list's cap, with short
// names, and 17,000 with names of 1,580 bytes, 28.6 MB): the whole window
// started while the list comes, the longest pass from the list's answer to a
// second after the sidebar painted its rows (target: 50 ms up to 1,000
// calendars, 100 ms above), then the sidebar in use: the arrow keys among
// its rows, the wheel, and a click that shows or hides a calendar, each to
// its frame. With "selected" every calendar of the list is selected, so
// that the week, the coming days and the weeks around are asked for each
// (by default 250, 1,000, 5,000, 10,000 and 25,000; their events empty):
// the longest pass and the peak memory run on until every one of those
// requests has been answered and no answer has come for two seconds
// (target: no pass over 100 ms, under 200 MB).
// Each case runs in a process of its own (this program with the case's
// name, "/cal11", "/cal31", "/calLong", "/gh11", "/tokenHuge", "/window11",
// "/window31" or "/calendars …"),
// so that what one leaves in the heap does not count for the next, and so
// does the server (--serve), so that its copies of the answers do not
// count.
#include "BenchScreen.h"
#include "BenchWait.h"
#include "app/TessalyApp.h"
#include "core/Http.h"
#include "core/Problem.h"
#include "fakes/RawHttpServer.h"
#include "github/GitHubAPI.h"
#include "google/GoogleAuth.h"
#include "google/GoogleCalendarAPI.h"
#include "design/SectionLabel.h"
#include "model/CalendarModel.h"
#include "panels/Sidebar.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"
#include "support/Await.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollBar>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// `count` small objects, as an array's text.
QByteArray manyItems(qsizetype count)
{
    QByteArray out;
    out.reserve(count * 11 + 2);
    out += '[';
    for (qsizetype i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += R"({"id":"c"})";
    }
    out += ']';
    return out;
}

QByteArray calendarsWithLongNames(int count, qsizetype nameBytes)
{
    QByteArray out = R"({"items":[)";
    const QByteArray name(nameBytes, 'a');
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += R"({"id":"c)" + QByteArray::number(i) + R"(@example.com","summary":")" + name + R"("})";
    }
    return out + "]}";
}

// `count` calendars that are neither selected nor primary, so hidden: no
// event is asked for them (or all selected, when `selected`). Named "予定 n"
// (short), or with `nameBytes` bytes of name when that is more.
QByteArray listedCalendars(int count, int nameBytes, bool selected)
{
    static const char* colours[] = {"#7986cb", "#33b679", "#8e24aa", "#e67c73", "#f6bf26", "#f4511e"};
    QByteArray out = R"({"items":[)";
    for (int i = 0; i < count; ++i) {
        QByteArray name = "予定 " + QByteArray::number(i);
        if (name.size() < nameBytes)
            name += ' ' + QByteArray(nameBytes - name.size() - 1, 'a');
        if (i)
            out += ',';
        out += R"({"id":"c)" + QByteArray::number(i) + R"(@group.calendar.google.com","summary":")" + name
               + R"(","backgroundColor":")" + colours[i % 6] + R"(","accessRole":"reader")"
               + (selected ? R"(,"selected":true})" : "}");
    }
    return out + "]}";
}

int serve()
{
    const QByteArray million = manyItems(1000000);
    const QHash<QString, QByteArray> bodies{
        {u"/cal11/users/me/calendarList"_s, R"({"items":)" + million + "}"},
        {u"/cal31/users/me/calendarList"_s, R"({"items":)" + manyItems(2800000) + "}"},
        {u"/calLong/users/me/calendarList"_s, calendarsWithLongNames(250, 120 * 1024)},
        {u"/gh11/graphql"_s, R"({"data":{"viewer":{"login":"mika","repositories":{"pageInfo":{"hasNextPage":false},"nodes":)"
                                 + million + "}}}}"},
        {u"/tokenHuge/token"_s, R"({"access_token":"token-2","expires_in":3600,"scope":)" + million + "}"},
        {u"/tokenGood/token"_s, R"({"access_token":"token-1","expires_in":3600})"},
    };
    // "/cals/<count>/<name bytes>/…": a list of that many unselected
    // calendars, their events empty; "/cals/<count>s/…": all selected.
    QHash<QString, QByteArray> lists;
    RawHttpServer server([&](const RawRequest& request) {
        const QString path = request.path();
        if (path.startsWith(u"/cals/"_s)) {
            const QStringList parts = path.split(u'/');
            const bool selected = parts.value(2).endsWith(u's');
            if (path.endsWith(u"/events"_s))
                return RawReply::json(200, R"({"items":[]})");
            if (!path.endsWith(u"/users/me/calendarList"_s) || parts.size() < 4)
                return RawReply::json(404, "{}");
            const QString key = parts[2] + u'/' + parts[3];
            if (!lists.contains(key))
                lists.insert(key, listedCalendars(parts[2].chopped(selected ? 1 : 0).toInt(), parts[3].toInt(), selected));
            return RawReply::json(200, lists.value(key));
        }
        const auto it = bodies.constFind(path);
        if (it == bodies.constEnd())
            return RawReply::json(404, "{}");
        return RawReply::json(200, *it);
    });
    if (!server.listen())
        return 1;
    std::printf("%d\n", server.port());
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// Resident memory now and at its peak since the last reset, in MB.
double memoryMB(const char* field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

void resetPeak()
{
    QFile refs(u"/proc/self/clear_refs"_s);
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

struct Figures {
    qint64 longestPassMs = 0;
    double peakMB = 0;
    double beforeMB = 0;
    qint64 elapsedMs = 0;
    QString outcome;
};

// Runs `task` to its end, noting the longest pass of the event loop (a 1 ms
// timer that counts the gaps between its turns) and the peak memory.
template <typename T>
Figures measure(QCoro::Task<T> task)
{
    Figures f;
    f.beforeMB = memoryMB("VmRSS:");
    resetPeak();
    QElapsedTimer since;
    QElapsedTimer tick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] { f.longestPassMs = std::max(f.longestPassMs, tick.restart()); });
    since.start();
    tick.start();
    ticker.start(1);
    bool done = false;
    [](QCoro::Task<T> t, bool* done, QString* outcome) -> QCoro::Task<> {
        try {
            co_await std::move(t);
            *outcome = u"read"_s;
        } catch (...) {
            *outcome = problemFrom(std::current_exception()).message;
        }
        *done = true;
    }(std::move(task), &done, &f.outcome);
    bench::settle([&] { return done; }, 300s);
    f.elapsedMs = since.elapsed();
    bench::settle(20); // the pass that ended it counts too
    ticker.stop();
    f.peakMB = memoryMB("VmHWM:");
    return f;
}

// The server of the hostile answers in a process of its own; its base URL.
std::optional<QString> startServer(QProcess& server)
{
    server.start(QCoreApplication::applicationFilePath(), {u"--serve"_s});
    if (!server.waitForReadyRead(120000)) {
        std::fprintf(stderr, "the server did not start\n");
        return std::nullopt;
    }
    return u"http://127.0.0.1:"_s + QString::fromLatin1(server.readLine().trimmed());
}

// The whole window while the calendar list's answer is `path`'s.
// The platform of the display, or the one asked for (`platform`, read
// before the home of a test set the offscreen one), and no onboarding.
void useTheDisplay(const QByteArray& platform)
{
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    else
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    qputenv("TESSALY_SKIP_ONBOARDING", "1");
}

// The server of the answers started, and the application signed in to
// Google there with `apiPath` as the calendar API's root; its base URL.
std::optional<QString> signInAgainst(QProcess& server, const QString& apiPath)
{
    const std::optional<QString> base = startServer(server);
    if (!base)
        return std::nullopt;
    qputenv("TESSALY_GOOGLE_TOKEN_URL", (*base + u"/tokenGood"_s).toUtf8());
    qputenv("TESSALY_GOOGLE_API_URL", (*base + apiPath).toUtf8());
    AppInfo::setForTesting({{u"TessalyGoogleClientID"_s, u"bench.apps.googleusercontent.com"_s},
                            {u"TessalyGoogleClientSecret"_s, u"bench-secret"_s}});
    Keychain::setStore(std::make_unique<MemorySecretStore>());
    Keychain::write(QString::fromLatin1(GoogleAuth::RefreshTokenKey), u"refresh-1"_s);
    return base;
}

int windowCase(int argc, char** argv, const QString& path, const char* what)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    TestHome home;
    useTheDisplay(platform);
    QApplication qapp(argc, argv);
    TessalyApp::configure(qapp);
    QProcess server;
    if (!signInAgainst(server, path))
        return 1;

    TessalyApp app;
    app.start();
    QMainWindow* window = app.mainWindow();
    CalendarModel& calendar = *app.calendar();
    window->activateWindow();
    if (!QTest::qWaitForWindowExposed(window) || !QTest::qWaitForWindowActive(window)) {
        std::fprintf(stderr, "LargeAnswerBench: the main window was not shown\n");
        return 1;
    }
    // The load at start meets the same answer; the one measured is the next.
    bench::settle([&] { return !calendar.loading(); }, 120s);
    bench::settle(1000);

    bench::WindowKeys keys;
    QWindow* handle = window->windowHandle();
    bench::FrameTimer timer(window);
    const double before = memoryMB("VmRSS:");
    resetPeak();
    double longest = 0;
    std::vector<double> steps;
    const auto t0 = bench::Steady::now();
    const double reload = timer.time([&] { keys.click(handle, Qt::Key_R, Qt::ControlModifier); },
                                     [&] { return calendar.loading(); }, 30000, &longest);
    for (int n = 0; calendar.loading() && bench::msSince(t0) < 300000; ++n) {
        const QDateTime shown = calendar.weekRange().start;
        steps.push_back(timer.time([&] { keys.click(handle, n % 2 ? Qt::Key_Left : Qt::Key_Right, Qt::ControlModifier); },
                                   [&] { return calendar.weekRange().start != shown; }, 30000, &longest));
        const auto gap = bench::Steady::now();
        longest = std::max(longest, bench::longestPass([&] { return bench::msSince(gap) >= 30; }));
    }
    const double ended = bench::msSince(t0);
    bench::settle(50);
    const double peak = memoryMB("VmHWM:");
    std::printf("%s, the whole window on %s (%s)\n", what, qPrintable(QGuiApplication::platformName()), keys.path());
    std::printf("  Ctrl+R to its painted frame: %.1f ms\n", reload);
    std::printf("  week steps by key meanwhile: %.1f ms (worst %.1f, %zu keys; target 16.7 ms: %s)\n",
                bench::median(steps), bench::maximum(steps), steps.size(),
                !steps.empty() && bench::median(steps) <= 16.7 ? "met" : "NOT met");
    std::printf("  longest event-loop pass: %.1f ms (target ≤ 100 ms: %s)\n", longest, longest <= 100 ? "met" : "NOT met");
    std::printf("  peak resident memory: %.1f MB (before: %.1f MB; target < 150 MB: %s)\n", peak, before,
                peak < 150 ? "met" : "NOT met");
    std::printf("  the reload ended after %.0f ms: %s\n", ended,
                calendar.problem() ? qPrintable(calendar.problem()->message) : "read");
    std::fflush(stdout);
    server.kill();
    server.waitForFinished();
    return 0;
}


// Counts the keys that reach a widget inside `area`.
class KeysInside : public QObject {
public:
    explicit KeysInside(QWidget* area)
        : m_area(area)
    {
        qApp->installEventFilter(this);
    }
    ~KeysInside() override { qApp->removeEventFilter(this); }
    int keys = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* widget = qobject_cast<QWidget*>(object);
            if (widget && (widget == m_area || m_area->isAncestorOf(widget)))
                ++keys;
        }
        return false;
    }

private:
    QWidget* m_area;
};

// The whole window while the calendar list holds `count` unselected (or
// selected) calendars with names of `nameBytes`: the start, the list
// arriving and its rows shown (and, selected, the events of every calendar
// asked for and answered); then the sidebar in use.
int calendarsCase(int argc, char** argv, int count, int nameBytes, bool selected)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    TestHome home;
    useTheDisplay(platform);
    QApplication qapp(argc, argv);
    TessalyApp::configure(qapp);
    QProcess server;
    const QString list = u"/cals/%1%2/%3"_s.arg(count).arg(selected ? u"s"_s : QString()).arg(nameBytes);
    const std::optional<QString> base = signInAgainst(server, list);
    if (!base)
        return 1;
    // The server makes the list before the application asks for it.
    {
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(
            manager.get(QNetworkRequest(QUrl(*base + list + u"/users/me/calendarList"_s))));
        bench::settle([&] { return reply->isFinished(); }, 120s);
    }
    // Every answer the application's requests got, and when the last came.
    qsizetype answers = 0;
    auto lastAnswer = bench::Steady::now();
    QObject::connect(&network(), &QNetworkAccessManager::finished, &qapp, [&] {
        ++answers;
        lastAnswer = bench::Steady::now();
    });

    const auto t0 = bench::Steady::now();
    TessalyApp app;
    app.start();
    QMainWindow* window = app.mainWindow();
    CalendarModel& calendar = *app.calendar();
    window->activateWindow();
    auto* sidebar = window->findChild<Sidebar*>();
    if (!sidebar) {
        std::fprintf(stderr, "LargeAnswerBench: no calendar sidebar\n");
        return 1;
    }
    const double started = bench::msSince(t0);
    // The sidebar painted once the list is in: the rows are shown.
    std::optional<bench::Steady::time_point> rowsPainted;
    struct Painted : QObject {
        std::function<void(QObject*)> seen;
        bool eventFilter(QObject* object, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                seen(object);
            return false;
        }
    } painted;
    painted.seen = [&](QObject* object) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (!rowsPainted && widget && sidebar->isAncestorOf(widget) && calendar.calendars().size() == count)
            rowsPainted = bench::Steady::now();
    };
    qapp.installEventFilter(&painted);
    // Each pass of the loop until then, apart: those before the list came
    // (the start), and those from the pass that took it in.
    bool listIn = false;
    QObject::connect(&calendar, &CalendarModel::calendarsChanged, &qapp,
                     [&] { listIn = listIn || calendar.calendars().size() == count; });
    double longestStart = 0;
    double longestList = 0;
    // With the calendars selected: until the week, the coming days and the
    // weeks around have been asked for each calendar, the week is shown, and
    // no answer has come for two seconds.
    std::optional<bench::Steady::time_point> weekIn;
    const auto allIn = [&] {
        if (!weekIn && rowsPainted && !calendar.loading())
            weekIn = bench::Steady::now();
        return !selected || (weekIn && answers >= 4 * qsizetype(count) && bench::msSince(lastAnswer) >= 2000);
    };
    {
        bench::PassStart pass;
        QTimer wake;
        wake.start(bench::WakeMs);
        while (!(rowsPainted && allIn()) && bench::msSince(t0) < 1800000) {
            pass.first.reset();
            const bool before = listIn;
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            double& longest = before || listIn ? longestList : longestStart;
            if (pass.first)
                longest = std::max(longest, bench::msSince(*pass.first));
            pass.ended();
        }
    }
    qapp.removeEventFilter(&painted);
    if (!rowsPainted || !allIn()) {
        std::fprintf(stderr, "LargeAnswerBench: the calendars were not shown (%lld; %lld answers)\n",
                     static_cast<long long>(calendar.calendars().size()), static_cast<long long>(answers));
        return 1;
    }
    const double allInAfter = bench::msBetween(t0, lastAnswer);
    const qsizetype answersIn = answers;
    const double shownAfter = bench::msBetween(t0, *rowsPainted);
    const double longestAfter = bench::longestPass([] { return false; }, 1000);
    const double rss = memoryMB("VmHWM:");

    QWidget* content = sidebar->widget();
    // The keys go to the calendars' first Tab stop below the heading.
    const int heading = content->findChild<SectionLabel*>()->geometry().bottom();
    QWidget* rows = nullptr;
    for (QWidget* w : content->findChildren<QWidget*>())
        if (!rows && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->y() >= heading)
            rows = w;
    bench::WindowKeys keys;
    QWindow* handle = window->windowHandle();
    bench::FrameTimer timer(window);
    const double bare = bench::bareKeyFrame(keys, window->size(), 15);
    window->activateWindow();
    bench::settle([&] { return window->isActiveWindow(); }, 5s);
    bench::settle(300);

    std::vector<double> arrows, wheels, toggles;
    double longest = 0;
    if (rows) {
        rows->setFocus(Qt::TabFocusReason);
        bench::settle(100);
        KeysInside reached(sidebar);
        for (int i = 0; i < 20; ++i) {
            const int before = reached.keys;
            arrows.push_back(timer.time([&] { keys.click(handle, i < 12 ? Qt::Key_Down : Qt::Key_Up); },
                                        [&] { return reached.keys > before; }, 30000, &longest));
            bench::settle(30);
        }
    }
    QScrollBar* bar = sidebar->verticalScrollBar();
    const QPoint middle(sidebar->viewport()->width() / 2, sidebar->viewport()->height() / 2);
    for (int i = 0; i < 20; ++i) {
        const int before = bar->value();
        wheels.push_back(timer.time([&] { keys.wheelAt(sidebar->viewport(), middle, i < 14); },
                                    [&] { return bar->value() != before; }, 30000, &longest));
        bench::settle(30);
    }
    bar->setValue(0);
    bench::settle(300);
    // A click on the first calendar's row shows it, the next hides it again.
    const QPoint first = content->mapTo(window, QPoint(60, heading + 14));
    const CalendarInfo firstCalendar = calendar.calendars().value(0);
    for (int i = 0; i < 10 && count > 0; ++i) {
        const bool shown = calendar.isVisible(firstCalendar);
        toggles.push_back(timer.time([&] { keys.clickAt(window, first); },
                                     [&] { return calendar.isVisible(firstCalendar) != shown; }, 30000, &longest));
        longest = std::max(longest, bench::longestPass([&] { return !calendar.loading(); }, 10000));
        bench::settle(100);
    }

    const auto worst = [](const std::vector<double>& runs) { return bench::maximum(runs); };
    std::printf("%d %scalendars, names of %d bytes, the whole window on %s (%s; frames %s)\n", count,
                selected ? "selected " : "", nameBytes, qPrintable(QGuiApplication::platformName()), keys.path(),
                timer.throughX() ? "as the X server shows them" : "at the end of the pass that painted them");
    const int target = count > 1000 || selected ? 100 : 50;
    const double longestRows = std::max(longestList, longestAfter);
    std::printf("  the window made and shown: %.1f ms; the calendars' rows painted after %.1f ms\n", started, shownAfter);
    if (selected)
        std::printf("  the week's load ended after %.1f ms; the last of %lld answers (%.1f a calendar) after %.1f ms\n",
                    bench::msBetween(t0, *weekIn), static_cast<long long>(answersIn), double(answersIn) / count,
                    allInAfter);
    std::printf("  longest event-loop pass from the list's answer to the second after %s: %.1f ms "
                "(target ≤ %d ms: %s); before the list came (the start): %.1f ms\n",
                selected ? "the last answer" : "its rows were painted", longestRows, target,
                longestRows <= target ? "met" : "NOT met", longestStart);
    if (selected)
        std::printf("  peak resident memory until then: %.1f MB (target < 200 MB: %s)\n", rss,
                    rss < 200 ? "met" : "NOT met");
    std::printf("  ↓/↑ among the rows: %.1f ms (worst %.1f); wheel: %.1f ms (worst %.1f); a click toggling a "
                "calendar: %.1f ms (worst %.1f); bare Qt window %.1f ms\n",
                bench::median(arrows), worst(arrows), bench::median(wheels), worst(wheels), bench::median(toggles),
                worst(toggles), bare);
    std::printf("  longest pass while in use: %.1f ms; peak resident memory %.1f MB\n", longest, rss);
    std::fflush(stdout);
    server.kill();
    server.waitForFinished();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The window cases make an application of the display's; the others a
    // plain one.
    if (argc >= 2 && qstrcmp(argv[1], "/window11") == 0)
        return windowCase(argc, argv, u"/cal11"_s, "calendar list, 11 MB of 1,000,000 items");
    if (argc >= 2 && qstrcmp(argv[1], "/window31") == 0)
        return windowCase(argc, argv, u"/cal31"_s, "calendar list, 31 MB of 2,800,000 items");
    // "/calendars COUNT [NAME BYTES] [selected]".
    if (argc >= 3 && qstrcmp(argv[1], "/calendars") == 0) {
        const bool selected = qstrcmp(argv[argc - 1], "selected") == 0;
        const int numbers = argc - (selected ? 1 : 0);
        return calendarsCase(argc, argv, QByteArray(argv[2]).toInt(), numbers >= 4 ? QByteArray(argv[3]).toInt() : 0,
                             selected);
    }
    QCoreApplication app(argc, argv);
    if (app.arguments().contains(u"--serve"_s))
        return serve();
    if (app.arguments().size() < 2) {
        for (const QStringList& arguments :
             {QStringList{u"/cal11"_s}, {u"/cal31"_s}, {u"/calLong"_s}, {u"/gh11"_s}, {u"/tokenHuge"_s},
              {u"/window11"_s}, {u"/window31"_s}, {u"/calendars"_s, u"250"_s}, {u"/calendars"_s, u"1000"_s},
              {u"/calendars"_s, u"5000"_s}, {u"/calendars"_s, u"25000"_s},
              {u"/calendars"_s, u"17000"_s, u"1580"_s}, {u"/calendars"_s, u"250"_s, u"selected"_s},
              {u"/calendars"_s, u"1000"_s, u"selected"_s}, {u"/calendars"_s, u"5000"_s, u"selected"_s},
              {u"/calendars"_s, u"10000"_s, u"selected"_s}, {u"/calendars"_s, u"25000"_s, u"selected"_s}}) {
            QProcess one;
            one.setProcessChannelMode(QProcess::ForwardedChannels);
            one.start(QCoreApplication::applicationFilePath(), arguments);
            if (!one.waitForFinished(1800000) || one.exitCode() != 0)
                return 1;
        }
        return 0;
    }

    TestHome home;
    Keychain::setStore(std::make_unique<MemorySecretStore>());
    QProcess server;
    const std::optional<QString> started = startServer(server);
    if (!started)
        return 1;
    const QString base = *started;
    QTextStream out(stdout);

    const auto report = [&](const QString& what, const Figures& f) {
        out << what << '\n'
            << "  longest event-loop pass: " << f.longestPassMs << " ms (target ≤ 100 ms: "
            << (f.longestPassMs <= 100 ? "met" : "NOT met") << ")\n"
            << "  peak resident memory: " << QString::number(f.peakMB, 'f', 1) << " MB (before: "
            << QString::number(f.beforeMB, 'f', 1) << " MB; target < 150 MB: " << (f.peakMB < 150 ? "met" : "NOT met")
            << ")\n"
            << "  ended after " << f.elapsedMs << " ms: " << f.outcome << '\n'
            << Qt::flush;
    };

    qputenv("TESSALY_GOOGLE_TOKEN_URL", (base + u"/tokenGood"_s).toUtf8());
    Keychain::write(QString::fromLatin1(GoogleAuth::RefreshTokenKey), u"refresh-1"_s);
    GoogleAuth auth(GoogleClientConfig{u"client"_s, u"secret"_s});
    // A token first, so that the listings measure their answer alone.
    test::await(auth.validAccessToken(false, {}), 30s);

    const QString only = app.arguments().value(1);
    const auto wanted = [&](const QString& path) { return only == path; };
    for (const auto& [path, what] : {std::pair{u"/cal11"_s, u"calendar list, 11 MB of 1,000,000 items"_s},
                                     std::pair{u"/cal31"_s, u"calendar list, 31 MB of 2,800,000 items"_s},
                                     std::pair{u"/calLong"_s, u"calendar list, 250 calendars of 120 KB names (30 MB, let through)"_s}}) {
        if (!wanted(path))
            continue;
        qputenv("TESSALY_GOOGLE_API_URL", (base + path).toUtf8());
        report(what, measure(GoogleCalendarAPI(&auth).calendars()));
    }

    if (wanted(u"/gh11"_s)) {
        qputenv("TESSALY_GITHUB_API_URL", (base + u"/gh11"_s).toUtf8());
        report(u"GitHub sync's first request (viewer), 11 MB of 1,000,000 items"_s,
               measure(GitHubAPI(u"token"_s).viewer()));
    }
    if (wanted(u"/tokenHuge"_s)) {
        qputenv("TESSALY_GOOGLE_TOKEN_URL", (base + u"/tokenHuge"_s).toUtf8());
        report(u"Google token refresh, 11 MB of 1,000,000 items"_s, measure(auth.validAccessToken(true, {})));
    }

    server.kill();
    server.waitForFinished();
    return 0;
}
