// tessaly-fakes: the fake remote services on 127.0.0.1, seeded with a demo
// data set, for running the application, the benchmark and screenshots
// without any account. Prints the environment variables that point the
// application at them.

#include "fakes/FakeFeedback.h"
#include "fakes/FakeGitHub.h"
#include "fakes/FakeGitHubService.h"
#include "fakes/FakeGoogle.h"
#include "fakes/FakeServices.h"
#include "fakes/FakeUpdateFeed.h"
#include "fakes/FakeZoom.h"
#include "fakes/GitHubBenchData.h"
#include "fakes/GoogleBenchData.h"
#include "fakes/GoogleDemoData.h"
#include "support/TestSigningKey.h"
#include "support/ZipWriter.h"
#include "update/MorvikRelease.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>

using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// Turns a port option into a number, with nullopt for text that is no port. An option left out
// arrives here as its default, so 47801 goes through the same check as a typed value. toUInt()
// clears ok for empty text, letters and a minus sign. 0 passes, since it stands for any free port.
std::optional<quint16> portOption(const QCommandLineParser& parser, const QString& name)
{
    bool ok = false;
    const uint value = parser.value(name).toUInt(&ok);
    // The range is checked before the cast: 65536 would otherwise wrap to 0 and silently mean "any
    // free port".
    if (!ok || value > 65535)
        return std::nullopt;
    return static_cast<quint16>(value);
}

// A newer Tessaly on the update feed, signed with the key of this run: build
// `build` of version 0.2.0, its archive one folder "tessaly" with Info.json
// and a stand-in executable. Only a development build trusts the key (it is
// printed as MORVIK_UPDATE_TEST_KEY), and a development build is never
// swapped, so the stand-in never replaces a real Tessaly.
void seedUpdate(FakeUpdateFeed& feed, const TestSigningKey& key, qint64 build)
{
    // The archive is finished before the release is described, because the hash and the size below
    // are taken from these exact bytes.
    ZipWriter zip;
    zip.addFolder(u"tessaly"_s);
    zip.addFile(u"tessaly/Info.json"_s,
                QJsonDocument(QJsonObject{{u"CFBundleIdentifier"_s, u"app.tessaly.Tessaly"_s},
                                          {u"CFBundleDisplayName"_s, u"Tessaly"_s},
                                          {u"CFBundleShortVersionString"_s, u"0.2.0"_s},
                                          {u"CFBundleVersion"_s, build}})
                    .toJson());
    // The mode 0755 lets the unpacked script be run.
    zip.addFile(u"tessaly/tessaly"_s, "#!/bin/sh\necho 'Tessaly 0.2.0 (tessaly-fakes stand-in)'\n", 0755);
    const QByteArray bytes = zip.bytes();
    // Build 2 gives "tessaly-2.zip". The same name goes into putFile() and into the release's
    // address, so the two have to stay in step.
    const QString file = u"tessaly-"_s + QString::number(build) + u".zip"_s;
    feed.putFile(file, bytes);

    tessaly::MorvikRelease release;
    release.app = u"tessaly"_s;
    release.name = u"Tessaly"_s;
    release.version = u"0.2.0"_s;
    release.build = build;
    release.url = feed.url(u"/files/"_s + file).toString();
    // The digest is written as 64 lower-case hex digits and covers the archive as served, not the
    // files inside it.
    release.sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    release.size = bytes.size();
    release.notes = u"tessaly-fakes のデモ用の版です。\n"
                    u"・週の表の読み込みを速くしました。\n"
                    u"・締め切りの通知の文を見直しました。\n"
                    u"・いくつかの不具合を直しました。"_s;
    release.published = QDate::currentDate().toString(Qt::ISODate);
    // Signing comes after all the fields above are filled in, because signedText() is built from
    // the release as it stands at this moment. A field set further down could differ from what was
    // signed.
    release.signature = key.sign(release.signedText().toUtf8());
    // The feed gets the public half of the same key that signed the release; a different key here
    // would make the signature fail to verify.
    feed.setTestKey(key.publicKeyBase64());
    feed.publish(u"tessaly"_s, release.encode());
}

} // namespace

// Checks the options, seeds the fakes, hands them to FakeServices, starts listening, and then
// publishes the release and prints the addresses. A bad option ends the program with 2 before any
// port is opened, a failed listen() ends it with 1, and otherwise the event loop runs until the
// process is stopped.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"tessaly-fakes"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Fake Google, GitHub, feedback and Zoom services on 127.0.0.1 with a demo week of events and issues."_s);
    parser.addHelpOption();
    // The ports have fixed defaults, so the addresses stay the same from one run to the next
    // unless an option changes them.
    parser.addOption({u"google-port"_s, u"Port of the fake Google (0: any free port)."_s, u"port"_s, u"47801"_s});
    parser.addOption({u"github-port"_s, u"Port of the fake GitHub (0: any free port)."_s, u"port"_s, u"47802"_s});
    parser.addOption({u"feedback-port"_s, u"Port of the fake feedback service (0: any free port)."_s, u"port"_s,
                      u"47803"_s});
    parser.addOption({u"zoom-port"_s, u"Port of the fake Zoom (0: any free port)."_s, u"port"_s, u"47804"_s});
    parser.addOption({u"updates-port"_s, u"Port of the fake update feed (0: any free port)."_s, u"port"_s,
                      u"47805"_s});
    parser.addOption({u"update-build"_s,
                      u"Build number of the newer release the update feed offers (default 2; 0: none)."_s, u"build"_s,
                      u"2"_s});
    parser.addOption({u"week"_s,
                      u"A day of the week to fill with events, and around which issues fall due (yyyy-MM-dd); default today."_s,
                      u"day"_s});
    parser.addOption({u"client-id"_s, u"Accept only this OAuth client id (default: any)."_s, u"id"_s});
    parser.addOption({u"client-secret"_s, u"The secret that goes with --client-id."_s, u"secret"_s});
    parser.addOption({u"bench-calendars"_s,
                      u"Instead of the demo data, this many shown calendars with events every day (for benchmarks)."_s,
                      u"count"_s});
    parser.addOption({u"bench-issues"_s,
                      u"Instead of the demo issues, this many open issues in repositories of a hundred each (for benchmarks)."_s,
                      u"count"_s});
    parser.addOption({u"bench-milestones"_s,
                      u"With --bench-issues, this many open milestones spread over the repositories (default: one for every 20 issues)."_s,
                      u"count"_s});
    parser.addOption({u"bench-large-body"_s,
                      u"With --bench-issues, the first issue's body this many kilobytes of Markdown (for benchmarks)."_s,
                      u"kilobytes"_s});
    parser.addOption({u"refresh-token"_s,
                      u"Also accept this Google refresh token, as if the application had signed in before (for benchmarks)."_s,
                      u"token"_s});
    parser.addOption({u"answer-delay"_s, u"Milliseconds every answer of the fake Google waits (default 0)."_s, u"ms"_s});
    // process() ends the program itself after --help or an unknown option, so the code below sees
    // a command line that has parsed.
    parser.process(app);

    // The environment variables go to standard output and the messages for a reader to standard
    // error, so a script can capture the one without the other.
    QTextStream out(stdout);
    QTextStream err(stderr);

    const auto googlePort = portOption(parser, u"google-port"_s);
    if (!googlePort) {
        err << "tessaly-fakes: --google-port wants a number from 0 to 65535\n";
        return 2;
    }
    const auto githubPort = portOption(parser, u"github-port"_s);
    if (!githubPort) {
        err << "tessaly-fakes: --github-port wants a number from 0 to 65535\n";
        return 2;
    }
    const auto feedbackPort = portOption(parser, u"feedback-port"_s);
    if (!feedbackPort) {
        err << "tessaly-fakes: --feedback-port wants a number from 0 to 65535\n";
        return 2;
    }
    const auto zoomPort = portOption(parser, u"zoom-port"_s);
    if (!zoomPort) {
        err << "tessaly-fakes: --zoom-port wants a number from 0 to 65535\n";
        return 2;
    }
    const auto updatesPort = portOption(parser, u"updates-port"_s);
    if (!updatesPort) {
        err << "tessaly-fakes: --updates-port wants a number from 0 to 65535\n";
        return 2;
    }
    bool buildOk = false;
    // 0 is let through and means that no release is published; seedUpdate() is called for 1 and
    // up.
    const qint64 updateBuild = parser.value(u"update-build"_s).toLongLong(&buildOk);
    if (!buildOk || updateBuild < 0) {
        err << "tessaly-fakes: --update-build wants a whole number from 0 up\n";
        return 2;
    }
    QDate day = QDate::currentDate();
    if (parser.isSet(u"week"_s)) {
        // A day that does not exist, such as 2026-02-30, gives an invalid date and is refused like
        // malformed text.
        day = QDate::fromString(parser.value(u"week"_s), u"yyyy-MM-dd"_s);
        if (!day.isValid()) {
            err << "tessaly-fakes: --week wants a day as yyyy-MM-dd\n";
            return 2;
        }
    }
    // The calendar data is laid out from this Monday, while the issues are placed around the given
    // day itself, so both values are needed further down.
    const QDate monday = GoogleDemoData::mondayOfShownWeek(day);

    // Google is set up through this pointer until it is moved into the services. Options that
    // change it have to be applied before that move, which leaves the pointer null.
    auto google = std::make_unique<FakeGoogle>();
    // The secret is read together with the client id; given alone, --client-secret has no effect.
    if (parser.isSet(u"client-id"_s))
        google->oauth().setClient(parser.value(u"client-id"_s), parser.value(u"client-secret"_s));
    else
        google->oauth().setAcceptAnyClient(true);
    // 0 means that the option was not given. A typed 0 is refused below, so the later test for
    // more than 0 is enough to choose between bench and demo data.
    int benchCalendars = 0;
    if (parser.isSet(u"bench-calendars"_s)) {
        bool ok = false;
        benchCalendars = parser.value(u"bench-calendars"_s).toInt(&ok);
        if (!ok || benchCalendars < 1 || benchCalendars > 100) {
            err << "tessaly-fakes: --bench-calendars wants a number from 1 to 100\n";
            return 2;
        }
    }
    // As with the calendars, 0 stands for "not given", and the two options that depend on this one
    // test for it.
    int benchIssues = 0;
    if (parser.isSet(u"bench-issues"_s)) {
        bool ok = false;
        benchIssues = parser.value(u"bench-issues"_s).toInt(&ok);
        if (!ok || benchIssues < 1 || benchIssues > 200000) {
            err << "tessaly-fakes: --bench-issues wants a number from 1 to 200000\n";
            return 2;
        }
    }
    // Whole-number division: 1000 issues give 50 milestones and 19 give none. The value is
    // replaced when --bench-milestones is set.
    int benchMilestones = benchIssues / 20;
    if (parser.isSet(u"bench-milestones"_s)) {
        bool ok = false;
        benchMilestones = parser.value(u"bench-milestones"_s).toInt(&ok);
        // Unlike the issue count, 0 is a valid number of milestones here. The last condition
        // refuses the option when --bench-issues is missing.
        if (!ok || benchMilestones < 0 || benchMilestones > 20000 || benchIssues == 0) {
            err << "tessaly-fakes: --bench-milestones wants --bench-issues and a number from 0 to 20000\n";
            return 2;
        }
    }
    qsizetype benchLargeBody = 0;
    if (parser.isSet(u"bench-large-body"_s)) {
        bool ok = false;
        benchLargeBody = parser.value(u"bench-large-body"_s).toInt(&ok);
        if (!ok || benchLargeBody < 1 || benchLargeBody > 10240 || benchIssues == 0) {
            err << "tessaly-fakes: --bench-large-body wants --bench-issues and kilobytes from 1 to 10240\n";
            return 2;
        }
        // From here on the value is in bytes: the largest one allowed, 10240 kilobytes, becomes
        // 10485760. Without the option it stays 0.
        benchLargeBody *= 1024;
    }
    if (parser.isSet(u"refresh-token"_s)) {
        const QString token = parser.value(u"refresh-token"_s);
        // An option given with an empty value still counts as set, so the empty token has to be
        // refused separately.
        if (token.isEmpty()) {
            err << "tessaly-fakes: --refresh-token wants a token\n";
            return 2;
        }
        google->oauth().acceptRefreshToken(token);
    }
    if (parser.isSet(u"answer-delay"_s)) {
        bool ok = false;
        const int delay = parser.value(u"answer-delay"_s).toInt(&ok);
        if (!ok || delay < 0 || delay > 60000) {
            err << "tessaly-fakes: --answer-delay wants milliseconds from 0 to 60000\n";
            return 2;
        }
        google->setAnswerDelay(std::chrono::milliseconds(delay));
    }
    // The bench calendars take the place of the demo calendars, and the two sets are not mixed.
    // Both are laid out in the system's time zone.
    if (benchCalendars > 0)
        GoogleBenchData::seed(*google, monday, QTimeZone::systemTimeZone(), benchCalendars);
    else
        GoogleDemoData::seed(*google, monday, QTimeZone::systemTimeZone());

    auto github = std::make_unique<FakeGitHub>();
    // Changes are stamped from the time the program starts.
    const QDateTime started = QDateTime::currentDateTimeUtc();
    github->now = started;
    if (benchIssues > 0) {
        // Stamped at a fixed moment in the past, not at the start: a
        // restart's sync "since" the last one finds what it would find
        // against an account nobody touched since, whenever the fakes were
        // started.
        GitHubBenchData::seed(*github, day, benchIssues, benchMilestones, benchLargeBody);
    } else {
        github->seedDemo(day);
    }
    // The device-flow sign-in goes through at the first poll.
    github->approve();
    // The token and the issue count are copied now because the messages at the end need them, and
    // by then the pointer has been moved into its service.
    const QString githubToken = github->token;
    const qsizetype githubIssues = github->issues().size();

    // The browser sign-in is approved at once, for any client id; meetings
    // are made with passcodes.
    auto zoom = std::make_unique<FakeZoom>();
    zoom->oauth().setAcceptAnyClient(true);

    FakeServices services;
    // The ports can be dereferenced here because a missing value has already ended the program
    // above.
    services.add(std::move(google), *googlePort);
    services.add(std::make_unique<FakeGitHubService>(std::move(github)), *githubPort);
    services.add(std::make_unique<FakeFeedback>(), *feedbackPort);
    services.add(std::move(zoom), *zoomPort);
    auto updates = std::make_unique<FakeUpdateFeed>();
    // The feed is still needed after its pointer is moved away. Moving a unique_ptr leaves the
    // object where it is, so the reference stays good while the services own the feed.
    FakeUpdateFeed& feed = *updates;
    services.add(std::move(updates), *updatesPort);
    // Port 0 turns into a real port number here, so whatever uses a service's address has to come
    // after this call.
    if (!services.listen(err))
        return 1;
    // The release names its archive by the feed's address, known only now.
    const TestSigningKey signingKey;
    if (updateBuild > 0)
        seedUpdate(feed, signingKey, updateBuild);

    services.printEnvironment(out);
    // The printed week starts on the day before the Monday: for Monday 2026-12-07 the message says
    // 2026-12-06.
    err << "tessaly-fakes: Google on " << services.find(u"google"_s)->baseUrl().toString()
        << " (sign-in is approved at once), demo week from " << monday.addDays(-1).toString(Qt::ISODate) << ".\n"
        << "tessaly-fakes: GitHub on " << services.find(u"github"_s)->baseUrl().toString()
        << " (device sign-in is approved at the first poll, token " << githubToken << "), " << githubIssues
        << " open issues due around " << day.toString(Qt::ISODate) << ".\n"
        << "tessaly-fakes: feedback on " << services.find(u"feedback"_s)->baseUrl().toString()
        << " (every item sent is taken and stays pending).\n"
        << "tessaly-fakes: Zoom on " << services.find(u"zoom"_s)->baseUrl().toString()
        << " (sign-in is approved at once).\n"
        << "tessaly-fakes: update feed on " << feed.url().toString()
        << (updateBuild > 0 ? u" (offers Tessaly 0.2.0, build "_s + QString::number(updateBuild)
                                  + u", to a development build)"_s
                            : u" (offers nothing)"_s)
        << ".\n"
        << "tessaly-fakes: set the variables above in the application's environment; Ctrl+C stops.\n";
    // exec() does not return while the fakes are running, so text left in the stream's buffer
    // would not be seen until the end.
    err.flush();
    return app.exec();
}
