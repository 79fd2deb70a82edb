// Every reader of JSON (the answers of the services, the update feed, and
// the files of our own) takes a document of more items than any of them
// holds as it takes a malformed one: the same outcome, and no failure of
// another kind that its caller would not expect. Each document is one that
// only the count of its items can refuse: it is no larger than what reaches
// its reader, within the depth Qt's parser takes, and a document of the same
// size and shape a few items within the bounds reads as the sound one.

#include "core/Clock.h"
#include "core/Http.h"
#include "core/Json.h"
#include "family/MorvikConsent.h"
#include "family/MorvikFeedback.h"
#include "family/MorvikFeedbackService.h"
#include "github/GitHubAPI.h"
#include "github/GitHubAuth.h"
#include "github/GitHubModel.h"
#include "google/CalendarListPage.h"
#include "google/GoogleAuth.h"
#include "google/GoogleCalendarAPI.h"
#include "google/RawEventPage.h"
#include "meetings/ZoomAPI.h"
#include "meetings/ZoomAuth.h"
#include "notify/DeliveredLog.h"
#include "notify/PendingSet.h"
#include "platform/AppInfo.h"
#include "platform/UserDefaults.h"
#include "support/TestHome.h"
#include "update/MorvikRelease.h"
#include "update/swap/FolderSwap.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

// What a reader made of a text, in a few words.
using Reader = std::function<QString(const QByteArray&)>;

struct DocumentReader {
    const char* name;
    Reader read;
    // A document the reader takes.
    QByteArray sound;
    // The most that reaches the reader: what its transport or its file
    // reading lets through.
    qint64 reaches;
};

constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;

const QUrl server(u"https://example.com/answer"_s);

// A reader that throws for what it cannot read.
Reader strict(std::function<QString(const QByteArray&)> read)
{
    return [read = std::move(read)](const QByteArray& text) -> QString {
        try {
            return read(text);
        } catch (const JsonError&) {
            return u"not read"_s;
        } catch (const std::exception& e) {
            return u"failed otherwise: "_s + QString::fromUtf8(e.what());
        }
    };
}

// A reader of a file of ours: the text written into a fresh folder as
// `name`, and read from there.
Reader fromFile(const QString& name, std::function<QString(const QString& path, const QString& folder)> read)
{
    return [name, read = std::move(read)](const QByteArray& text) {
        QTemporaryDir folder;
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return u"not written"_s;
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return read(file.fileName(), folder.path());
    };
}

QString some(qsizetype count)
{
    return QString::number(count);
}

QList<DocumentReader> readers()
{
    MorvikRelease release;
    release.app = u"tessaly"_s;
    release.name = u"Tessaly"_s;
    release.version = u"1.1.0"_s;
    release.build = 11;
    release.url = u"https://example.com/11.zip"_s;
    release.sha256 = QString(64, u'0');
    release.size = 100;
    release.published = u"2026-12-01"_s;
    release.signature = u"c2ln"_s;

    GitHubModel::Cache cache;
    cache.login = u"mika"_s;
    cache.syncedAt = QDateTime::fromSecsSinceEpoch(1780000000, Qt::UTC);
    cache.syncedRepos = {u"acme/widgets"_s};

    const QByteArray info = R"({"CFBundleIdentifier":"app.tessaly.Tessaly","CFBundleVersion":11})";
    // Readers that nothing over 64 KiB reaches (Google's failure envelopes,
    // the feedback service's answer to a post, the swap record) have no
    // place here: a document beyond the bounds takes at least 100 KB.
    return {
        // Answers.
        {"update feed", [](const QByteArray& t) {
             const std::optional<MorvikRelease> r = MorvikRelease::decode(t);
             return r ? u"release "_s + some(r->build) : u"none"_s;
         }, QJsonDocument(release.encode()).toJson(), MiB},
        {"Google Calendar's events", strict([](const QByteArray& t) { return some(RawEventPage::parse(t).items.size()); }),
         R"({"items":[]})", 32 * MiB},
        {"Google Calendar's calendar list",
         strict([](const QByteArray& t) { return some(CalendarListPage::parse(t).items.size()); }), R"({"items":[]})",
         32 * MiB},
        {"Google Calendar's new event", [](const QByteArray& t) {
             return GoogleCalendarAPI::createdEventID(t).value_or(u"none"_s);
         }, R"({"id":"abc"})", 32 * MiB},
        {"Google sign-in", strict([](const QByteArray& t) { return GoogleAuth::decodeTokenResponse(t).accessToken; }),
         R"({"access_token":"ya29.a","expires_in":3599})", 32 * MiB},
        {"GitHub", strict([](const QByteArray& t) {
             return GitHubAPI::decodeReply(HttpResponse{200, t, {}, server, u"GitHub"_s}).data ? u"data"_s : u"none"_s;
         }), R"({"data":{"viewer":{"login":"mika"}}})", 32 * MiB},
        {"GitHub sign-in", strict([](const QByteArray& t) {
             return GitHubAuth::readPoll(200, t, 5, false, server).token.value_or(u"none"_s);
         }), R"({"access_token":"gho_abc","token_type":"bearer"})", 32 * MiB},
        {"Zoom sign-in", strict([](const QByteArray& t) { return ZoomAuth::decodeTokenReply(t).accessToken; }),
         R"({"access_token":"zat","expires_in":3599,"refresh_token":"zrt"})", MiB},
        {"Zoom meeting", strict([](const QByteArray& t) { return some(ZoomAPI::decodeMeeting(t).id); }),
         R"({"id":81234567890,"join_url":"https://zoom.us/j/81234567890"})", 4 * MiB},
        {"feedback statuses", [](const QByteArray& t) {
             const std::optional<QList<QJsonObject>> items = MorvikFeedbackService::statusItems(t);
             return items ? some(items->size()) : u"none"_s;
         }, R"({"items":[{"id":"f1","status":"approved"}]})", 256 * KiB},
        // Files of our own.
        {"settings", fromFile(u"settings.json"_s, [](const QString& path, const QString&) {
             const UserDefaults settings(path);
             return settings.contains(u"MorvikUpdates.skipped"_s) ? u"stored"_s : u"defaults"_s;
         }), R"({"MorvikUpdates.skipped":11})", 4 * MiB},
        {"consent record", fromFile(u"settings.json"_s, [](const QString& path, const QString&) {
             const UserDefaults settings(path);
             return MorvikConsent::accepted(settings) ? u"accepted"_s : u"not accepted"_s;
         }), R"({"MorvikConsent":{"version":1,"at":800000000}})", 4 * MiB},
        {"feedback sent list", fromFile(u"feedback-sent.json"_s, [](const QString& path, const QString& folder) {
             UserDefaults settings(folder + u"/settings.json"_s);
             const MorvikFeedback feedback(settings, path, Clock::system());
             return some(feedback.sent().size());
         }), R"([{"id":"f1","date":800000000,"kind":"要望","text":"週の始まり","status":"pending"}])", MiB},
        {"GitHub cache", [](const QByteArray& t) {
             const std::optional<GitHubModel::Cache> read = GitHubModel::readCache(t);
             return read ? read->login.value_or(u"nobody"_s) : u"none"_s;
         }, GitHubModel::encodeCache(cache), 64 * MiB},
        {"pending reminders", [](const QByteArray& t) {
             const std::optional<QList<NotificationRequest>> set = PendingSet::decode(t);
             return set ? some(set->size()) : u"refused"_s;
         }, PendingSet::encode({}), 256 * KiB},
        {"reminders shown", fromFile(u"reminders-delivered.json"_s, [](const QString& path, const QString&) {
             return DeliveredLog(path).identifiers().join(u',');
         }), R"(["a","b"])", 128 * KiB},
        {"Info.json", [](const QByteArray& t) {
             return AppInfo::decode(t).value(u"CFBundleIdentifier"_s).toString(u"none"_s);
         }, info, MiB},
        {"Info.json of an installed folder", [](const QByteArray& t) {
             const std::optional<FolderSwap::Identity> identity = FolderSwap::identityOfText(t);
             return identity ? identity->identifier : u"none"_s;
         }, info, MiB},
    };
}

// The ways a document can hold too many items: more lists than it may hold,
// side by side or nested (in runs no deeper than Qt's parser takes), or
// more values.
enum class Kind { ManyLists, ListsInLists, ManyNumbers };

// The budget's bounds as the readers' documentation gives them.
constexpr qsizetype maxValues = 500000;
constexpr qsizetype maxContainers = 50000;
constexpr qsizetype runDepth = 500;

// `count` items of `kind`, as one list.
QByteArray items(Kind kind, qsizetype count)
{
    QByteArray out;
    out.reserve(count * 3 + 2);
    out += '[';
    switch (kind) {
    case Kind::ManyLists:
        for (qsizetype i = 0; i < count; ++i)
            out += i == 0 ? "[]" : ",[]";
        break;
    case Kind::ListsInLists:
        for (qsizetype done = 0; done < count; done += runDepth) {
            if (done > 0)
                out += ',';
            const qsizetype depth = std::min(runDepth, count - done);
            out += QByteArray(depth, '[') + QByteArray(depth, ']');
        }
        break;
    case Kind::ManyNumbers:
        for (qsizetype i = 0; i < count; ++i)
            out += i == 0 ? "0" : ",0";
        break;
    }
    out += ']';
    return out;
}

// What the reader takes with `count` items of `kind` beside its members,
// padded with blanks to `size` bytes.
QByteArray around(const QByteArray& sound, Kind kind, qsizetype count, qsizetype size = 0)
{
    QByteArray more = items(kind, count);
    const QByteArray text = sound.trimmed();
    const qsizetype length = more.size() + text.size() + (text.startsWith('{') ? 8 : 1);
    more += QByteArray(std::max<qsizetype>(0, size - length), ' ');
    if (text.startsWith('{'))
        return "{\"more\":" + more + ',' + text.sliced(1);
    return '[' + more + ',' + text.sliced(1);
}

// A few items beyond the bound of `kind`, and a few within it.
qsizetype beyond(Kind kind)
{
    return kind == Kind::ManyNumbers ? maxValues + 1000 : maxContainers + 1000;
}

qsizetype within(Kind kind)
{
    return kind == Kind::ManyNumbers ? maxValues - 1000 : maxContainers - 1000;
}

} // namespace

class OverBudgetDocumentsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readAsMalformed_data();
    void readAsMalformed();
};

void OverBudgetDocumentsTest::readAsMalformed_data()
{
    QTest::addColumn<int>("reader");
    QTest::addColumn<int>("kind");
    const QList<DocumentReader> all = readers();
    const std::pair<Kind, const char*> kinds[] = {
        {Kind::ManyLists, "many lists"}, {Kind::ListsInLists, "lists in lists"}, {Kind::ManyNumbers, "many numbers"}};
    for (int i = 0; i < all.size(); ++i) {
        for (const auto& [kind, name] : kinds) {
            // Only what reaches the reader: a larger document is refused
            // by its size before its items are counted.
            if (around(all[i].sound, kind, beyond(kind)).size() <= all[i].reaches)
                QTest::addRow("%s, %s", all[i].name, name) << i << int(kind);
        }
    }
}

void OverBudgetDocumentsTest::readAsMalformed()
{
    QFETCH(int, reader);
    QFETCH(int, kind);
    const DocumentReader r = readers().at(reader);
    const QString sound = r.read(r.sound);
    const QString malformed = r.read(r.sound.trimmed().chopped(1));
    // The reader tells the two apart...
    QVERIFY2(sound != malformed, qPrintable(sound));
    // ...takes the items beside its members for what they are while they
    // stay within the bounds, in a document as large as the one beyond...
    const QByteArray tooMany = around(r.sound, Kind(kind), beyond(Kind(kind)));
    QVERIFY(tooMany.size() <= r.reaches);
    QCOMPARE(r.read(around(r.sound, Kind(kind), within(Kind(kind)), tooMany.size())), sound);
    // ...and takes too many items for what does not read.
    QCOMPARE(r.read(tooMany), malformed);
}

TESSALY_TEST_MAIN(OverBudgetDocumentsTest)
#include "OverBudgetDocumentsTest.moc"
