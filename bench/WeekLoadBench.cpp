// Measures the calendar model's week loads against tessaly-fakes, with a
// fake Google of 12 shown calendars whose every answer takes 40 ms:
//   - the slowest single calendar request, each calendar asked alone;
//   - a cold week load (not cached), all calendars asked side by side; its
//     ratio to the slowest single request shows whether the requests really
//     run in parallel (about 1 when they do, about 12 when they queue);
//   - a week step answered from the week cache, the model's own cost;
//   - the process's peak memory.
// Runs tessaly-fakes from the same folder as a child process, and keeps
// settings and tokens in a temporary home.
#include "core/Clock.h"
#include "google/GoogleCalendarAPI.h"
#include "model/CalendarModel.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"
#include "platform/UrlOpener.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

constexpr int Calendars = 12;
constexpr int AnswerDelayMs = 40;
constexpr int Rounds = 5;
constexpr int Steps = 10;

using Steady = std::chrono::steady_clock;

double msSince(Steady::time_point start)
{
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Runs the event loop until `done` holds; false after `timeoutMs`. The loop
// sleeps until something happens, so the measurement does not compete with
// a busy wait.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    QTimer tick; // wakes the loop now and then to look at the time-out
    tick.start(50);
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void spinFor(int ms)
{
    bool over = false;
    QTimer::singleShot(ms, [&over] { over = true; });
    spinUntil([&over] { return over; });
}

// The browser of the sign-in: follows the fake consent page, which approves
// at once, back to the application's loopback receiver.
class BenchBrowser : public UrlOpener {
protected:
    bool openUrl(const QUrl& url, Failed) override
    {
        QNetworkReply* reply = m_network.get(QNetworkRequest(url));
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        return true;
    }

private:
    QNetworkAccessManager m_network;
};

// Starts tessaly-fakes and sets the variables it prints in this process.
bool startFakes(QProcess& fakes, QTextStream& err)
{
    const QString program = QCoreApplication::applicationDirPath() + u"/tessaly-fakes"_s;
    fakes.setProgram(program);
    fakes.setArguments({u"--google-port"_s, u"0"_s, u"--github-port"_s, u"0"_s, u"--feedback-port"_s, u"0"_s, u"--zoom-port"_s, u"0"_s,
                        u"--bench-calendars"_s, QString::number(Calendars), u"--answer-delay"_s,
                        QString::number(AnswerDelayMs)});
    fakes.setProcessChannelMode(QProcess::SeparateChannels);
    fakes.start();
    if (!fakes.waitForStarted(10000)) {
        err << "WeekLoadBench: cannot start " << program << " (build with the tests on)\n";
        return false;
    }
    static const QRegularExpression exportLine(u"^export ([A-Z_]+)='([^']*)'$"_s);
    QByteArray output;
    while (!output.contains("TESSALY_GOOGLE_API_URL")) {
        if (!fakes.waitForReadyRead(10000)) {
            err << "WeekLoadBench: tessaly-fakes printed no environment\n";
            return false;
        }
        output += fakes.readAllStandardOutput();
    }
    for (const QString& line : QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts)) {
        const auto match = exportLine.match(line.trimmed());
        if (match.hasMatch())
            qputenv(match.captured(1).toLatin1().constData(), match.captured(2).toUtf8());
    }
    return true;
}

struct Figures {
    double slowestSingle = 0; // ms, median over rounds of the slowest calendar of each round
    double coldLoad = 0;      // ms, median, from move() to the week being shown
};

// Shows the first `shown` calendars only, then measures: each shown
// calendar asked alone for a week of events (the slowest of each round),
// and cold week loads, three weeks on each time (beyond the prefetched
// weeks). Each week asked holds the same number of events.
std::optional<Figures> measure(CalendarModel& model, int shown, int firstWeek)
{
    const QList<CalendarInfo> calendars = model.calendars();
    for (qsizetype i = 0; i < calendars.size(); ++i) {
        if (model.isVisible(calendars[i]) != (i < shown))
            model.setVisible(calendars[i], i < shown);
    }
    if (!spinUntil([&] { return !model.loading(); }))
        return std::nullopt;
    spinFor(500);

    Figures figures;
    const GoogleCalendarAPI api(model.auth());
    std::vector<double> slowest;
    for (int round = 0; round < Rounds; ++round) {
        const QDateTime from = model.weekRange().start.addDays(7 * (firstWeek + round));
        double slowestOfRound = 0;
        for (qsizetype i = 0; i < shown; ++i) {
            bool done = false;
            const auto start = Steady::now();
            [](GoogleCalendarAPI a, CalendarInfo c, QDateTime f, bool* d) -> QCoro::Task<> {
                co_await a.events(c, f, f.addDays(7));
                *d = true;
            }(api, calendars[i], from, &done);
            if (!spinUntil([&] { return done; }))
                return std::nullopt;
            slowestOfRound = std::max(slowestOfRound, msSince(start));
        }
        slowest.push_back(slowestOfRound);
    }
    figures.slowestSingle = median(slowest);

    std::vector<double> cold;
    for (int round = 0; round < Rounds; ++round) {
        const QDateTime target = model.weekRange().start.addDays(21);
        const auto start = Steady::now();
        model.move(3);
        if (!spinUntil([&] { return model.weekRange().start == target && !model.weekEvents().isEmpty()
                                    && model.weekEvents().first().start >= target; }))
            return std::nullopt;
        cold.push_back(msSince(start));
        spinUntil([&] { return !model.loading(); });
        spinFor(400); // the prefetches of the weeks around
    }
    figures.coldLoad = median(cold);
    // Back to the start for the next measurement.
    model.move(-3 * Rounds);
    spinUntil([&] { return !model.loading(); });
    spinFor(400);
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    // Settings, data and tokens of this run stay in a temporary home.
    QTemporaryDir home;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(name, QFile::encodeName(home.path() + u'/' + QString::fromLatin1(name)));
    for (const char* name : {"TESSALY_PERF", "TESSALY_BENCH"})
        qunsetenv(name);

    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    Keychain::setStore(std::make_unique<MemorySecretStore>());

    QProcess fakes;
    if (!startFakes(fakes, err))
        return 1;
    AppInfo::setForTesting({{u"TessalyGoogleClientID"_s, u"bench.apps.googleusercontent.com"_s},
                            {u"TessalyGoogleClientSecret"_s, u"bench-secret"_s}});
    BenchBrowser browser;
    UrlOpener::setInstance(&browser);

    CalendarModel model;
    model.connect();
    if (!spinUntil([&] { return model.phase() == CalendarModel::Phase::Ready && !model.loading()
                                && !model.weekEvents().isEmpty(); })) {
        err << "WeekLoadBench: the first load did not finish\n";
        return 1;
    }
    if (model.calendars().size() != Calendars) {
        err << "WeekLoadBench: expected " << Calendars << " calendars, got " << model.calendars().size() << '\n';
        return 1;
    }
    // The upcoming list and the weeks around are loading too; let them end.
    spinFor(500);

    const auto all = measure(model, Calendars, 16);
    const auto six = measure(model, 6, 16);
    if (!all || !six) {
        err << "WeekLoadBench: a load did not finish\n";
        return 1;
    }

    // Steps into the week before and back: the cache answers.
    std::vector<double> steps;
    for (int i = 0; i < Steps; ++i) {
        const auto start = Steady::now();
        model.move(i % 2 == 0 ? -1 : 1);
        steps.push_back(msSince(start));
        if (model.loading()) {
            err << "WeekLoadBench: a step missed the cache\n";
            return 1;
        }
        spinFor(300);
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);

    out << "WeekLoadBench: every answer of the fake Google takes " << AnswerDelayMs << " ms (tessaly-fakes)\n";
    for (const auto& [shown, figures] : {std::pair{Calendars, *all}, std::pair{6, *six}}) {
        out << QString::asprintf("  %2d shown calendars: slowest single request %6.1f ms, cold week load %6.1f ms, "
                                 "ratio %.2f\n",
                                 shown, figures.slowestSingle, figures.coldLoad, figures.coldLoad / figures.slowestSingle);
    }
    out << "    (parallel requests keep the ratio near 1. Over plain HTTP/1.1, as the fake speaks it, Qt opens\n"
           "     at most six connections to one host, so beyond six calendars the rest wait for a free one;\n"
           "     Google answers over HTTP/2, where all requests share one connection at once.)\n";
    out << QString::asprintf("  cache-hit week step, model side   %.3f ms (median of %d, max %.3f)\n", median(steps),
                             Steps, *std::max_element(steps.begin(), steps.end()));
    out << QString::asprintf("  peak memory (max RSS)             %.1f MB\n", usage.ru_maxrss / 1024.0);
    out.flush();

    UrlOpener::setInstance(nullptr);
    fakes.kill();
    fakes.waitForFinished(5000);
    return 0;
}
