// Every reader of JSON (the answers of the services, the update feed, and
// the files of our own) takes a document of more items than any of them
// holds as it takes a malformed one: the same outcome, and no failure of
// another kind that its caller would not expect.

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
#include "google/GoogleAPIFailure.h"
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
#include "update/swap/SwapOutcome.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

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
};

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

    SwapFailure swap;
    swap.step = SwapFailure::Step::Lock;
    swap.path = u"/opt/apps/.tessaly.morvik-lock"_s;
    swap.build = 11;

    const QByteArray info = R"({"CFBundleIdentifier":"app.tessaly.Tessaly","CFBundleVersion":11})";
    return {
        // Answers.
        {"update feed", [](const QByteArray& t) {
             const std::optional<MorvikRelease> r = MorvikRelease::decode(t);
             return r ? u"release "_s + some(r->build) : u"none"_s;
         }, QJsonDocument(release.encode()).toJson()},
        {"Google Calendar's events", strict([](const QByteArray& t) { return some(RawEventPage::parse(t).items.size()); }),
         R"({"items":[]})"},
        {"Google Calendar's calendar list",
         strict([](const QByteArray& t) { return some(CalendarListPage::parse(t).items.size()); }), R"({"items":[]})"},
        {"Google Calendar's failure", [](const QByteArray& t) { return GoogleAPIFailure(403, t, server).message(); },
         R"({"error":{"code":403,"errors":[{"reason":"rateLimitExceeded"}]}})"},
        {"Google Calendar's new event", [](const QByteArray& t) {
             return GoogleCalendarAPI::createdEventID(t).value_or(u"none"_s);
         }, R"({"id":"abc"})"},
        {"Google sign-in", strict([](const QByteArray& t) { return GoogleAuth::decodeTokenResponse(t).accessToken; }),
         R"({"access_token":"ya29.a","expires_in":3599})"},
        {"GitHub", strict([](const QByteArray& t) {
             return GitHubAPI::decodeReply(HttpResponse{200, t, {}, server, u"GitHub"_s}).data ? u"data"_s : u"none"_s;
         }), R"({"data":{"viewer":{"login":"mika"}}})"},
        {"GitHub sign-in", strict([](const QByteArray& t) {
             return GitHubAuth::readPoll(200, t, 5, false, server).token.value_or(u"none"_s);
         }), R"({"access_token":"gho_abc","token_type":"bearer"})"},
        {"Zoom sign-in", strict([](const QByteArray& t) { return ZoomAuth::decodeTokenReply(t).accessToken; }),
         R"({"access_token":"zat","expires_in":3599,"refresh_token":"zrt"})"},
        {"Zoom meeting", strict([](const QByteArray& t) { return some(ZoomAPI::decodeMeeting(t).id); }),
         R"({"id":81234567890,"join_url":"https://zoom.us/j/81234567890"})"},
        {"feedback sent", [](const QByteArray& t) {
             const FeedbackPostResult r = MorvikFeedbackService::judge(200, t, server);
             return r.id.value_or(r.message);
         }, R"({"id":"f1"})"},
        {"feedback statuses", [](const QByteArray& t) {
             const std::optional<QList<QJsonObject>> items = MorvikFeedbackService::statusItems(t);
             return items ? some(items->size()) : u"none"_s;
         }, R"({"items":[{"id":"f1","status":"approved"}]})"},
        // Files of our own.
        {"settings", fromFile(u"settings.json"_s, [](const QString& path, const QString&) {
             const UserDefaults settings(path);
             return settings.contains(u"MorvikUpdates.skipped"_s) ? u"stored"_s : u"defaults"_s;
         }), R"({"MorvikUpdates.skipped":11})"},
        {"consent record", fromFile(u"settings.json"_s, [](const QString& path, const QString&) {
             const UserDefaults settings(path);
             return MorvikConsent::accepted(settings) ? u"accepted"_s : u"not accepted"_s;
         }), R"({"MorvikConsent":{"version":1,"at":800000000}})"},
        {"feedback sent list", fromFile(u"feedback-sent.json"_s, [](const QString& path, const QString& folder) {
             UserDefaults settings(folder + u"/settings.json"_s);
             const MorvikFeedback feedback(settings, path, Clock::system());
             return some(feedback.sent().size());
         }), R"([{"id":"f1","date":800000000,"kind":"要望","text":"週の始まり","status":"pending"}])"},
        {"GitHub cache", [](const QByteArray& t) {
             const std::optional<GitHubModel::Cache> read = GitHubModel::readCache(t);
             return read ? read->login.value_or(u"nobody"_s) : u"none"_s;
         }, GitHubModel::encodeCache(cache)},
        {"pending reminders", [](const QByteArray& t) {
             const std::optional<QList<NotificationRequest>> set = PendingSet::decode(t);
             return set ? some(set->size()) : u"refused"_s;
         }, PendingSet::encode({})},
        {"reminders shown", fromFile(u"reminders-delivered.json"_s, [](const QString& path, const QString&) {
             return DeliveredLog(path).identifiers().join(u',');
         }), R"(["a","b"])"},
        {"swap record", [](const QByteArray& t) {
             const std::optional<SwapFailure> read = SwapFailure::decode(t);
             return read ? read->path : u"none"_s;
         }, swap.encode()},
        {"Info.json", [](const QByteArray& t) {
             return AppInfo::decode(t).value(u"CFBundleIdentifier"_s).toString(u"none"_s);
         }, info},
        {"Info.json of an installed folder", [](const QByteArray& t) {
             const std::optional<FolderSwap::Identity> identity = FolderSwap::identityOfText(t);
             return identity ? identity->identifier : u"none"_s;
         }, info},
    };
}

// More containers than a document may hold, around what the reader takes:
// 60,000 empty lists beside its members, or 200,000 lists one in another.
QByteArray overBudget(const QByteArray& sound, bool nested)
{
    QByteArray items;
    if (nested) {
        items = QByteArray(200000, '[') + QByteArray(200000, ']');
    } else {
        items = "[[]";
        for (int i = 1; i < 60000; ++i)
            items += ",[]";
        items += ']';
    }
    const QByteArray text = sound.trimmed();
    if (text.startsWith('{'))
        return "{\"more\":" + items + ',' + text.sliced(1);
    return '[' + items + ',' + text.sliced(1);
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
    QTest::addColumn<bool>("nested");
    const QList<DocumentReader> all = readers();
    for (int i = 0; i < all.size(); ++i) {
        QTest::addRow("%s, many lists", all[i].name) << i << false;
        QTest::addRow("%s, lists in lists", all[i].name) << i << true;
    }
}

void OverBudgetDocumentsTest::readAsMalformed()
{
    QFETCH(int, reader);
    QFETCH(bool, nested);
    const DocumentReader r = readers().at(reader);
    const QString sound = r.read(r.sound);
    const QString malformed = r.read(r.sound.trimmed().chopped(1));
    // The reader tells the two apart...
    QVERIFY2(sound != malformed, qPrintable(sound));
    // ...and takes too many items for what does not read.
    QCOMPARE(r.read(overBudget(r.sound, nested)), malformed);
}

TESSALY_TEST_MAIN(OverBudgetDocumentsTest)
#include "OverBudgetDocumentsTest.moc"
