/*
 * Checks with QtTest how GitHubNavigator turns a snapshot of GitHub data into sidebar scopes,
 * searched issue lists, grouped rows and keyboard moves. The fixed tables get their snapshot from
 * world() and compare short ids, so an expected value shows both content and order. A test sets
 * the scope before the query, because moving to another scope empties the query. Selections live
 * in a CalendarModel outside the navigator, and the key tests therefore check both objects after a
 * key. The collapsed sections live in the shared UserDefaults, which init() clears so that no test
 * inherits them from another.
 */
#include "github_ui/GitHubNavigator.h"
#include "github_ui/ScopeMetaType.h"

#include "model/CalendarModel.h"
#include "platform/UserDefaults.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

using Column = GitHubNavigator::Column;
using Key = GitHubNavigator::Key;
// QtTest carries table columns as QVariant values, so both enums need a metatype before addColumn
// and QFETCH can use them. The macro has to stand at global scope, hence its place ahead of the
// unnamed namespace and the qualified names.
Q_DECLARE_METATYPE(GitHubNavigator::Column)
Q_DECLARE_METATYPE(GitHubNavigator::Key)

namespace {

// 9 December 2026, 09:00 in Tokyo: today is "2026-12-09", seven days on "2026-12-16".
const QDateTime now(QDate(2026, 12, 9), QTime(9, 0));

// Builds an issue from the fields the tables vary. The due day is a plain "yyyy-MM-dd" string
// without a time or zone. The update time defaults to now and matters for undated issues, which
// are ordered by it.
GitHubIssue navIssue(const QString& id, const QString& repo, qint64 number, const QString& title,
                  std::optional<QString> due, QStringList projects = {}, std::optional<QString> navMilestone = {},
                  QDateTime updatedAt = now)
{
    GitHubIssue i;
    i.id = id;
    i.repo = repo;
    i.number = number;
    i.title = title;
    i.url = u"https://github.com/"_s + repo + u"/issues/"_s + QString::number(number);
    i.due = std::move(due);
    // An issue without projects keeps the field as GitHubIssue initialises it, instead of having
    // an empty list assigned.
    if (!projects.isEmpty())
        i.projects = projects;
    i.milestone = std::move(navMilestone);
    i.updatedAt = updatedAt;
    return i;
}

// The due moment is optional and is given in UTC by world(), because the order of milestones
// depends on the UTC day.
GitHubMilestone navMilestone(const QString& id, const QString& repo, const QString& title, std::optional<QDateTime> due)
{
    GitHubMilestone m;
    m.id = id;
    m.repo = repo;
    m.title = title;
    m.dueOn = std::move(due);
    return m;
}

RepoSummary repo(const QString& name)
{
    RepoSummary r;
    r.nameWithOwner = name;
    r.issues.totalCount = 1;
    return r;
}

// The world of every table: the signed-in login is "mika".
GitHubNavigator::Source world()
{
    GitHubNavigator::Source s;
    s.login = u"mika"_s;
    s.now = now;
    // The days sit on the edges of the due groups: A is yesterday, B, G and H are today, C is
    // exactly seven days on and D is eight. E and F have no day and differ in update time. The
    // numbers 12 and 120 let a number prefix match two issues. Tests change these entries by
    // index, so a new issue belongs at the end.
    s.issues = {
        navIssue(u"A"_s, u"mika/notes"_s, 1, u"Fix login"_s, u"2026-12-08"_s, {u"Roadmap"_s}, u"v1"_s),
        navIssue(u"B"_s, u"mika/notes"_s, 2, u"Write docs"_s, u"2026-12-09"_s, {u"Roadmap"_s}),
        navIssue(u"C"_s, u"zed/app"_s, 12, u"Crash on start"_s, u"2026-12-16"_s, {u"Ops"_s}),
        navIssue(u"D"_s, u"zed/app"_s, 120, u"Slow scroll"_s, u"2026-12-17"_s),
        navIssue(u"E"_s, u"alpha/x"_s, 3, u"Logo"_s, std::nullopt, {u"Roadmap"_s}, u"ghost"_s,
              QDateTime(QDate(2026, 12, 1), QTime(10, 0))),
        navIssue(u"F"_s, u"Beta/lib"_s, 4, u"API design"_s, std::nullopt, {}, std::nullopt,
              QDateTime(QDate(2026, 12, 5), QTime(10, 0))),
        navIssue(u"G"_s, u"alpha/x"_s, 5, u"Same day"_s, u"2026-12-09"_s),
        navIssue(u"H"_s, u"alpha/x"_s, 2, u"Same day too"_s, u"2026-12-09"_s),
    };
    // M1 and M2 fall on one UTC day, 23 hours apart, with titles in the opposite order to their
    // times: sorting by the moment would give M1, M2, sorting by day and then title gives M2, M1.
    // The title "v1" of M2 is also the milestone named by issue A.
    s.milestones = {
        navMilestone(u"M1"_s, u"mika/notes"_s, u"v2"_s, QDateTime(QDate(2026, 12, 20), QTime(0, 0), Qt::UTC)),
        navMilestone(u"M2"_s, u"mika/notes"_s, u"v1"_s, QDateTime(QDate(2026, 12, 20), QTime(23, 0), Qt::UTC)),
        navMilestone(u"M3"_s, u"mika/notes"_s, u"later"_s, std::nullopt),
        navMilestone(u"M4"_s, u"zed/app"_s, u"alpha"_s, QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC)),
    };
    // The repositories are listed in neither owner order nor login-first order, so a result that
    // merely copied this list would fail.
    s.activeRepos = {repo(u"zed/app"_s), repo(u"mika/notes"_s), repo(u"Beta/lib"_s), repo(u"alpha/x"_s)};
    s.projects = {{u"Ops"_s, 1}, {u"Roadmap"_s, 3}};
    // K and L are not in s.issues. They can be reached only through the fetched list of M2, which
    // shows whether a milestone scope reads that list or the store. K comes first here although it
    // is closed, so that the open-first order has something to change.
    GitHubIssue closed = navIssue(u"K"_s, u"mika/notes"_s, 7, u"Done already"_s, std::nullopt, {}, u"v1"_s);
    closed.closed = true;
    GitHubIssue open = navIssue(u"L"_s, u"mika/notes"_s, 8, u"Still open"_s, std::nullopt, {}, u"v1"_s);
    open.closed = false;
    const QList<GitHubIssue> ofM2{closed, s.issues[0], open};
    // Answers for M2 alone; nullopt stands for a milestone whose issues have not been fetched. The
    // list is captured by value because the function outlives world(), being returned inside the
    // source.
    s.milestoneIssues = [ofM2](const QString& id) -> std::optional<QList<GitHubIssue>> {
        if (id == u"M2"_s)
            return ofM2;
        return std::nullopt;
    };
    return s;
}

QStringList ids(const QList<GitHubIssue>& issues)
{
    QStringList out;
    for (const GitHubIssue& i : issues)
        out.append(i.id);
    return out;
}

// An item is either an issue or a milestone, and id() covers both, so mixed rows can be compared
// in one list.
QStringList ids(const QList<GitHubNavigator::Item>& items)
{
    QStringList out;
    for (const GitHubNavigator::Item& i : items)
        out.append(i.id());
    return out;
}

// Writes each scope as text with its kind in front, so that a project and a repository with the
// same payload still differ and a failed comparison can be read. The switch has no default: a new
// kind would add nothing to the list until it gets its own case.
QStringList names(const QList<GitHubScope>& scopes)
{
    QStringList out;
    for (const GitHubScope& s : scopes) {
        switch (s.kind()) {
        case GitHubScope::Kind::Due: out.append(u"due"_s); break;
        case GitHubScope::Kind::All: out.append(u"all"_s); break;
        case GitHubScope::Kind::Project: out.append(u"project:"_s + s.payload()); break;
        case GitHubScope::Kind::Milestone: out.append(u"milestone:"_s + s.payload()); break;
        case GitHubScope::Kind::Repo: out.append(u"repo:"_s + s.payload()); break;
        }
    }
    return out;
}

// The selection for an id of the world: its issue or milestone as a due item.
std::optional<Selected> selectionOf(const GitHubNavigator::Source& s, const QString& id)
{
    // The tables write "nothing selected" as an empty string.
    if (id.isEmpty())
        return std::nullopt;
    for (const GitHubMilestone& m : s.milestones) {
        if (m.id == id)
            return Selected(Deadline(m));
    }
    for (const GitHubIssue& i : s.issues) {
        if (i.id == id)
            return Selected(Deadline(i));
    }
    // An id that is not in the world still gives a real selection, on an undated issue of another
    // repository. The row with "X" needs this to have something selected that is not among the
    // rows.
    return Selected(Deadline(navIssue(id, u"else/where"_s, 1, u"Elsewhere"_s, std::nullopt)));
}

} // namespace

// QtTest runs each private slot as a test and pairs it by name with the slot ending in _data,
// which supplies its rows. A renamed test has to take its table along, or it runs without data.
class GitHubNavigatorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();

    void startsOnDueInTheSidebar();
    void sidebarScopes_data();
    void sidebarScopes();
    void repoGroupsPutTheLoginFirst();
    void milestonesByUtcDayThenTitle();
    void issuesOfAScope_data();
    void issuesOfAScope();
    void groupsByDueDay();
    void search_data();
    void search();
    void searchWithinTheScope_data();
    void searchWithinTheScope();
    void searchFollowsTheStore();
    void searchAgreesWithTheRuleOverRandomLists();
    void rowsKeepTheGroupOrderAsTheStoreChanges();
    void projectRows();
    void milestoneRowsOpenFirst();
    void keys_data();
    void keys();
    void anotherScopeEmptiesTheQuery();
    void arrowsFollowEveryChange_data();
    void arrowsFollowEveryChange();
    void collapsedSectionsAreStored();

private:
    // The models are built on this clock and are locals of a test function, so init() can replace
    // it between runs while no model refers to it.
    std::unique_ptr<ManualClock> m_clock;
};

// QtTest calls this before each test function and again before each row of a table, so rows cannot
// affect one another through the stored sections or the clock.
void GitHubNavigatorTest::init()
{
    UserDefaults::standard().remove(GitHubNavigator::collapsedKey());
    m_clock = std::make_unique<ManualClock>(now);
}

// Holds only with the stored sections removed by init(), since a navigator picks up whatever
// UserDefaults contains.
void GitHubNavigatorTest::startsOnDueInTheSidebar()
{
    GitHubNavigator nav;
    QCOMPARE(nav.scope(), GitHubScope::due());
    QCOMPARE(nav.column(), Column::Sidebar);
    QCOMPARE(nav.query(), QString());
    QVERIFY(nav.collapsed().isEmpty());
}

// Each row stores a set of collapsed keys and lists the scopes that remain, in sidebar order: the
// two fixed ones, projects, milestones, repositories. These are also the stops of the arrow keys
// in the sidebar, so a collapsed section is skipped by them as well.
void GitHubNavigatorTest::sidebarScopes_data()
{
    QTest::addColumn<QStringList>("collapsed");
    QTest::addColumn<QStringList>("expected");
    const QStringList fixed{u"due"_s, u"all"_s};
    const QStringList projects{u"project:Ops"_s, u"project:Roadmap"_s};
    const QStringList milestones{u"milestone:M4"_s, u"milestone:M2"_s, u"milestone:M1"_s, u"milestone:M3"_s};
    // Repositories follow the order of their owner groups: the login's own "mika" first, then
    // alpha, Beta and zed without regard to letter case.
    const QStringList repos{u"repo:mika/notes"_s, u"repo:alpha/x"_s, u"repo:Beta/lib"_s, u"repo:zed/app"_s};
    QTest::newRow("all expanded") << QStringList() << fixed + projects + milestones + repos;
    QTest::newRow("repos collapsed") << QStringList{u"repos"_s} << fixed + projects + milestones;
    QTest::newRow("projects and milestones collapsed")
        << QStringList{u"projects"_s, u"milestones"_s} << fixed + repos;
    // The key is "owner:" followed by the owner as it is spelled in the group. It hides the
    // repositories of that owner and leaves the rest of the section in place.
    QTest::newRow("one owner collapsed")
        << QStringList{u"owner:Beta"_s}
        << fixed + projects + milestones
               + QStringList{u"repo:mika/notes"_s, u"repo:alpha/x"_s, u"repo:zed/app"_s};
    QTest::newRow("owner key keeps its letter case") << QStringList{u"owner:beta"_s}
                                                     << fixed + projects + milestones + repos;
    QTest::newRow("everything collapsed")
        << QStringList{u"projects"_s, u"milestones"_s, u"repos"_s} << fixed;
}

void GitHubNavigatorTest::sidebarScopes()
{
    QFETCH(QStringList, collapsed);
    QFETCH(QStringList, expected);
    // The value is stored before the navigator is made, because the navigator takes its collapsed
    // set from there.
    UserDefaults::standard().setValue(GitHubNavigator::collapsedKey(), QJsonArray::fromStringList(collapsed));
    GitHubNavigator nav;
    QCOMPARE(names(nav.sidebarScopes(world())), expected);
}

void GitHubNavigatorTest::repoGroupsPutTheLoginFirst()
{
    GitHubNavigator::Source s = world();
    // "mika/tools" has to join the existing group of its owner. "/solo/" has a slash on both sides
    // and still has to give the owner "solo", not an empty name.
    s.activeRepos.append(repo(u"mika/tools"_s));
    s.activeRepos.append(repo(u"/solo/"_s));
    const QList<GitHubNavigator::RepoGroup> groups = GitHubNavigator::repoGroups(s);
    QStringList owners;
    for (const auto& g : groups)
        owners.append(g.owner + (g.isMine ? u"*"_s : QString()));
    // "Beta" sorts as "beta"; the login's group leads although "mika" sorts after "alpha".
    QCOMPARE(owners, (QStringList{u"mika*"_s, u"alpha"_s, u"Beta"_s, u"solo"_s, u"zed"_s}));
    QCOMPARE(groups[0].repos.size(), 2);
    QCOMPARE(groups[0].repos[1].nameWithOwner, u"mika/tools"_s);

    // Without a login no group is marked or moved to the front, so "mika" drops to its
    // alphabetical place: index 2, after alpha and Beta and before solo and zed.
    s.login.reset();
    QVERIFY(!GitHubNavigator::repoGroups(s)[2].isMine);
    QCOMPARE(GitHubNavigator::repoGroups(s)[2].owner, u"mika"_s);
}

void GitHubNavigatorTest::milestonesByUtcDayThenTitle()
{
    QStringList order;
    for (const GitHubMilestone& m : GitHubNavigator::sortedMilestones(world()))
        order.append(m.id);
    // M4 is due first; M1 ("v2") and M2 ("v1") share the UTC day; M3 has no day.
    QCOMPARE(order, (QStringList{u"M4"_s, u"M2"_s, u"M1"_s, u"M3"_s}));
}

// The expected ids are in the order of the source list, not in display order; grouping and sorting
// happen later, in groups() and items(). "Due" means having a day at all, so A, which is overdue,
// and D, which is beyond the seven days, both belong to it.
void GitHubNavigatorTest::issuesOfAScope_data()
{
    QTest::addColumn<GitHubScope>("scope");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("due") << GitHubScope::due() << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"G"_s, u"H"_s};
    QTest::newRow("all") << GitHubScope::all()
                         << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s, u"G"_s, u"H"_s};
    QTest::newRow("project") << GitHubScope::project(u"Roadmap"_s) << QStringList{u"A"_s, u"B"_s, u"E"_s};
    // Project and repository names are compared exactly, unlike search words, so another letter
    // case finds nothing.
    QTest::newRow("unknown project") << GitHubScope::project(u"roadmap"_s) << QStringList();
    QTest::newRow("repo") << GitHubScope::repo(u"zed/app"_s) << QStringList{u"C"_s, u"D"_s};
    QTest::newRow("repo exact") << GitHubScope::repo(u"Zed/app"_s) << QStringList();
    // The ids come from the fetched list in its own order, including the closed K and the issues
    // the store does not hold.
    QTest::newRow("fetched milestone") << GitHubScope::milestone(u"M2"_s) << QStringList{u"K"_s, u"A"_s, u"L"_s};
    QTest::newRow("milestone not fetched") << GitHubScope::milestone(u"M1"_s) << QStringList();
    QTest::newRow("milestone gone") << GitHubScope::milestone(u"M9"_s) << QStringList();
}

void GitHubNavigatorTest::issuesOfAScope()
{
    QFETCH(GitHubScope, scope);
    QFETCH(QStringList, expected);
    GitHubNavigator nav;
    nav.setScope(scope);
    QCOMPARE(ids(nav.issues(world())), expected);
}

// Within a day the order is by repository and then by number: today gives alpha/x#2 (H), alpha/x#5
// (G), mika/notes#2 (B). Undated issues go by latest update, so F of 5 December precedes E of 1
// December. The seventh day still counts as within the seven days: C on the 16th is inside, D on
// the 17th is not.
void GitHubNavigatorTest::groupsByDueDay()
{
    const QList<GitHubNavigator::DueGroup> groups = GitHubNavigator::groups(world().issues, now);
    QStringList shown;
    for (const auto& g : groups)
        shown.append(g.name + u':' + ids(g.issues).join(u','));
    QCOMPARE(shown, (QStringList{u"期日を過ぎた:A"_s, u"今日:H,G,B"_s, u"この先7日:C"_s, u"その先:D"_s,
                                 u"期日なし:F,E"_s}));

    // Without undated issues there is no "期日なし"; with nothing at all, no group.
    QList<GitHubIssue> dated = world().issues;
    dated.removeIf([](const GitHubIssue& i) { return !i.due; });
    QCOMPARE(GitHubNavigator::groups(dated, now).last().name, u"その先"_s);
    QVERIFY(GitHubNavigator::groups({}, now).isEmpty());
}

// A query is split at spaces, and each word must occur somewhere in "repo#number title", ignoring
// case. Words may match in any order and in different parts of that text.
void GitHubNavigatorTest::search_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    const QStringList all{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s, u"G"_s, u"H"_s};
    QTest::newRow("empty") << QString() << all;
    // Spaces alone leave no words, and a query without words keeps the whole list.
    QTest::newRow("spaces only") << u"   "_s << all;
    QTest::newRow("capitals match small letters") << u"CRASH"_s << QStringList{u"C"_s};
    // The word is looked for as plain text, so "#12" is found in "zed/app#12" and also at the
    // start of "#120".
    QTest::newRow("number prefix") << u"#12"_s << QStringList{u"C"_s, u"D"_s};
    QTest::newRow("every word") << u"  app   slow "_s << QStringList{u"D"_s};
    // A single word may run across the border between repository and number: "notes#1" occurs in
    // "mika/notes#1", while B reads "mika/notes#2".
    QTest::newRow("repository and number") << u"notes#1"_s << QStringList{u"A"_s};
    QTest::newRow("owner in capitals") << u"beta/"_s << QStringList{u"F"_s};
    // Only a space splits words. The tab stays inside the one word "same<tab>day", which neither G
    // nor H contains.
    QTest::newRow("tab is no separator") << u"same\tday"_s << QStringList();
    QTest::newRow("nothing") << u"zzz"_s << QStringList();
}

void GitHubNavigatorTest::search()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    GitHubNavigator nav;
    nav.setScope(GitHubScope::all());
    nav.setQuery(query);
    QCOMPARE(ids(nav.issues(world())), expected);
}

// The scope limits the list first and the query then filters it, so a match outside the scope must
// not appear.
void GitHubNavigatorTest::searchWithinTheScope_data()
{
    QTest::addColumn<GitHubScope>("scope");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("due, by repository") << GitHubScope::due() << u"alpha"_s << QStringList{u"G"_s, u"H"_s};
    // E would match through "Logo" but has no day, so the due scope leaves it out. G drops out
    // because "alpha/x#5 same day" has no "o", while H has one in "too".
    QTest::newRow("due, undated left out") << GitHubScope::due() << u"o"_s
                                           << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"H"_s};
    QTest::newRow("project") << GitHubScope::project(u"Roadmap"_s) << u"lo"_s << QStringList{u"A"_s, u"E"_s};
    QTest::newRow("repository") << GitHubScope::repo(u"zed/app"_s) << u"s"_s << QStringList{u"C"_s, u"D"_s};
    // L is found although it exists only in the fetched list of M2, so the search cannot rely on
    // texts prepared for the store's issues alone.
    QTest::newRow("milestone") << GitHubScope::milestone(u"M2"_s) << u"open"_s << QStringList{u"L"_s};
}

void GitHubNavigatorTest::searchWithinTheScope()
{
    QFETCH(GitHubScope, scope);
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    GitHubNavigator nav;
    nav.setScope(scope);
    nav.setQuery(query);
    QCOMPARE(ids(nav.issues(world())), expected);
}

void GitHubNavigatorTest::searchFollowsTheStore()
{
    // The same navigator searches the store's issues as they are at each
    // call: retitled, added and removed ones too.
    GitHubNavigator nav;
    nav.setScope(GitHubScope::all());
    nav.setQuery(u"crash"_s);
    GitHubNavigator::Source s = world();
    QCOMPARE(ids(nav.issues(s)), QStringList{u"C"_s});
    // The title changes in place and the list keeps its length, so anything remembered from the
    // previous call must not be reused on the strength of an equal size.
    s.issues[0].title = u"Crash in login"_s;
    QCOMPARE(ids(nav.issues(s)), (QStringList{u"A"_s, u"C"_s}));
    s.issues.append(navIssue(u"N"_s, u"zed/app"_s, 130, u"crash again"_s, std::nullopt));
    QCOMPARE(ids(nav.issues(s)), (QStringList{u"A"_s, u"C"_s, u"N"_s}));
    // Removing the first issue shifts the others by one place. A text kept by position would now
    // belong to the wrong issue.
    s.issues.removeFirst();
    QCOMPARE(ids(nav.issues(s)), (QStringList{u"C"_s, u"N"_s}));
    nav.setQuery(u"crash app"_s);
    QCOMPARE(ids(nav.issues(s)), (QStringList{u"C"_s, u"N"_s}));
}

// Random issues and queries of letters that lowering changes in every way
// (capitals, one that lowers to two characters, letters beyond the first
// plane, the sign and digits of the number): the search with the store's
// texts, and with texts the navigator makes, keeps exactly the issues whose
// "repo#number title", lower-cased, holds every word.
void GitHubNavigatorTest::searchAgreesWithTheRuleOverRandomLists()
{
    const QStringList pieces{u"a"_s, u"B"_s, u"ß"_s, u"İ"_s, u"i"_s, u"Σ"_s, u"σ"_s, u"#"_s, u"1"_s, u"2"_s,
                             u"𐐀"_s, u"𐐨"_s, u"時"_s, u"/"_s, u" "_s, u"Ä"_s, u"ä"_s};
    for (quint32 seed = 1; seed <= 40; ++seed) {
        // Seeding from the loop counter gives each round its own data and makes a failure
        // repeatable from the seed in its message.
        QRandomGenerator random(seed);
        // Joins between 1 and most - 1 pieces, as the upper bound of bounded() is exclusive. A
        // piece may be a space, which is why the repository names have spaces removed and titles
        // do not.
        const auto text = [&](int most) {
            QString out;
            for (int n = random.bounded(1, most); n > 0; --n)
                out += pieces[random.bounded(int(pieces.size()))];
            return out;
        };
        GitHubNavigator::Source s;
        s.now = now;
        for (int i = 0; i < 30; ++i)
            s.issues.append(navIssue(QString::number(i), text(5).remove(u' ') + u"/"_s + text(4).remove(u' '),
                                     random.bounded(1, 130), text(8), std::nullopt));
        // Both sources hold the same issues and differ only in the prepared search texts, so the
        // two checks below must agree with the same expected list.
        GitHubNavigator::Source withTexts = s;
        withTexts.searchTexts = IssueSearchTexts(s.issues);
        for (int q = 0; q < 20; ++q) {
            QString query = text(5);
            // Purely random queries seldom match, so every second one is cut from an issue. A
            // match is still not certain: "ß" becomes "SS" in capitals and does not return when
            // lowered. The cut counts UTF-16 units and can also split a letter beyond the first
            // plane.
            if (q % 2) { // a piece of an issue's text, in capitals
                const GitHubIssue& issue = s.issues[random.bounded(int(s.issues.size()))];
                const QString whole = issue.repo + u"#"_s + QString::number(issue.number) + u" "_s + issue.title;
                const int from = random.bounded(int(whole.size()));
                query = whole.mid(from, random.bounded(1, 6)).toUpper();
            }
            const QStringList words = query.toLower().split(u' ', Qt::SkipEmptyParts);
            QStringList expected;
            for (const GitHubIssue& issue : s.issues) {
                const QString whole
                    = (issue.repo + u"#"_s + QString::number(issue.number) + u" "_s + issue.title).toLower();
                // The plain form of the search rule, worked out without the navigator. With no
                // words all_of is true, so a query of spaces expects every issue.
                if (std::all_of(words.begin(), words.end(), [&](const QString& w) { return whole.contains(w); }))
                    expected.append(issue.id);
            }
            GitHubNavigator nav;
            nav.setScope(GitHubScope::all());
            nav.setQuery(query);
            const QString where = u"seed %1, query \"%2\""_s.arg(seed).arg(query);
            // The message names the seed and the query, which a comparison of two id lists would
            // not show.
            QVERIFY2(ids(nav.issues(withTexts)) == expected, qPrintable(where));
            QVERIFY2(ids(nav.issues(s)) == expected, qPrintable(where));
        }
    }
}

void GitHubNavigatorTest::rowsKeepTheGroupOrderAsTheStoreChanges()
{
    // The rows of a scope are its issues in the groups' order, a search
    // keeping that order, however the store's list changed in between.
    GitHubNavigator nav;
    nav.setScope(GitHubScope::all());
    GitHubNavigator::Source s = world();
    // Reaches the order by another route, grouping the searched issues afresh on each call. The
    // captures are references, so it follows later changes to the source, the scope and the query.
    const auto grouped = [&] {
        QStringList out;
        for (const GitHubNavigator::DueGroup& g : GitHubNavigator::groups(nav.issues(s), now))
            out += ids(g.issues);
        return out;
    };
    QCOMPARE(ids(nav.items(s)), (QStringList{u"A"_s, u"H"_s, u"G"_s, u"B"_s, u"C"_s, u"D"_s, u"F"_s, u"E"_s}));
    nav.setQuery(u"same"_s);
    QCOMPARE(ids(nav.items(s)), (QStringList{u"H"_s, u"G"_s}));
    nav.setQuery(QString());
    // A day moved, an undated issue touched, one added with the same day.
    s.issues[3].due = u"2026-12-08"_s;
    // E is now newer than F (6 December against 5 December), so the two undated issues change
    // places.
    s.issues[4].updatedAt = QDateTime(QDate(2026, 12, 6), QTime(10, 0));
    s.issues.append(navIssue(u"N"_s, u"alpha/x"_s, 9, u"Overdue too"_s, u"2026-12-08"_s));
    // Three issues now share 8 December and are ordered by repository: N in alpha/x, A in
    // mika/notes, D in zed/app.
    QCOMPARE(ids(nav.items(s)), (QStringList{u"N"_s, u"A"_s, u"D"_s, u"H"_s, u"G"_s, u"B"_s, u"C"_s, u"E"_s, u"F"_s}));
    QCOMPARE(ids(nav.items(s)), grouped());
    // The scope comes first, since changing it would empty a query set before it.
    nav.setScope(GitHubScope::due());
    nav.setQuery(u"o"_s);
    QCOMPARE(ids(nav.items(s)), (QStringList{u"N"_s, u"A"_s, u"D"_s, u"H"_s, u"B"_s, u"C"_s}));
    QCOMPARE(ids(nav.items(s)), grouped());
}

// A project shows its milestones first and then the issues not covered by them. A names "v1" in
// mika/notes, which is M2, so the row for M2 stands in for it and A gets no row of its own.
void GitHubNavigatorTest::projectRows()
{
    GitHubNavigator nav;
    nav.setScope(GitHubScope::project(u"Roadmap"_s));
    const GitHubNavigator::Source s = world();
    QStringList milestones;
    for (const GitHubMilestone& m : GitHubNavigator::projectMilestones(u"Roadmap"_s, s))
        milestones.append(m.id);
    QCOMPARE(milestones, QStringList{u"M2"_s});
    // E's milestone "ghost" is not among the milestones: it is listed with the loose issues.
    QCOMPARE(ids(nav.projectLooseIssues(u"Roadmap"_s, s)), (QStringList{u"B"_s, u"E"_s}));
    QCOMPARE(ids(nav.items(s)), (QStringList{u"M2"_s, u"B"_s, u"E"_s}));
    QVERIFY(nav.items(s)[0].milestone());
}

// The fetched order is K, A, L. The closed K moves to the end, and A, whose closed state was never
// set, counts as open. A has a day and precedes the undated L.
void GitHubNavigatorTest::milestoneRowsOpenFirst()
{
    GitHubNavigator nav;
    nav.setScope(GitHubScope::milestone(u"M2"_s));
    QCOMPARE(ids(nav.items(world())), (QStringList{u"A"_s, u"L"_s, u"K"_s}));
}

// Each row gives a state, one key, and the state after it; "used" is what handle() returns. A key
// can be used without changing anything, as with up on the first row. An unused key must leave
// scope, column and selection as they were.
void GitHubNavigatorTest::keys_data()
{
    QTest::addColumn<bool>("ready");
    QTest::addColumn<Column>("column");
    QTest::addColumn<GitHubScope>("scope");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<Key>("key");
    QTest::addColumn<bool>("used");
    QTest::addColumn<GitHubScope>("scopeAfter");
    QTest::addColumn<Column>("columnAfter");
    QTest::addColumn<QString>("selectedAfter");

    const GitHubScope all = GitHubScope::all();
    const GitHubScope due = GitHubScope::due();
    const GitHubScope roadmap = GitHubScope::project(u"Roadmap"_s);
    // Rows of "all": A H G B C D F E.
    QTest::newRow("not ready") << false << Column::List << all << QString() << Key::Down << false << all
                               << Column::List << QString();
    QTest::newRow("not ready, sidebar") << false << Column::Sidebar << due << QString() << Key::Down << false
                                        << due << Column::Sidebar << QString();
    QTest::newRow("down without selection") << true << Column::List << all << QString() << Key::Down << true << all
                                            << Column::List << u"A"_s;
    QTest::newRow("up without selection") << true << Column::List << all << QString() << Key::Up << true << all
                                          << Column::List << u"A"_s;
    QTest::newRow("down") << true << Column::List << all << u"A"_s << Key::Down << true << all << Column::List
                          << u"H"_s;
    QTest::newRow("up") << true << Column::List << all << u"G"_s << Key::Up << true << all << Column::List << u"H"_s;
    QTest::newRow("up on the first row") << true << Column::List << all << u"A"_s << Key::Up << true << all
                                         << Column::List << u"A"_s;
    QTest::newRow("down on the last row") << true << Column::List << all << u"E"_s << Key::Down << true << all
                                          << Column::List << u"E"_s;
    // An unlisted selection has no place to move from, so the arrow starts at the first row, just
    // as with no selection.
    QTest::newRow("selection not among the rows") << true << Column::List << all << u"X"_s << Key::Down << true
                                                  << all << Column::List << u"A"_s;
    QTest::newRow("down in an empty list") << true << Column::List << GitHubScope::repo(u"no/one"_s) << QString()
                                           << Key::Down << false << GitHubScope::repo(u"no/one"_s) << Column::List
                                           << QString();
    QTest::newRow("left") << true << Column::List << all << u"A"_s << Key::Left << true << all << Column::Sidebar
                          << u"A"_s;
    QTest::newRow("right on an issue") << true << Column::List << all << u"A"_s << Key::Right << false << all
                                       << Column::List << u"A"_s;
    QTest::newRow("right without selection") << true << Column::List << roadmap << QString() << Key::Right << false
                                             << roadmap << Column::List << QString();
    // Opening a milestone row changes the scope but keeps the column and the selection. M2 stays
    // selected even though the new rows are A, L and K.
    QTest::newRow("right on a milestone row") << true << Column::List << roadmap << u"M2"_s << Key::Right << true
                                              << GitHubScope::milestone(u"M2"_s) << Column::List << u"M2"_s;
    QTest::newRow("return on a milestone row") << true << Column::List << roadmap << u"M2"_s << Key::Enter << true
                                               << GitHubScope::milestone(u"M2"_s) << Column::List << u"M2"_s;
    // M1 exists in the world but is no row of "all", so the key is left unused: a milestone opens
    // only from a row that shows it.
    QTest::newRow("return on a milestone not listed") << true << Column::List << all << u"M1"_s << Key::Enter
                                                      << false << all << Column::List << u"M1"_s;
    QTest::newRow("sidebar down") << true << Column::Sidebar << due << QString() << Key::Down << true << all
                                  << Column::Sidebar << QString();
    QTest::newRow("sidebar up on the first") << true << Column::Sidebar << due << QString() << Key::Up << true << due
                                             << Column::Sidebar << QString();
    QTest::newRow("sidebar down into the projects") << true << Column::Sidebar << all << QString() << Key::Down
                                                    << true << GitHubScope::project(u"Ops"_s) << Column::Sidebar
                                                    << QString();
    QTest::newRow("sidebar down on the last") << true << Column::Sidebar << GitHubScope::repo(u"zed/app"_s)
                                              << QString() << Key::Down << true << GitHubScope::repo(u"zed/app"_s)
                                              << Column::Sidebar << QString();
    // A scope missing from the sidebar counts like a missing selection in the list: even up lands
    // on the first entry.
    QTest::newRow("sidebar scope not listed") << true << Column::Sidebar << GitHubScope::milestone(u"M9"_s)
                                              << QString() << Key::Up << true << due << Column::Sidebar << QString();
    QTest::newRow("sidebar right selects the first row") << true << Column::Sidebar << all << QString() << Key::Right
                                                         << true << all << Column::List << u"A"_s;
    QTest::newRow("sidebar return keeps a listed selection") << true << Column::Sidebar << all << u"B"_s
                                                             << Key::Enter << true << all << Column::List << u"B"_s;
    // F has no day and so is no row of the due scope. Entering the list replaces such a selection
    // with the first row, whereas the listed B in the row above is kept.
    QTest::newRow("sidebar right replaces an unlisted selection") << true << Column::Sidebar << due << u"F"_s
                                                                  << Key::Right << true << due << Column::List
                                                                  << u"A"_s;
    // The issues of M1 are not fetched, so there are no rows. The column still changes and nothing
    // is selected.
    QTest::newRow("sidebar right into an empty list") << true << Column::Sidebar << GitHubScope::milestone(u"M1"_s)
                                                      << QString() << Key::Right << true
                                                      << GitHubScope::milestone(u"M1"_s) << Column::List
                                                      << QString();
    QTest::newRow("sidebar left") << true << Column::Sidebar << due << QString() << Key::Left << false << due
                                  << Column::Sidebar << QString();
}

void GitHubNavigatorTest::keys()
{
    QFETCH(bool, ready);
    QFETCH(Column, column);
    QFETCH(GitHubScope, scope);
    QFETCH(QString, selected);
    QFETCH(Key, key);
    QFETCH(bool, used);
    QFETCH(GitHubScope, scopeAfter);
    QFETCH(Column, columnAfter);
    QFETCH(QString, selectedAfter);

    GitHubNavigator::Source s = world();
    s.ready = ready;
    CalendarModel model(*m_clock);
    model.setSelected(selectionOf(s, selected));
    GitHubNavigator nav;
    nav.setScope(scope);
    nav.setColumn(column);
    QCOMPARE(nav.handle(key, s, model), used);
    QCOMPARE(nav.scope(), scopeAfter);
    QCOMPARE(nav.column(), columnAfter);
    // No selection reads as an empty string here, which matches how the table writes it.
    QCOMPARE(GitHubNavigator::selectionID(model).value_or(QString()), selectedAfter);
}

// Setting the scope that is already current must keep the query. A new navigator starts on due, so
// the first setScope changes nothing and the second one does.
void GitHubNavigatorTest::anotherScopeEmptiesTheQuery()
{
    GitHubNavigator nav;
    nav.setQuery(u"login"_s);
    nav.setScope(GitHubScope::due());
    QCOMPARE(nav.query(), u"login"_s);
    nav.setScope(GitHubScope::all());
    QCOMPARE(nav.query(), QString());

    // Also when the keyboard moves the scope.
    nav.setQuery(u"login"_s);
    CalendarModel model(*m_clock);
    // The column is still the sidebar, where up moves from "all" to "due". world() leaves ready at
    // its default, and this step counts on that being true.
    QVERIFY(nav.handle(Key::Up, world(), model));
    QCOMPARE(nav.scope(), GitHubScope::due());
    QCOMPARE(nav.query(), QString());
}

// The change is passed as a word and applied in the test after the navigator has already served
// rows and keys, which is when remembered rows could be out of date.
void GitHubNavigatorTest::arrowsFollowEveryChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("nothing") << QString();
    QTest::newRow("a day changed in place") << u"day"_s;
    QTest::newRow("an issue fewer") << u"fewer"_s;
    QTest::newRow("another query") << u"query"_s;
}

void GitHubNavigatorTest::arrowsFollowEveryChange()
{
    // The rows the arrows walk after a change are those of a navigator
    // that never saw the rows before it.
    QFETCH(QString, change);
    GitHubNavigator::Source s = world();
    CalendarModel model(*m_clock);
    GitHubNavigator nav;
    nav.setScope(GitHubScope::due());
    nav.setColumn(Column::List);
    // The rows are A, H, G, B, C, D. Reading them and then moving down and up gives the navigator
    // every chance to keep them, and leaves A selected again.
    const QList<GitHubNavigator::Item> before = nav.items(s);
    QVERIFY(before.size() > 3);
    model.setSelected(selectionOf(s, before[0].id()));
    QVERIFY(nav.handle(Key::Down, s, model));
    QCOMPARE(GitHubNavigator::selectionID(model).value_or(QString()), before[1].id());
    QVERIFY(nav.handle(Key::Up, s, model));
    QCOMPARE(GitHubNavigator::selectionID(model).value_or(QString()), before[0].id());

    // The row after the first one moves away, or goes.
    const QString second = before[1].id();
    // The row in question is H. With a day in 2027 it moves behind D, and when removed it is gone;
    // either way G becomes the row after A. The break right after the removal matters, as the
    // indexes have shifted.
    for (qsizetype i = 0; i < s.issues.size(); ++i) {
        if (s.issues[i].id != second)
            continue;
        if (change == u"day"_s)
            s.issues[i].due = u"2027-03-01"_s;
        else if (change == u"fewer"_s)
            s.issues.removeAt(i);
        break;
    }
    // Of the due rows only A and B contain an "i", so down from A must now reach B.
    if (change == u"query"_s)
        nav.setQuery(u"i"_s);
    // A navigator without a past supplies the expected rows. It gets its scope before the query,
    // as the reverse order would lose the query.
    GitHubNavigator fresh;
    fresh.setScope(GitHubScope::due());
    fresh.setQuery(nav.query());
    const QList<GitHubNavigator::Item> rows = fresh.items(s);
    QVERIFY(!rows.isEmpty());
    // Checks that the change really altered the rows; otherwise the last comparison would pass
    // without testing anything.
    if (change.isEmpty())
        QCOMPARE(rows, before);
    else
        QVERIFY(rows != before);
    const qsizetype at = rows.indexOf(before[0]);
    // Guards the access to the following row, and makes sure that A did not end up last.
    QVERIFY(at >= 0 && at + 1 < rows.size());
    QVERIFY(nav.handle(Key::Down, s, model));
    QCOMPARE(GitHubNavigator::selectionID(model).value_or(QString()), rows[at + 1].id());
}

void GitHubNavigatorTest::collapsedSectionsAreStored()
{
    UserDefaults::standard().setValue(GitHubNavigator::collapsedKey(), QJsonArray{u"repos"_s});
    GitHubNavigator nav;
    QCOMPARE(nav.collapsed(), QSet<QString>{u"repos"_s});
    QCOMPARE(names(nav.sidebarScopes(world())).mid(0, 2), (QStringList{u"due"_s, u"all"_s}));

    // The spy is set up after the first store, so it counts the writes of the toggles alone: two
    // toggles, two changes, even though the second restores the earlier set.
    QSignalSpy writes(&UserDefaults::standard(), &UserDefaults::changed);
    nav.toggle(u"milestones"_s);
    QCOMPARE(nav.collapsed(), (QSet<QString>{u"repos"_s, u"milestones"_s}));
    nav.toggle(u"milestones"_s);
    QCOMPARE(nav.collapsed(), QSet<QString>{u"repos"_s});
    QCOMPARE(writes.count(), 2);

    nav.toggle(u"owner:Beta"_s);
    UserDefaults::standard().reload();
    const QStringList stored = *UserDefaults::standard().stringList(GitHubNavigator::collapsedKey());
    // Compared as sets, so the order in which the keys are written does not matter.
    QCOMPARE(QSet<QString>(stored.begin(), stored.end()), (QSet<QString>{u"repos"_s, u"owner:Beta"_s}));
    // A second navigator has to find the sections that the first one left behind, as after a
    // restart.
    GitHubNavigator restarted;
    QCOMPARE(restarted.collapsed(), (QSet<QString>{u"repos"_s, u"owner:Beta"_s}));
}

// The class with Q_OBJECT is declared in a .cpp, so the moc output has to be included after it;
// without that the meta-object code would be undefined at link time.
TESSALY_TEST_MAIN(GitHubNavigatorTest)
#include "GitHubNavigatorTest.moc"
