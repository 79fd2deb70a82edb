/*
 * Checks the issue list against a fake GitHub, from the title and count in its bar to closing an
 * issue from a row. A test builds a World, or its own model and view, picks a scope on the
 * navigator and shows the view; clicks, keys and edits of the model then change the state, and the
 * rows' entries are read back as text. The clock decides which due section an issue falls into.
 * Delayed, held or scripted replies keep a load or a sync open long enough to look at the view
 * meanwhile.
 */
#include "github/GitHubModelHarness.h"

#include "design/BusyIndicator.h"
#include "design/LineLabel.h"
#include "design/OrbanaAppearance.h"
#include "design/WrapLabel.h"
#include "github_ui/GitHubNavigator.h"
#include "github_ui/ScopeMetaType.h"
#include "github_ui/IssueListView.h"
#include "github_ui/IssueRows.h"
#include "github_ui/MilestoneHeader.h"
#include "issues/views/CloseIssueSheet.h"
#include "model/CalendarModel.h"
#include "platform/UrlOpener.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;


namespace {

// The demo data of the fake around Wednesday 2026-12-09 (the harness's today).
struct World {
    GitHubModelHarness& h;
    std::unique_ptr<GitHubModel> github;
    std::unique_ptr<CalendarModel> model;
    GitHubNavigator nav;
    std::unique_ptr<IssueListView> view;

    // The fake is filled and signed in before the model is made, so that the first sync brings the
    // demo. With sync false the constructor does not wait for that sync.
    explicit World(GitHubModelHarness& harness, bool sync = true)
        : h(harness)
    {
        h.fake->seedDemo(QDate(2026, 12, 9));
        h.signIn();
        github = h.model();
        if (sync)
            GitHubModelHarness::settle(*github);
        model = std::make_unique<CalendarModel>(*h.clock);
    }
    // The view works on both models and the navigator, so it goes first. A World is a local of its
    // test and is therefore gone before cleanup() stops the harness.
    ~World()
    {
        view.reset();
        github.reset();
    }
    // A scope set on nav before this call is the one the view opens with; one set later has to
    // reach the open view through the navigator.
    void show()
    {
        view = std::make_unique<IssueListView>(*model, *github, nav);
        view->resize(760, 600);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    IssueRows* rows() const { return view->rows(); }
    // Gives the section headers in order, with "!" added to those marked as a warning.
    QStringList headers() const
    {
        QStringList out;
        for (const IssueRows::Entry& e : rows()->entries()) {
            if (e.kind == IssueRows::Entry::Kind::Header)
                out.append(e.text + (e.warn ? u"!"_s : QString()));
        }
        return out;
    }
    // Gives an issue's title, a milestone's title after "⚑ ", or the text of a note such as
    // "見つかりません". Headers are skipped, so a position here is not an index into entries().
    QStringList titles() const
    {
        QStringList out;
        for (const IssueRows::Entry& e : rows()->entries()) {
            if (e.issue)
                out.append(e.issue->title);
            else if (e.milestone)
                out.append(u"⚑ "_s + e.milestone->title);
            else if (e.kind == IssueRows::Entry::Kind::Note)
                out.append(e.text);
        }
        return out;
    }
    // The index counts headers as well and is the one chipText(), entryRect() and click() take. It
    // is -1 when no row has the title. Ask again after a change, since rows move.
    qsizetype indexOf(const QString& title) const
    {
        const QList<IssueRows::Entry>& entries = rows()->entries();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if ((entries[i].issue && entries[i].issue->title == title)
                || (entries[i].milestone && entries[i].milestone->title == title))
                return i;
        }
        return -1;
    }
    // A copy, so it stays usable when a sync replaces the store's list. An unknown title gives a
    // default-made milestone and no failure.
    GitHubMilestone milestone(const QString& title) const
    {
        for (const GitHubMilestone& m : github->milestones()) {
            if (m.title == title)
                return m;
        }
        return {};
    }
    // The store's list drops an issue when it is closed, and this then gives a default-made one.
    // Take the id beforehand if it is needed after a close.
    GitHubIssue issue(const QString& title) const
    {
        for (const GitHubIssue& i : github->issues()) {
            if (i.title == title)
                return i;
        }
        return {};
    }
    // Hits the row 300 pixels from its left edge, which selects it, or the centre of its chip,
    // which opens the due-date editor.
    void click(qsizetype index, bool onChip = false)
    {
        const QRect r = onChip ? rows()->chipRect(index) : rows()->entryRect(index);
        const QPoint at = onChip ? r.center() : QPoint(r.left() + 300, r.center().y());
        QTest::mouseClick(rows(), Qt::LeftButton, {}, at);
    }
};

} // namespace

class IssueListViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }
    // QtTest calls this before each row of test data too, and does not run the test for that row
    // when the check fails.
    void init() { QVERIFY(h.start()); }
    void cleanup()
    {
        // rowsSelectAndAct() installs a handler that refers to a local list. It must not stay
        // installed once that test has returned, be it at the end or at a failed check.
        UrlOpener::setHandlerForTesting({});
        h.stop();
    }

    void titlesAndCounts_data();
    void titlesAndCounts();
    void countFollowsTheTitle_data();
    void countFollowsTheTitle();
    void dueGroups();
    void searchThatFindsNothing();
    void searchKeepsWhatTheRuleNames_data();
    void searchKeepsWhatTheRuleNames();
    void hiddenListLetsTheOldIssuesGo_data();
    void hiddenListLetsTheOldIssuesGo();
    void progressWhileTheFirstSyncRuns();
    void projectListsItsMilestonesFirst();
    void milestoneScopeLoadsItsIssues();
    void rememberedListStaysWhenTheLoadFails();
    void lateLoadShowsNothing();
    void closeInsideAMilestoneShowsItClosed();
    void dueChangeInsideAMilestoneShows();
    void vanishedMilestone();
    void rowsSelectAndAct();
    void closeFromTheRowIsSentOnce();
    void editsDuringASyncStayInTheRows_data();
    void editsDuringASyncStayInTheRows();
    void keyboardSelectionScrollsIntoView();
    void arrowUpKeepsTheRowBelowThePinnedHeader();

private:
    GitHubModelHarness h;
};

void IssueListViewTest::titlesAndCounts_data()
{
    QTest::addColumn<GitHubScope>("scope");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("count");
    // The due scope leaves out the two undated issues: 8 - 2 = 6.
    QTest::newRow("due") << GitHubScope::due() << u"期日のあるイシュー"_s << u"6件"_s;
    QTest::newRow("all") << GitHubScope::all() << u"すべてのイシュー"_s << u"8件"_s;
    QTest::newRow("repo") << GitHubScope::repo(u"acme/widgets"_s) << u"acme/widgets"_s << u"2件"_s;
    QTest::newRow("project") << GitHubScope::project(u"ロードマップ"_s) << u"ロードマップ"_s
                             << u"マイルストーン 2・イシュー 2件"_s;
    // An id the store does not know gets a general title and an empty count, not 0件.
    QTest::newRow("unknown milestone") << GitHubScope::milestone(u"nothing"_s) << u"マイルストーン"_s << QString();
}

void IssueListViewTest::titlesAndCounts()
{
    QFETCH(GitHubScope, scope);
    QFETCH(QString, title);
    QFETCH(QString, count);
    World w(h);
    w.nav.setScope(scope);
    w.show();
    QCOMPARE(w.view->titleLabel()->text(), title);
    QCOMPARE(w.view->countLabel()->text(), count);
}

void IssueListViewTest::countFollowsTheTitle_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("cut");
    // The same title fits at 760 and must be cut at 440, where count and search field leave it too
    // little room.
    QTest::newRow("wide") << 760 << false;
    QTest::newRow("narrow") << 440 << true;
}

void IssueListViewTest::countFollowsTheTitle()
{
    QFETCH(int, width);
    QFETCH(bool, cut);
    World w(h);
    w.nav.setScope(GitHubScope::project(u"ロードマップ"_s));
    w.show();
    w.view->resize(width, 600);
    // The positions below are only read once the new width has arrived.
    QTRY_COMPARE(w.view->width(), width);
    QLabel* count = w.view->countLabel();
    QWidget* title = w.view->titleLabel();
    QLineEdit* search = w.view->searchField();
    // The count stands right after the title (the bar's spacing of 12), the
    // search field after both; nothing overlaps.
    const int titleRight = title->mapTo(w.view.get(), QPoint(title->width(), 0)).x();
    // All edges are mapped into the view, so they can be compared whatever the parents of the
    // three widgets are.
    const int countLeft = count->mapTo(w.view.get(), QPoint(0, 0)).x();
    const int countRight = countLeft + count->width();
    const int searchLeft = search->mapTo(w.view.get(), QPoint(0, 0)).x();
    QCOMPARE(countLeft - titleRight, 12);
    QVERIFY(countRight <= searchLeft);
    // When room is short the title gives way; the count keeps its full width.
    QCOMPARE(count->width(), count->sizeHint().width());
    // The title is whole when there is room, else cut with an ellipsis.
    const QString shown = w.view->titleLabel()->shownText();
    if (cut) {
        QVERIFY2(shown.endsWith(u'…'), qPrintable(shown));
    } else {
        QCOMPARE(shown, u"ロードマップ"_s);
        QCOMPARE(title->width(), title->sizeHint().width());
    }
}

void IssueListViewTest::dueGroups()
{
    World w(h);
    w.show();
    // Overdue (12/8), today, the next seven days, later.
    QCOMPARE(w.headers(), (QStringList{u"期日を過ぎた（1）!"_s, u"今日（1）"_s, u"この先7日（2）"_s, u"その先（2）"_s}));
    // Due the day before today, so the chip adds 過ぎ and the row is overdue. An issue due today has
    // a section of its own and is not overdue yet.
    const qsizetype late = w.indexOf(u"通知の時刻がずれる"_s);
    QCOMPARE(w.rows()->chipText(late), u"12/8 過ぎ"_s);
    QVERIFY(w.rows()->overdue(late));
    const qsizetype today = w.indexOf(u"Fix the login page"_s);
    QCOMPARE(w.rows()->chipText(today), u"12/9"_s);
    QVERIFY(!w.rows()->overdue(today));
    QCOMPARE(w.rows()->secondaryText(today), u"widgets#1 bug p1 ⚑ Sprint 7"_s);

    // The four dated sections hold 1 + 1 + 2 + 2 = 6 issues; this scope adds the 2 undated ones in
    // a last section, 8 in all.
    w.nav.setScope(GitHubScope::all());
    QCOMPARE(w.headers().last(), u"期日なし（2）"_s);
    const qsizetype undated = w.indexOf(u"設定画面の文言を見直す"_s);
    QCOMPARE(w.rows()->chipText(undated), u"＋ 期日"_s);
}

void IssueListViewTest::searchThatFindsNothing()
{
    World w(h);
    w.show();
    QTest::keyClicks(w.view->searchField(), u"ZZZ"_s);
    QCOMPARE(w.nav.query(), u"ZZZ"_s);
    // A search without a match counts as 0件, unlike a milestone still loading, whose count is
    // empty.
    QCOMPARE(w.view->countLabel()->text(), u"0件"_s);
    QCOMPARE(w.titles(), QStringList{u"見つかりません"_s});
    w.view->searchField()->clear();
    QTest::keyClicks(w.view->searchField(), u"LOGIN"_s);
    QCOMPARE(w.titles(), QStringList{u"Fix the login page"_s});
    // Another scope empties the search, and the field with it.
    w.nav.setScope(GitHubScope::all());
    QCOMPARE(w.view->searchField()->text(), QString());
}

void IssueListViewTest::searchKeepsWhatTheRuleNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("capitals match small letters") << u"CRASH"_s;
    QTest::newRow("a number as a prefix") << u"#12"_s;
    QTest::newRow("repository, sign and number") << u"s#12"_s;
    QTest::newRow("owner written in capitals") << u"BETA/lib#4"_s;
    QTest::newRow("every word, anywhere") << u"app slow"_s;
    // A space stands between number and title, so this finds a title 12crash, but not an issue
    // number 12 whose title starts with crash.
    QTest::newRow("no word spans number and title") << u"12crash"_s;
    QTest::newRow("accented capitals") << u"ÄRGER"_s;
    QTest::newRow("Greek capitals") << u"ΣΦΑΛΜΑ"_s;
    // Lower-casing İ gives an i followed by a combining dot, so query and text have to be lowered
    // in the same way to meet.
    QTest::newRow("a capital that lowers to two characters") << u"İST"_s;
    QTest::newRow("beyond the first plane") << u"𐐀"_s;
    QTest::newRow("Japanese") << u"時刻"_s;
    QTest::newRow("a word through the sign") << u"app#"_s;
    // The spaces stay in the navigator's query; splitting it drops the empty parts.
    QTest::newRow("spaces around") << u"  notes  "_s;
}

// Typed into the search field, a query leaves exactly the issues whose
// repo + "#" + number + " " + title, lower-cased, holds every word of it
// lower-cased (split at spaces): after the sync, after an edit of one of
// them, and after a sync that retitled one.
void IssueListViewTest::searchKeepsWhatTheRuleNames()
{
    QFETCH(QString, typed);
    FakeGitHub& f = *h.fake;
    for (const QString& repo : {u"zed/app"_s, u"mika/notes"_s, u"Beta/Lib"_s, u"ISTANBUL/İst"_s})
        f.addRepo(repo, f.now.addDays(-1));
    const QStringList titles{u"Crash on start"_s, u"Slow scroll"_s, u"Ärger mit Übersetzung"_s, u"ΣΦΑΛΜΑ"_s,
                             u"İstanbul office"_s, u"𐐀𐐁 letters"_s, u"通知の時刻がずれる"_s, u"Same day"_s,
                             u"crash again"_s, u"API design"_s, u"Fix login"_s, u"12crash"_s, u"Docs"_s};
    // Thirteen titles over four repositories: each title in each of them.
    for (int i = 0; i < 60; ++i) {
        // 4 and 13 share no factor, so the first 52 issues hold each pair of repository and title
        // once.
        const QString repo = QStringList{u"zed/app"_s, u"mika/notes"_s, u"Beta/Lib"_s, u"ISTANBUL/İst"_s}[i % 4];
        // From i = 13 on the number is added to keep titles apart, as in "Crash on start 13".
        // Every third issue carries a due mark whose day ends in i % 10: i = 27 falls on
        // 2026-12-17.
        f.addIssue(repo, titles[i % titles.size()] + (i >= titles.size() ? u" "_s + QString::number(i) : QString()),
                   i % 3 ? QString() : u"<!-- tessaly-due: 2026-12-1%1 -->"_s.arg(i % 10));
    }
    // The model is built by hand because a World would add its demo issues to the 60.
    h.signIn();
    auto github = h.model();
    QVERIFY(GitHubModelHarness::settle(*github));
    QCOMPARE(github->issues().size(), 60);
    CalendarModel model(*h.clock);
    GitHubNavigator nav;
    nav.setScope(GitHubScope::all());
    IssueListView view(model, *github, nav);
    view.resize(760, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // Works the rule out afresh from the store's current issues, independently of the view. Both
    // id lists are sorted, since the view puts its rows in due sections.
    const auto expected = [&] {
        const QStringList words = typed.toLower().split(u' ', Qt::SkipEmptyParts);
        QStringList ids;
        for (const GitHubIssue& issue : github->issues()) {
            const QString text = (issue.repo + u"#"_s + QString::number(issue.number) + u" "_s + issue.title).toLower();
            if (std::all_of(words.begin(), words.end(), [&](const QString& w) { return text.contains(w); }))
                ids.append(issue.id);
        }
        ids.sort();
        return ids;
    };
    const auto shown = [&] {
        QStringList ids;
        for (const IssueRows::Entry& e : view.rows()->entries())
            if (e.issue)
                ids.append(e.issue->id);
        ids.sort();
        return ids;
    };
    // Empties the field and types character by character, so the search also passes through the
    // shorter queries on the way.
    const auto typeIt = [&] {
        view.searchField()->clear();
        view.searchField()->setFocus();
        // Keys for what a keyboard types, an input method's commit for
        // the rest, as a user's input method hands it over.
        for (const QChar c : typed) {
            // Decided for each UTF-16 unit: 𐐀 consists of two units and arrives as two commits,
            // which together must give the typed text again.
            if (c.unicode() < 0x80) {
                QTest::keyClicks(view.searchField(), QString(c));
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QString(c));
                QApplication::sendEvent(view.searchField(), &commit);
            }
        }
        QCOMPARE(nav.query(), typed);
    };

    typeIt();
    // Guards the comparison: without a match two empty lists would agree and prove nothing.
    QVERIFY(!expected().isEmpty());
    QCOMPARE(shown(), expected());

    // An edit of one of the issues (its due day) changes the store's list.
    test::await(github->setDue(github->issues()[5], QDateTime(QDate(2026, 12, 20), QTime(12, 0))));
    // First the field is left alone, so the rows of the standing query have to follow the edit;
    // then the query is typed again and searched anew. Both must give the same issues.
    QTRY_COMPARE(shown(), expected());
    typeIt();
    QCOMPARE(shown(), expected());

    // A later sync retitles one and closes another.
    h.pass(std::chrono::seconds(600));
    f.issue(github->issues()[2].id)->title = u"CRASH and Ärger, #12"_s;
    f.issue(github->issues()[2].id)->updatedAt = f.now;
    f.issue(github->issues()[7].id)->closed = true;
    f.issue(github->issues()[7].id)->updatedAt = f.now;
    // Until this reload only the fake has changed, so the positions 2 and 7 above still meant the
    // same issues on each line.
    test::await(github->reload());
    QCOMPARE(github->issues().size(), 59);
    QTRY_COMPARE(shown(), expected());
    typeIt();
    QCOMPARE(shown(), expected());
}

void IssueListViewTest::hiddenListLetsTheOldIssuesGo_data()
{
    QTest::addColumn<GitHubScope>("scope");
    QTest::addColumn<QString>("query");
    QTest::newRow("due") << GitHubScope::due() << QString();
    QTest::newRow("all, searched") << GitHubScope::all() << u"o"_s;
    QTest::newRow("a repository") << GitHubScope::repo(u"acme/widgets"_s) << QString();
}

// A list hidden with its tab holds nothing of the store's issues once a
// sync has replaced them: the rows and the navigator's kept lists let the
// old list go at once, not when the tab is shown again.
void IssueListViewTest::hiddenListLetsTheOldIssuesGo()
{
    QFETCH(GitHubScope, scope);
    QFETCH(QString, query);
    World w(h);
    w.nav.setScope(scope);
    w.show();
    if (!query.isEmpty())
        QTest::keyClicks(w.view->searchField(), query);
    // The arrows walk the kept rows.
    w.nav.setColumn(GitHubNavigator::Column::List);
    w.nav.handle(GitHubNavigator::Key::Down, *w.github, *w.model);
    QVERIFY(!w.rows()->entries().isEmpty());
    const QString retitled = w.rows()->entries().constLast().issue->id;

    w.view->setDormant(true);
    w.view->hide();
    // A QList copy shares its data with the list it came from, so isDetached() is false while
    // anyone else holds that data. It turns true only when old is the last holder, which means
    // that the store, the rows and the navigator have all let go.
    QList<GitHubIssue> old = w.github->issues();
    QVERIFY(!old.isDetached());
    h.pass(std::chrono::seconds(600));
    h.fake->issue(retitled)->title = u"Renamed while hidden"_s;
    h.fake->issue(retitled)->updatedAt = h.fake->now;
    test::await(w.github->reload());
    QVERIFY(GitHubModelHarness::settle(*w.github));
    QTRY_VERIFY(old.isDetached());
    old = {};

    w.view->setDormant(false);
    w.view->show();
    // The new title has no "o" in it, so under the query "o" the row may rightly be missing; it is
    // only required where nothing is searched.
    QVERIFY(w.titles().contains(u"Renamed while hidden"_s) || !query.isEmpty());
}

void IssueListViewTest::progressWhileTheFirstSyncRuns()
{
    // Set before the model exists, so that its first sync is slow enough to see the view while it
    // loads.
    h.fake->delayMs = 300;
    World w(h, false);
    w.show();
    QVERIFY(w.github->loading());
    QVERIFY(w.view->progress());
    QVERIFY(w.rows()->entries().isEmpty());
    QVERIFY(GitHubModelHarness::settle(*w.github));
    QVERIFY(!w.view->progress());
    QCOMPARE(w.headers().size(), 4);
}

void IssueListViewTest::projectListsItsMilestonesFirst()
{
    World w(h);
    w.nav.setScope(GitHubScope::project(u"ロードマップ"_s));
    w.show();
    // Only the milestones are listed. The project's two issues are counted in the bar but get no
    // rows of their own.
    QCOMPARE(w.headers(), QStringList{u"マイルストーン（2）"_s});
    QCOMPARE(w.titles(), (QStringList{u"⚑ v1.2"_s, u"⚑ ベータ版"_s}));
    const qsizetype v12 = w.indexOf(u"v1.2"_s);
    QCOMPARE(w.rows()->secondaryText(v12), u"tessaly・開いているイシュー 2件"_s);
    QCOMPARE(w.rows()->chipText(v12), u"12/16"_s);

    // "中を見る" opens the milestone's scope and focuses the list; the search goes.
    w.nav.setQuery(u"x"_s);
    QTest::mouseClick(w.rows(), Qt::LeftButton, {}, w.rows()->enterRect(v12).center());
    QCOMPARE(w.nav.scope(), GitHubScope::milestone(w.milestone(u"v1.2"_s).id));
    QCOMPARE(w.nav.column(), GitHubNavigator::Column::List);
    QCOMPARE(w.nav.query(), QString());
}

void IssueListViewTest::milestoneScopeLoadsItsIssues()
{
    h.fake->delayMs = 150;
    World w(h);
    const GitHubMilestone v12 = w.milestone(u"v1.2"_s);
    w.nav.setScope(GitHubScope::milestone(v12.id));
    w.show();
    QCOMPARE(w.view->titleLabel()->text(), u"⚑ v1.2"_s);
    // The title is known from the synced milestone at once; the count has to wait for the
    // milestone's issues, which come with a load of their own.
    QCOMPARE(w.view->countLabel()->text(), QString());
    QVERIFY(w.view->milestoneHeader());
    QVERIFY(w.view->progress());
    QVERIFY(!w.view->milestoneHeader()->progressRow()->isVisibleTo(w.view.get()));

    QVERIFY(waitUntil([&] { return w.view->milestoneIssues().has_value(); }));
    QVERIFY(!w.view->progress());
    QCOMPARE(w.view->countLabel()->text(), u"3件"_s);
    // A milestone lists its closed issues too: 2 open + 1 closed give the 3件 above, and 1 / 3
    // gives 33%.
    QCOMPARE(w.headers(), QStringList{u"イシュー（開いている 2・閉じた 1）"_s});
    QCOMPARE(w.titles().last(), u"初回起動の同意画面"_s);
    QCOMPARE(w.view->milestoneHeader()->progressText(), u"1 / 3 件を閉じた（33%）"_s);
    QCOMPARE(w.view->milestoneHeader()->repoLabel()->text(), u"morvik/tessaly のマイルストーン"_s);
}

void IssueListViewTest::rememberedListStaysWhenTheLoadFails()
{
    World w(h);
    const GitHubMilestone v12 = w.milestone(u"v1.2"_s);
    // This load makes the store remember the list of v1.2. It has to be finished before the 502 is
    // scripted, or it would be the request that gets it.
    const QList<GitHubIssue> remembered = test::await(w.github->issues(v12));
    h.fake->scriptNext(u"/graphql"_s, RawReply::json(502, "down"));
    w.nav.setScope(GitHubScope::milestone(v12.id));
    w.show();
    QCOMPARE(w.view->milestoneIssues(), std::optional(remembered)); // at once
    // The failure is recorded, but the remembered list stays in place and no label is shown for
    // it.
    QVERIFY(waitUntil([&] { return w.view->loadFailure().has_value(); }));
    QCOMPARE(w.view->milestoneIssues(), std::optional(remembered));
    QVERIFY(!w.view->failureLabel());

    // Without a remembered list the failure shows in place of the progress.
    const GitHubMilestone beta = w.milestone(u"ベータ版"_s);
    // The first 502 is used up by the load above, so this one needs its own.
    h.fake->scriptNext(u"/graphql"_s, RawReply::json(502, "down"));
    w.nav.setScope(GitHubScope::milestone(beta.id));
    QVERIFY(waitUntil([&] { return w.view->failureLabel() != nullptr; }));
    QVERIFY(!w.view->progress());
    QVERIFY(!w.view->failureLabel()->text().isEmpty());
}

void IssueListViewTest::lateLoadShowsNothing()
{
    h.fake->delayMs = 200;
    World w(h);
    const GitHubMilestone v12 = w.milestone(u"v1.2"_s);
    const GitHubMilestone sprint = w.milestone(u"Sprint 7"_s);
    w.nav.setScope(GitHubScope::milestone(v12.id));
    w.show();
    // 50 ms are well within the delay of 200 ms, so v1.2 is still loading when the scope changes.
    QTest::qWait(50);
    w.nav.setScope(GitHubScope::milestone(sprint.id));
    // The first load ends while the second milestone is shown: nothing of it shows.
    QVERIFY(waitUntil([&] { return w.github->cachedIssues(v12).has_value(); }));
    // The late answer is kept in the store under v1.2, while the view goes on waiting for Sprint
    // 7, whose load began about 50 ms later.
    QVERIFY(!w.github->cachedIssues(sprint));
    QVERIFY(!w.view->milestoneIssues());
    QVERIFY(w.view->progress());
    QVERIFY(waitUntil([&] { return w.view->milestoneIssues().has_value(); }));
    QCOMPARE(w.titles(), (QStringList{u"Fix the login page"_s, u"Dark mode"_s}));
    QCOMPARE(w.view->milestoneHeader()->milestone().id, sprint.id);
}

void IssueListViewTest::closeInsideAMilestoneShowsItClosed()
{
    World w(h);
    const GitHubMilestone v12 = w.milestone(u"v1.2"_s);
    w.nav.setScope(GitHubScope::milestone(v12.id));
    w.show();
    QVERIFY(waitUntil([&] { return w.view->milestoneIssues().has_value(); }));
    const QString title = u"週表示で終日予定が重なる"_s;
    // The close button belongs to the selected row, so the row has to be clicked first.
    w.click(w.indexOf(title));
    QCOMPARE(GitHubNavigator::selectionID(*w.model), std::optional(w.issue(title).id));
    QVERIFY(w.rows()->closeButton());
    QTest::mouseClick(w.rows()->closeButton(), Qt::LeftButton);
    QVERIFY(w.view->closeSheet());
    QCOMPARE(w.view->closing()->title, title);
    CloseIssueSheet* sheet = w.view->closeSheet();
    sheet->memoEditor()->setPlainText(u"帯の高さを直した"_s);
    sheet->closeIssue();
    QVERIFY(waitUntil([&] { return !w.view->closeSheet(); }));
    QVERIFY(!w.view->closing());

    // The row shows the issue closed, without a close button: no second memo.
    const qsizetype row = w.indexOf(title);
    // In a milestone's scope a closed issue keeps its row, while the lists of open issues drop it.
    // The index is looked up again because the rows have changed.
    QCOMPARE(w.rows()->entries()[row].issue->closed, std::optional(true));
    QCOMPARE(w.headers(), QStringList{u"イシュー（開いている 1・閉じた 2）"_s});
    QCOMPARE(w.rows()->secondaryText(row), u"tessaly#1・閉じています bug ⚑ v1.2"_s);
    QVERIFY(w.rows()->linkButton());
    QVERIFY(!w.rows()->closeButton());
    // 2 / 3 is 66.7%, so the share is rounded and not cut.
    QCOMPARE(w.view->milestoneHeader()->progressText(), u"2 / 3 件を閉じた（67%）"_s);
    QCOMPARE(h.fake->issue(w.rows()->entries()[row].issue->id)->comments.size(), 1);
}

void IssueListViewTest::dueChangeInsideAMilestoneShows()
{
    World w(h);
    const GitHubMilestone v12 = w.milestone(u"v1.2"_s);
    w.nav.setScope(GitHubScope::milestone(v12.id));
    w.show();
    QVERIFY(waitUntil([&] { return w.view->milestoneIssues().has_value(); }));
    const QString title = u"週表示で終日予定が重なる"_s;
    QCOMPARE(w.rows()->chipText(w.indexOf(title)), u"12/11"_s);
    // The milestone's list was loaded apart from the store's open issues, yet the edit has to
    // reach it. No wait follows: the chip must be right as soon as the edit is done.
    test::await(w.github->setDue(w.issue(title), QDateTime(QDate(2026, 12, 24), QTime(12, 0))));
    QCOMPARE(w.rows()->chipText(w.indexOf(title)), u"12/24"_s);
}

void IssueListViewTest::vanishedMilestone()
{
    World w(h);
    w.nav.setScope(GitHubScope::milestone(u"gone"_s));
    // The log is emptied before the view exists, so a load started by showing it would be seen at
    // the end.
    h.fake->clearLog();
    w.show();
    QCOMPARE(w.titles(), QStringList{u"このマイルストーンは閉じたか、見つかりません"_s});
    QVERIFY(!w.view->milestoneHeader());
    QVERIFY(!w.view->progress());
    // Gives a request that is sent late the time to appear in the log.
    QTest::qWait(50);
    QVERIFY(h.fake->requests(u"/graphql"_s).isEmpty()); // no load
}

void IssueListViewTest::rowsSelectAndAct()
{
    World w(h);
    w.show();
    QList<QUrl> opened;
    // Takes the place of the desktop's opener: the address is noted, and nothing is opened.
    UrlOpener::setHandlerForTesting([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    const QString title = u"Fix the login page"_s;
    const qsizetype row = w.indexOf(title);
    w.click(row);
    QCOMPARE(w.nav.column(), GitHubNavigator::Column::List);
    QCOMPARE(GitHubNavigator::selectionID(*w.model), std::optional(w.issue(title).id));
    QVERIFY(w.rows()->focused());

    // The chip opens the due-date editor with the issue's day.
    QVERIFY(!w.github->editing());
    w.click(row, true);
    QVERIFY(w.github->editing());
    QCOMPARE(w.github->editing()->issue->id, w.issue(title).id);
    QCOMPARE(w.github->editing()->day->date(), QDate(2026, 12, 9));
    QCOMPARE(w.rows()->toolTipAt(w.rows()->chipRect(row).center()), u"期日を変える"_s);

    // A double click opens the issue on GitHub.
    const QPoint at(w.rows()->entryRect(row).left() + 300, w.rows()->entryRect(row).center().y());
    QTest::mouseDClick(w.rows(), Qt::LeftButton, {}, at);
    // Exactly one entry: the double click opens the issue once, and the single clicks before it
    // opened nothing.
    QCOMPARE(opened, QList<QUrl>{QUrl(w.issue(title).url)});

    // The close action opens the sheet for exactly that issue.
    w.view->askToClose(w.issue(u"Dark mode"_s));
    // The selected row is a different issue: askToClose() goes by the one it is given.
    QCOMPARE(w.view->closeSheet()->issue().title, u"Dark mode"_s);
    w.view->closeSheet()->close();
    QVERIFY(waitUntil([&] { return !w.view->closing(); }));
}

void IssueListViewTest::closeFromTheRowIsSentOnce()
{
    World w(h);
    w.show();
    const QString title = u"Fix the login page"_s;
    // Taken now, because issue() no longer finds the title once the issue is closed.
    const QString id = w.issue(title).id;
    const qsizetype commentsBefore = h.fake->issue(id)->comments.size();
    w.click(w.indexOf(title));
    QVERIFY(w.rows()->closeButton());
    QVERIFY(!w.rows()->closeProgress());

    // GitHub is slow: the memo is sent, and the sheet dismissed with Escape.
    h.fake->hold();
    QTest::mouseClick(w.rows()->closeButton(), Qt::LeftButton);
    CloseIssueSheet* sheet = w.view->closeSheet();
    QVERIFY(sheet);
    // As the desktop makes it the window the keys go to.
    sheet->activateWindow();
    QVERIFY(waitUntil([&] { return QApplication::activeWindow() == sheet; }));
    const QString memo = u"入力欄の検査を直した"_s;
    sheet->memoEditor()->setPlainText(memo);
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    // Escape only dismisses the sheet. The close it started goes on without it.
    QTest::keyClick(sheet->memoEditor(), Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return !w.view->closeSheet(); }));

    // The row shows the close under way, and its button opens the sheet on
    // that close: its memo, its progress, nothing more to send.
    QVERIFY(w.rows()->closeProgress());
    QVERIFY(w.rows()->closeProgress()->isVisible());
    QVERIFY(w.rows()->closeButton());
    // Progress and button show at the same time, so each needs its own place in the row.
    QVERIFY(!w.rows()->closeProgress()->geometry().intersects(w.rows()->closeButton()->geometry()));
    QTest::mouseClick(w.rows()->closeButton(), Qt::LeftButton);
    sheet = w.view->closeSheet();
    QVERIFY(sheet);
    // The new sheet joins the close already under way, so the memo is there without being typed
    // again.
    QCOMPARE(sheet->memo(), memo);
    QVERIFY(sheet->saving());
    QVERIFY(sheet->progress()->isVisible());
    QVERIFY(!sheet->closeButton()->isEnabled());
    // A click on a disabled button must send nothing; a second send would show in the counts of 1
    // below.
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);

    h.fake->release();
    QVERIFY(waitUntil([&] { return !w.view->closeSheet(); }));
    QCOMPARE(h.graphQLCount(u"addComment"_s), 1);
    QCOMPARE(h.graphQLCount(u"closeIssue"_s), 1);
    // Compared with the number before, so comments the demo issue may already have do not matter.
    QCOMPARE(h.fake->issue(id)->comments.size(), commentsBefore + 1);
    QCOMPARE(h.fake->issue(id)->comments.last().body, memo);
    QVERIFY(h.fake->issue(id)->closed);
    // Closed, it leaves the open issues.
    QCOMPARE(w.indexOf(title), -1);
    QVERIFY(!w.rows()->closeProgress());
}

void IssueListViewTest::editsDuringASyncStayInTheRows_data()
{
    QTest::addColumn<bool>("full");
    // The flag picks the time that passes before the sync: two days lead to a full one, 600
    // seconds to an incremental one.
    QTest::newRow("full sync") << true;
    QTest::newRow("incremental sync") << false;
}

void IssueListViewTest::editsDuringASyncStayInTheRows()
{
    QFETCH(bool, full);
    World w(h);
    w.nav.setScope(GitHubScope::all());
    w.show();
    const QString closed = u"Fix the login page"_s;
    const QString dated = u"設定画面の文言を見直す"_s;
    QCOMPARE(w.rows()->chipText(w.indexOf(dated)), u"＋ 期日"_s);
    // Both changed on GitHub since the last sync: the sync brings them as
    // they were before the edits below.
    h.pass(full ? std::chrono::seconds(2 * 86400) : std::chrono::seconds(600));
    for (const QString& title : {closed, dated})
        h.fake->issue(w.issue(title).id)->updatedAt = h.fake->now;

    // The issue list is slow to come; meanwhile one issue is closed from
    // its row and another gets a due day.
    h.fake->holdListing(FakeGitHub::Listing::Issues);
    bool synced = false;
    // The sync reports its end through this local, so the test has to wait for it before it
    // returns.
    GitHubModelHarness::startSync(*w.github, synced);
    // The edits must come after the issue list was asked for. Made earlier, they could come back
    // with the sync itself, and the test would prove nothing.
    QVERIFY(waitUntil([&] { return h.fake->heldListings() == 1; }));
    w.click(w.indexOf(closed));
    QTest::mouseClick(w.rows()->closeButton(), Qt::LeftButton);
    CloseIssueSheet* sheet = w.view->closeSheet();
    QVERIFY(sheet);
    sheet->memoEditor()->setPlainText(u"直した"_s);
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !w.view->closeSheet(); }));
    QCOMPARE(w.indexOf(closed), -1);
    test::await(w.github->setDue(w.issue(dated), QDateTime(QDate(2026, 12, 20), QTime(12, 0))));
    QCOMPARE(w.rows()->chipText(w.indexOf(dated)), u"12/20"_s);

    h.fake->releaseListing();
    QVERIFY(waitUntil([&] { return synced; }));
    // Lets updates that still wait in the event queue reach the rows before these are read.
    QCoreApplication::processEvents();
    // The rows after the sync: the closed issue stays gone (no close button
    // to send a second memo with), the due day stays.
    QCOMPARE(w.indexOf(closed), -1);
    QCOMPARE(w.rows()->chipText(w.indexOf(dated)), u"12/20"_s);
    // The 8 issues of the demo less the closed one.
    QCOMPARE(w.view->countLabel()->text(), u"7件"_s);
    QCOMPARE(h.graphQLCount(u"addComment"_s), 1);
    QCOMPARE(h.graphQLCount(u"closeIssue"_s), 1);
}

void IssueListViewTest::keyboardSelectionScrollsIntoView()
{
    World w(h);
    w.nav.setScope(GitHubScope::all());
    w.show();
    w.view->resize(760, 220);
    QTest::qWait(20);
    QScrollBar* bar = w.view->scrollArea()->verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    w.nav.setColumn(GitHubNavigator::Column::List);
    // The first Down selects the first row, so 8 steps end on the last of the 8 issues.
    for (int i = 0; i < 8; ++i)
        QVERIFY(w.nav.handle(GitHubNavigator::Key::Down, *w.github, *w.model));
    QVERIFY(waitUntil([&] { return bar->value() > 0; }));
    const QString last = w.titles().last();
    QCOMPARE(GitHubNavigator::selectionID(*w.model), std::optional(w.issue(last).id));

    // A selection made while the sidebar has the keyboard does not scroll.
    QTest::qWait(150);
    // Set back only after the wait, since a scroll animation still running would move the bar
    // again.
    bar->setValue(0);
    w.nav.setColumn(GitHubNavigator::Column::Sidebar);
    w.model->setSelected(Selected(Deadline(w.issue(u"Fix the login page"_s))));
    // An unwanted scroll would need time to show as well, so the bar is not read at once.
    QTest::qWait(150);
    QCOMPARE(bar->value(), 0);
}

void IssueListViewTest::arrowUpKeepsTheRowBelowThePinnedHeader()
{
    World w(h);
    w.show();
    // Four sections of one or two rows, in a view of a few rows.
    QCOMPARE(w.headers().size(), 4);
    w.view->resize(760, 200);
    QTest::qWait(20);
    QScrollBar* bar = w.view->scrollArea()->verticalScrollBar();
    const int view = w.view->scrollArea()->viewport()->height();
    IssueRows* rows = w.rows();
    w.nav.setColumn(GitHubNavigator::Column::List);
    const QStringList titles = w.titles();
    QCOMPARE(titles.size(), 6);
    for (int i = 0; i < titles.size(); ++i)
        QVERIFY(w.nav.handle(GitHubNavigator::Key::Down, *w.github, *w.model));
    QCOMPARE(GitHubNavigator::selectionID(*w.model), std::optional(w.issue(titles.last()).id));
    QVERIFY(waitUntil([&] { return bar->value() > 0; }));

    // Back up row by row: each selected row stands whole in the view,
    // below the header pinned at its top.
    for (int steps = 1; steps < titles.size(); ++steps) {
        QVERIFY(w.nav.handle(GitHubNavigator::Key::Up, *w.github, *w.model));
        const std::optional<QString> id = GitHubNavigator::selectionID(*w.model);
        // After 1 step up the position is 6 - 1 - 1 = 4, after the last, the 5th, it is 0.
        QCOMPARE(id, std::optional(w.issue(titles[titles.size() - 1 - steps]).id));
        const QRect row = rows->rowRect(*id);
        // Once the view has scrolled (animated unless the desktop keeps still).
        QVERIFY(waitUntil([&] {
            // While an animation still moves this bar, the positions belong to a passing state and
            // are not read. When none runs, the wait ends at once.
            for (const QPropertyAnimation* a : w.view->findChildren<QPropertyAnimation*>())
                if (a->targetObject() == bar && a->state() == QAbstractAnimation::Running)
                    return false;
            return true;
        }));
        // The bar's value counts in the scrolled content, the rows' rectangles in the rows widget,
        // which starts at y() inside it. The difference is the visible top in the rows' own
        // coordinates.
        const int visibleTop = bar->value() - rows->y();
        // The pinned header, pushed up by the next one as that arrives.
        int covered = 0;
        const qsizetype pinned = rows->pinnedHeaderAt(visibleTop);
        // A header at or below the visible top stands in its own place and hides no row, so
        // covered stays 0; so it does when no header is pinned and the index is negative.
        if (pinned >= 0 && rows->entryRect(pinned).top() < visibleTop) {
            const int height = rows->entryRect(pinned).height();
            int drawnAt = visibleTop;
            for (qsizetype next = pinned + 1; next < rows->entries().size(); ++next) {
                if (rows->entries()[next].kind == IssueRows::Entry::Kind::Header) {
                    // The next header pushes the pinned one up when less than a header's height is
                    // left above it. With visibleTop 100, height 30 and the next header at 120,
                    // the pinned one is drawn at 90 and covers 90 + 30 - 100 = 20 pixels; with the
                    // next at 150 it stays at 100 and covers all 30.
                    drawnAt = std::min(drawnAt, rows->entryRect(next).top() - height);
                    // Headers further down lie lower still, so the nearest one decides.
                    break;
                }
            }
            covered = drawnAt + height - visibleTop;
        }
        const int top = row.top() - visibleTop;
        QVERIFY2(top >= covered, qPrintable(u"row %1 at %2, header to %3"_s.arg(steps).arg(top).arg(covered)));
        // bottom() is the last pixel inside the row, so view - 1 is the largest value at which the
        // whole row shows.
        QVERIFY(row.bottom() - visibleTop < view);
    }
}

// The .moc include has to follow the class, since the generated code needs its full definition.
TESSALY_TEST_MAIN(IssueListViewTest)
#include "IssueListViewTest.moc"
