/*
 * Checks how issue, milestone, comment and repository records are read from JSON, written back and
 * compared, and how a deadline wraps an issue or a milestone. Two forms of input are covered: the
 * stored form, where instants are numbers of seconds, goes through toJson and fromJson, while
 * replies carry instants as ISO text and go through fromReply. Most tests start from one of two
 * sample records, change a field or two and compare the result. Input that breaks a rule must
 * raise JsonError, so no half-filled record comes back.
 */
#include "github/Deadline.h"
#include "github/GitHubIssue.h"
#include "github/GitHubMilestone.h"
#include "github/IssueComment.h"
#include "github/RepoSummary.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QJsonDocument>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {
// 2025-03-07 00:00:00 UTC in seconds since 2001-01-01 UTC.
constexpr double march7Seconds = 762998400.0;

// Sets just the six required fields and leaves due, labels, milestone, projects and closed unset.
// The key counts and the equality checks below rely on that, so a field added here changes what
// they expect.
GitHubIssue sampleIssue()
{
    GitHubIssue issue;
    issue.id = u"I_1"_s;
    issue.repo = u"acme/widgets"_s;
    issue.number = 42;
    issue.title = u"Fix the login page"_s;
    issue.url = u"https://github.com/acme/widgets/issues/42"_s;
    issue.updatedAt = QDateTime(QDate(2025, 3, 7), QTime(9, 15), Qt::UTC);
    return issue;
}

// Leaves number, dueOn and description unset, which milestoneWithoutNumberHasNoKey depends on. The
// open issue count is a required field, so it is filled in here.
GitHubMilestone sampleMilestone()
{
    GitHubMilestone m;
    m.id = u"MI_1"_s;
    m.repo = u"acme/widgets"_s;
    m.title = u"v1.0"_s;
    m.url = u"https://github.com/acme/widgets/milestone/3"_s;
    m.openIssues = 4;
    return m;
}

JsonObject parsed(const QByteArray& text)
{
    return JsonObject::parse(text);
}

// Sorted, so the expected lists in the tests must be written in alphabetical order too.
QStringList keysOf(const QJsonObject& o)
{
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}
} // namespace

// Qt Test runs the private slots in the order declared here and uses a slot ending in _data as the
// table for its namesake. The order matters because deadlineOfMilestone changes the time zone of
// the whole process. The class is declared in a source file, so its moc output has to be included
// at the end.
class GitHubRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void minimalIssueKeepsSixKeys();
    void fullIssueRoundTrips();
    void issueNullIsAbsent();
    void badIssueFailsWhole_data();
    void badIssueFailsWhole();
    void milestoneRoundTrips();
    void milestoneWithoutNumberHasNoKey();
    void repoName_data();
    void repoName();
    void equalityCoversEveryField();
    void commentFromReply();
    void repoSummaryFromReply();
    void repoSummaryWithoutTotalCountFails();
    void deadlineOfIssue();
    void deadlineOfMilestone();
    void issueNeverEqualsMilestone();
};

void GitHubRecordsTest::minimalIssueKeepsSixKeys()
{
    const GitHubIssue issue = sampleIssue();
    const QJsonObject stored = issue.toJson();
    QCOMPARE(keysOf(stored), (QStringList{u"id"_s, u"number"_s, u"repo"_s, u"title"_s, u"updatedAt"_s, u"url"_s}));
    // 09:15 is 33300 seconds after midnight, so the stored value is 762998400 + 33300 = 763031700.
    QCOMPARE(stored.value("updatedAt"_L1).toDouble(), march7Seconds + 9 * 3600 + 15 * 60);
    QCOMPARE(GitHubIssue::fromJson(JsonObject(stored)), issue);
}

void GitHubRecordsTest::fullIssueRoundTrips()
{
    GitHubIssue issue = sampleIssue();
    // A quarter of a second has an exact binary form, so the stored double can be compared without
    // a tolerance and must survive the trip through text.
    issue.updatedAt = issue.updatedAt.addMSecs(250);
    issue.due = u"2025-03-07"_s;
    issue.labels = QStringList{u"bug"_s, u"ui"_s};
    issue.milestone = u"v1.0"_s;
    // An empty list and a closed value of false are set values, not absent ones. Both must be
    // written, which gives 6 required + 5 optional = 11 keys.
    issue.projects = QStringList{};
    issue.closed = false;
    const QJsonObject stored = issue.toJson();
    QCOMPARE(stored.size(), 11);
    QCOMPARE(stored.value("updatedAt"_L1).toDouble(), march7Seconds + 9 * 3600 + 15 * 60 + 0.25);
    // Through text, as the cache file holds it.
    const QByteArray text = QJsonDocument(stored).toJson(QJsonDocument::Compact);
    QCOMPARE(GitHubIssue::fromJson(parsed(text)), issue);
    // Equal issues must hash alike even when one of them was rebuilt from text, or a hash lookup
    // would miss it.
    QCOMPARE(qHash(GitHubIssue::fromJson(parsed(text))), qHash(issue));
}

void GitHubRecordsTest::issueNullIsAbsent()
{
    // Each optional key is present but null, and must read the same as a missing key. The unknown
    // key "extra" must not make the read fail.
    const GitHubIssue issue = GitHubIssue::fromJson(parsed(
        R"({"id":"I_1","repo":"acme/widgets","number":42,"title":"Fix the login page",
            "url":"https://github.com/acme/widgets/issues/42","updatedAt":762995700,
            "due":null,"labels":null,"milestone":null,"projects":null,"closed":null,"extra":"ignored"})"));
    // 762995700 is 2700 seconds below the 7 March midnight value, hence 23:15 on the day before.
    QCOMPARE(issue.updatedAt, QDateTime(QDate(2025, 3, 6), QTime(23, 15), Qt::UTC));
    QVERIFY(!issue.due && !issue.labels && !issue.milestone && !issue.projects && !issue.closed);
}

void GitHubRecordsTest::badIssueFailsWhole_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value"); // undefined: the key is removed
    QTest::newRow("no updatedAt") << u"updatedAt"_s << QJsonValue(QJsonValue::Undefined);
    // A default QJsonValue is null, so here the key stays with a null value, unlike the row above
    // where it goes away. A required key accepts neither.
    QTest::newRow("null id") << u"id"_s << QJsonValue();
    QTest::newRow("number as text") << u"number"_s << QJsonValue(u"42"_s);
    QTest::newRow("fractional number") << u"number"_s << QJsonValue(4.5);
    QTest::newRow("updatedAt as text") << u"updatedAt"_s << QJsonValue(u"2025-03-07T00:00:00Z"_s);
    // Far more milliseconds than a 64-bit integer can hold, so the range has to be checked before
    // the conversion.
    QTest::newRow("absurd instant") << u"updatedAt"_s << QJsonValue(1e300);
    // 2.6e11 seconds is roughly 8239 years, which lands near the year 10240. This fits in 64-bit
    // milliseconds, so it tests the calendar limit rather than overflow.
    QTest::newRow("instant past year 9999") << u"updatedAt"_s << QJsonValue(2.6e11);
    // One wrong element spoils the whole list; the good label before it is not kept.
    QTest::newRow("label not text") << u"labels"_s << QJsonValue(QJsonArray{u"bug"_s, 3});
    QTest::newRow("closed as text") << u"closed"_s << QJsonValue(u"true"_s);
    QTest::newRow("due as number") << u"due"_s << QJsonValue(20250307);
}

void GitHubRecordsTest::badIssueFailsWhole()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    // Starts from a valid record so that the one changed key is the sole reason to throw. For
    // labels, closed and due the insert adds a key that the sample lacks.
    QJsonObject stored = sampleIssue().toJson();
    if (value.isUndefined())
        stored.remove(key);
    else
        stored.insert(key, value);
    QVERIFY_THROWS_EXCEPTION(JsonError, GitHubIssue::fromJson(JsonObject(stored)));
}

void GitHubRecordsTest::milestoneRoundTrips()
{
    GitHubMilestone m = sampleMilestone();
    m.dueOn = QDateTime(QDate(2025, 3, 7), QTime(0, 0), Qt::UTC);
    m.number = 3;
    m.description = u"First release"_s;
    const QJsonObject stored = m.toJson();
    QCOMPARE(stored.value("dueOn"_L1).toDouble(), march7Seconds);
    // Five required keys plus dueOn, number and description.
    QCOMPARE(stored.size(), 8);
    QCOMPARE(GitHubMilestone::fromJson(JsonObject(stored)), m);

    QJsonObject nulls = stored;
    nulls.insert("dueOn"_L1, QJsonValue());
    nulls.insert("description"_L1, QJsonValue());
    const GitHubMilestone read = GitHubMilestone::fromJson(JsonObject(nulls));
    QVERIFY(!read.dueOn && !read.description);
    // The nulls set above were just accepted, so the exception can come only from the missing
    // count. It must not default to zero.
    nulls.remove("openIssues"_L1);
    QVERIFY_THROWS_EXCEPTION(JsonError, GitHubMilestone::fromJson(JsonObject(nulls)));
}

void GitHubRecordsTest::milestoneWithoutNumberHasNoKey()
{
    const GitHubMilestone m = sampleMilestone();
    const QJsonObject stored = m.toJson();
    QVERIFY(!stored.contains("number"_L1));
    QCOMPARE(keysOf(stored), (QStringList{u"id"_s, u"openIssues"_s, u"repo"_s, u"title"_s, u"url"_s}));
    QCOMPARE(GitHubMilestone::fromJson(JsonObject(stored)), m);
}

// The name is the last non-empty part between slashes: "a/b/c" gives "c" and "owner/" gives
// "owner". With no such part, as in "//", the text comes back unchanged.
void GitHubRecordsTest::repoName_data()
{
    QTest::addColumn<QString>("repo");
    QTest::addColumn<QString>("name");
    QTest::newRow("owner/name") << u"owner/name"_s << u"name"_s;
    QTest::newRow("solo") << u"solo"_s << u"solo"_s;
    QTest::newRow("owner/") << u"owner/"_s << u"owner"_s;
    QTest::newRow("a/b/c") << u"a/b/c"_s << u"c"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("only slashes") << u"//"_s << u"//"_s;
}

void GitHubRecordsTest::repoName()
{
    QFETCH(QString, repo);
    QFETCH(QString, name);
    GitHubIssue issue = sampleIssue();
    issue.repo = repo;
    GitHubMilestone m = sampleMilestone();
    m.repo = repo;
    QCOMPARE(issue.repoName(), name);
    QCOMPARE(m.repoName(), name);
}

void GitHubRecordsTest::equalityCoversEveryField()
{
    GitHubIssue a = sampleIssue();
    GitHubIssue b = a;
    // The two issues differ in labels alone, so both the comparison and the hash have to take
    // labels in.
    a.labels = QStringList{u"bug"_s};
    b.labels = QStringList{u"ui"_s};
    QVERIFY(a != b);
    QVERIFY(qHash(a) != qHash(b));
    b.labels = std::nullopt;
    a.labels = QStringList{};
    QVERIFY(a != b); // no labels is not an empty label list
}

void GitHubRecordsTest::commentFromReply()
{
    const IssueComment c = IssueComment::fromReply(parsed(
        R"({"id":"IC_1","body":"Looks good","createdAt":"2025-03-07T09:15:00Z",
            "url":"https://github.com/acme/widgets/issues/42#issuecomment-1","author":null})"));
    QCOMPARE(c.createdAt, QDateTime(QDate(2025, 3, 7), QTime(9, 15), Qt::UTC));
    QVERIFY(!c.author);
    const IssueComment withAuthor = IssueComment::fromReply(parsed(
        R"({"id":"IC_2","body":"","createdAt":"2025-03-07T18:15:00+09:00","url":"u","author":{"login":"mika"}})"));
    // The offset is applied when reading: 18:15 at +09:00 is 09:15 UTC, the same instant as in the
    // first comment.
    QCOMPARE(withAuthor.author->login, u"mika"_s);
    QCOMPARE(withAuthor.createdAt, c.createdAt);
    // A null author is allowed, but an author object that is present must have a login.
    QVERIFY_THROWS_EXCEPTION(JsonError, IssueComment::fromReply(parsed(
        R"({"id":"IC_3","body":"","createdAt":"2025-03-07T09:15:00Z","url":"u","author":{}})")));
    QVERIFY_THROWS_EXCEPTION(JsonError, IssueComment::fromReply(parsed(
        R"({"id":"IC_4","body":"","createdAt":"2025-03-07 09:15","url":"u"})")));
}

void GitHubRecordsTest::repoSummaryFromReply()
{
    // A null pushedAt leaves the field unset, while the two totals are read from nested objects.
    const RepoSummary repo = RepoSummary::fromReply(parsed(
        R"({"nameWithOwner":"acme/widgets","url":"https://github.com/acme/widgets","pushedAt":null,
            "issues":{"totalCount":12},"milestones":{"totalCount":2}})"));
    QVERIFY(!repo.pushedAt);
    QCOMPARE(repo.issues.totalCount, 12);
    QCOMPARE(repo.milestones.totalCount, 2);
    const RepoSummary pushed = RepoSummary::fromReply(parsed(
        R"({"nameWithOwner":"a/b","url":"u","pushedAt":"2025-03-01T08:15:00Z",
            "issues":{"totalCount":0},"milestones":{"totalCount":0}})"));
    QCOMPARE(pushed.pushedAt, QDateTime(QDate(2025, 3, 1), QTime(8, 15), Qt::UTC));
}

void GitHubRecordsTest::repoSummaryWithoutTotalCountFails()
{
    // An empty issues object must fail instead of counting as zero issues.
    QVERIFY_THROWS_EXCEPTION(JsonError, RepoSummary::fromReply(parsed(
        R"({"nameWithOwner":"a/b","url":"u","issues":{},"milestones":{"totalCount":0}})")));
}

void GitHubRecordsTest::deadlineOfIssue()
{
    GitHubIssue issue = sampleIssue();
    issue.due = u"2025-03-07"_s;
    const Deadline d(issue);
    QCOMPARE(d.kind(), Deadline::Kind::Issue);
    // The label drops the owner: "acme/widgets" and 42 become "widgets#42".
    QCOMPARE(d.label(), u"widgets#42"_s);
    QCOMPARE(d.due(), std::optional(u"2025-03-07"_s));
    QCOMPARE(d.id(), u"I_1"_s);
}

void GitHubRecordsTest::deadlineOfMilestone()
{
    GitHubMilestone m = sampleMilestone();
    QCOMPARE(Deadline(m).due(), std::nullopt);
    m.dueOn = QDateTime(QDate(2025, 3, 7), QTime(0, 0), Qt::UTC);
    const Deadline d(m);
    QCOMPARE(d.label(), u"\u2691 widgets"_s);
    QCOMPARE(d.due(), std::optional(u"2025-03-07"_s));
    // Midnight UTC on 7 March is still 16:00 on 6 March in Los Angeles, so a due date worked out
    // in local time would come out a day early. The C library rereads TZ at tzset, and due() is
    // called again afterwards on the same object.
    qputenv("TZ", "America/Los_Angeles");
    tzset();
    QCOMPARE(d.due(), std::optional(u"2025-03-07"_s));
    qputenv("TZ", "Asia/Tokyo");
    tzset();
}

void GitHubRecordsTest::issueNeverEqualsMilestone()
{
    GitHubIssue issue = sampleIssue();
    GitHubMilestone m = sampleMilestone();
    // With the ids made equal, only the kind of record can keep the two deadlines apart.
    m.id = issue.id;
    QVERIFY(Deadline(issue) != Deadline(m));
    QCOMPARE(Deadline(issue).id(), Deadline(m).id());
    QVERIFY(Deadline(issue) == Deadline(sampleIssue()));
    QCOMPARE(qHash(Deadline(issue)), qHash(Deadline(sampleIssue())));
}

TESSALY_TEST_MAIN(GitHubRecordsTest)
#include "GitHubRecordsTest.moc"
