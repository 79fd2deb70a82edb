/*
 * Checks the issue sidebar from the outside: a fake GitHub is filled, show() syncs a model from it
 * and puts a sidebar on that model and a navigator, and the tests read the sidebar's lines back as
 * text. Clicks and keys go to the sidebar or the navigator, which then tells the scope, the
 * column, the search text and what is collapsed. The fake is filled before show(), because the
 * sync happens there. Collapsed groups are kept in the user defaults, so every test starts by
 * removing them.
 */
#include "github/GitHubModelHarness.h"

#include "design/OrbanaAppearance.h"
#include "github_ui/GitHubNavigator.h"
#include "github_ui/GitHubSidebar.h"
#include "issues/views/CloseIssueSheet.h"
#include "model/CalendarModel.h"
#include "platform/UserDefaults.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

using Kind = GitHubSidebar::Line::Kind;

class GitHubSidebarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }
    void init();
    void cleanup();

    void linesOfTheDemo();
    void withoutProjectsOrMilestones();
    void collapsing();
    void clickingARow();
    void milestoneDay_data();
    void milestoneDay();
    void keyboardScopeIsScrolledIntoView();
    void closedIssueLeavesAtOnce();

private:
    void show();
    // Gives each row as "title|trailing", such as "widgets|2"; a row with nothing at its end keeps
    // the bar, as in "v2.0|". Labels and headers are left out.
    QStringList rows() const
    {
        QStringList out;
        for (const GitHubSidebar::Line& line : m_sidebar->lines()) {
            if (line.kind == Kind::Row)
                out.append(line.title + u'|' + line.trailing);
        }
        return out;
    }
    // Finds the first line of that kind and title, or null, which the tests also use to show that
    // a row is gone. The pointer leads into the list that lines() gives, so look a line up again
    // after a click.
    const GitHubSidebar::Line* line(Kind kind, const QString& title) const
    {
        for (const GitHubSidebar::Line& l : m_sidebar->lines()) {
            if (l.kind == kind && l.title == title)
                return &l;
        }
        return nullptr;
    }

    GitHubModelHarness h;
    std::unique_ptr<GitHubModel> m_github;
    std::unique_ptr<GitHubNavigator> m_nav;
    std::unique_ptr<GitHubSidebar> m_sidebar;
};

void GitHubSidebarTest::init()
{
    // A group collapsed by an earlier test would otherwise stay collapsed and hide its rows here.
    UserDefaults::standard().remove(GitHubNavigator::collapsedKey());
    QVERIFY(h.start());
}

void GitHubSidebarTest::cleanup()
{
    // The sidebar is built on the model and the navigator, so it goes before both, and the harness
    // stops last. In a test without show() the three are null and reset() does nothing.
    m_sidebar.reset();
    m_nav.reset();
    m_github.reset();
    h.stop();
}

void GitHubSidebarTest::show()
{
    m_github = h.syncedModel();
    m_nav = std::make_unique<GitHubNavigator>();
    m_sidebar = std::make_unique<GitHubSidebar>(*m_github, *m_nav);
    m_sidebar->resize(GitHubSidebar::columnWidth, 700);
    m_sidebar->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_sidebar.get()));
}

void GitHubSidebarTest::linesOfTheDemo()
{
    h.fake->seedDemo(QDate(2026, 12, 9));
    h.fake->login = u"acme"_s; // the user's own group comes first though "acme" sorts first anyway
    show();
    // The literal pins GitHubSidebar::columnWidth: a new width has to be entered here as well.
    QCOMPARE(m_sidebar->width(), 248);
    QCOMPARE(m_sidebar->titles(Kind::Label), QStringList{u"イシュー"_s});
    QCOMPARE(m_sidebar->titles(Kind::Header),
             (QStringList{u"プロジェクト（1）"_s, u"マイルストーン（4）"_s, u"リポジトリ（3）"_s}));
    QCOMPARE(m_sidebar->titles(Kind::OwnerHeader), (QStringList{u"自分（acme）"_s, u"morvik"_s}));
    // The repositories' 2 + 4 + 2 add up to the 8 of all issues. A milestone shows its day instead
    // of a count, and v2.0 shows none.
    QCOMPARE(rows(), (QStringList{u"期日あり|6"_s, u"すべて|8"_s, u"ロードマップ|2"_s, u"Sprint 7|12/12"_s,
                                  u"v1.2|12/16"_s, u"ベータ版|12/23"_s, u"v2.0|"_s, u"widgets|2"_s,
                                  u"tessaly|4"_s, u"scrivel|2"_s}));
    const GitHubSidebar::Line* widgets = line(Kind::Row, u"widgets"_s);
    QCOMPARE(widgets->help, u"acme/widgets"_s);
    QCOMPARE(widgets->indent, 10.0);
    QCOMPARE(line(Kind::Row, u"v1.2"_s)->help, u"morvik/tessaly のマイルストーン"_s);
    QCOMPARE(line(Kind::OwnerHeader, u"自分（acme）"_s)->help, u"自分のリポジトリ"_s);
    QVERIFY(line(Kind::OwnerHeader, u"自分（acme）"_s)->isMine);
    QCOMPARE(line(Kind::OwnerHeader, u"morvik"_s)->help, u"morvik のリポジトリ"_s);
    // An owner's number counts its repositories, here tessaly and scrivel, not their 6 issues.
    QCOMPARE(line(Kind::OwnerHeader, u"morvik"_s)->trailing, u"2"_s);

    // The row order is the order the keyboard walks.
    QStringList walked;
    for (const GitHubSidebar::Line& l : m_sidebar->lines()) {
        if (l.scope)
            walked.append(l.title);
    }
    QCOMPARE(walked.size(), m_nav->sidebarScopes(*m_github).size());
    // Counted from 0: due, all, ロードマップ, then Sprint 7 at 3.
    QCOMPARE(m_sidebar->rowOf(m_nav->sidebarScopes(*m_github).at(3))->title, u"Sprint 7"_s);

    // The search text changes no count.
    m_nav->setQuery(u"zzz"_s);
    QCOMPARE(rows().first(), u"期日あり|6"_s);
}

void GitHubSidebarTest::withoutProjectsOrMilestones()
{
    // Nothing is seeded: the project and milestone headers are absent, while the repository header
    // stays with a 0.
    show();
    QCOMPARE(m_sidebar->titles(Kind::Header), QStringList{u"リポジトリ（0）"_s});
    QCOMPARE(rows(), (QStringList{u"期日あり|0"_s, u"すべて|0"_s}));
}

void GitHubSidebarTest::collapsing()
{
    h.fake->seedDemo(QDate(2026, 12, 9));
    show();
    const GitHubSidebar::Line* header = line(Kind::Header, u"マイルストーン（4）"_s);
    QVERIFY(header->expanded);
    QCOMPARE(header->help, u"閉じる"_s);
    // The title keeps its (4) when the group is closed, so the same text finds the header again
    // below.
    m_sidebar->click(*header);
    QVERIFY(m_nav->isCollapsed(u"milestones"_s));
    header = line(Kind::Header, u"マイルストーン（4）"_s);
    QVERIFY(!header->expanded);
    QCOMPARE(header->help, u"開く"_s);
    QVERIFY(!line(Kind::Row, u"v1.2"_s));
    QCOMPARE(UserDefaults::standard().stringList(GitHubNavigator::collapsedKey()), std::optional(QStringList{u"milestones"_s}));

    // One owner: only its repositories go.
    m_sidebar->click(*line(Kind::OwnerHeader, u"morvik"_s));
    QVERIFY(!line(Kind::Row, u"tessaly"_s));
    QVERIFY(line(Kind::Row, u"widgets"_s));
    // All repositories: the owner headers go too.
    m_sidebar->click(*line(Kind::Header, u"リポジトリ（3）"_s));
    QVERIFY(m_sidebar->titles(Kind::OwnerHeader).isEmpty());
    QVERIFY(!line(Kind::Row, u"widgets"_s));
    QCOMPARE(rows().mid(0, 2), (QStringList{u"期日あり|6"_s, u"すべて|8"_s}));
}

void GitHubSidebarTest::clickingARow()
{
    h.fake->seedDemo(QDate(2026, 12, 9));
    show();
    // The search text and the List column are set first so that the click has something to change:
    // it must empty the one and move the other to Sidebar.
    m_nav->setQuery(u"login"_s);
    m_nav->setColumn(GitHubNavigator::Column::List);
    const GitHubSidebar::Line* widgets = line(Kind::Row, u"widgets"_s);
    // The line's rect is in the coordinates of content(), so the click goes to that widget and not
    // to the sidebar itself.
    QTest::mouseClick(m_sidebar->content(), Qt::LeftButton, {}, widgets->rect.center());
    QCOMPARE(m_nav->scope(), GitHubScope::repo(u"acme/widgets"_s));
    QCOMPARE(m_nav->column(), GitHubNavigator::Column::Sidebar);
    QCOMPARE(m_nav->query(), QString());
    widgets = line(Kind::Row, u"widgets"_s);
    QVERIFY(m_sidebar->isSelected(*widgets));
    QVERIFY(m_sidebar->isActive(*widgets));
    // Selected follows the scope alone; active also needs the keyboard to be in the sidebar's
    // column.
    m_nav->setColumn(GitHubNavigator::Column::List);
    QVERIFY(m_sidebar->isSelected(*widgets));
    QVERIFY(!m_sidebar->isActive(*widgets));
    QVERIFY(!m_sidebar->isSelected(*line(Kind::Row, u"期日あり"_s)));
}

void GitHubSidebarTest::milestoneDay_data()
{
    QTest::addColumn<std::optional<QDateTime>>("due");
    QTest::addColumn<QString>("shown");
    // Without a due time the text is empty.
    QTest::newRow("none") << std::optional<QDateTime>() << QString();
    QTest::newRow("14 March") << std::optional(QDateTime(QDate(2026, 3, 14), QTime(7, 0), Qt::UTC)) << u"3/14"_s;
    // Late on the 14th in UTC is already the 15th in Tokyo: the UTC day shows.
    QTest::newRow("the UTC day") << std::optional(QDateTime(QDate(2026, 3, 14), QTime(23, 0), Qt::UTC))
                                 << u"3/14"_s;
}

void GitHubSidebarTest::milestoneDay()
{
    QFETCH(std::optional<QDateTime>, due);
    QFETCH(QString, shown);
    GitHubMilestone m;
    m.dueOn = due;
    QCOMPARE(GitHubSidebar::milestoneDay(m), shown);
}

void GitHubSidebarTest::keyboardScopeIsScrolledIntoView()
{
    h.fake->seedDemo(QDate(2026, 12, 9));
    show();
    // At this height the demo's ten rows do not fit, so the last one can only be seen after
    // scrolling.
    m_sidebar->resize(GitHubSidebar::columnWidth, 160);
    QTest::qWait(20);
    QScrollBar* bar = m_sidebar->scrollArea()->verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    CalendarModel model(*h.clock);
    // Nine steps from the due row at 0 reach scrivel at 9: two fixed rows, one project, four
    // milestones, then the three repositories.
    for (int i = 0; i < 9; ++i)
        QVERIFY(m_nav->handle(GitHubNavigator::Key::Down, *m_github, model));
    QCOMPARE(m_nav->scope(), GitHubScope::repo(u"morvik/scrivel"_s));
    QVERIFY(waitUntil([&] { return bar->value() > 0; }));
    const QRect row = m_sidebar->rowOf(m_nav->scope())->rect;
    // bottom() is the last pixel inside the row, and the bar's value plus the viewport's height is
    // the first one below the visible part, so less-than means that the lower edge shows.
    QVERIFY(waitUntil([&] { return row.bottom() < bar->value() + m_sidebar->scrollArea()->viewport()->height(); }));
}

// An issue closed from its sheet leaves the sidebar's counts at once, and a
// repository whose last open issue it was leaves the sidebar: GitHub's
// counts of the repositories and milestones are not waited for.
void GitHubSidebarTest::closedIssueLeavesAtOnce()
{
    h.fake->addRepo(u"acme/widgets"_s);
    h.fake->addRepo(u"acme/tools"_s);
    h.fake->addMilestone(u"acme/widgets"_s, u"v1"_s, QDateTime(QDate(2026, 12, 20), QTime(7, 0), Qt::UTC));
    // Milestone 1 is v1. The issue still counts as undated although v1 has a day: the due row
    // below stays at 0.
    h.fake->addIssue(u"acme/widgets"_s, u"a"_s).milestone = 1;
    h.fake->addIssue(u"acme/widgets"_s, u"b"_s);
    const QString tool = h.fake->addIssue(u"acme/tools"_s, u"c"_s).id;
    show();
    QCOMPARE(rows(), (QStringList{u"期日あり|0"_s, u"すべて|3"_s, u"v1|12/20"_s, u"widgets|2"_s, u"tools|1"_s}));
    QCOMPARE(m_github->milestones().value(0).openIssues, 1);

    // Closes an issue as a user would, through the sheet. The wait keeps the local sheet alive
    // until it has gone from the screen by itself.
    const auto close = [&](const QString& id) {
        CloseIssueSheet sheet(*m_github, *m_github->issue(id));
        sheet.show();
        sheet.memoEditor()->setPlainText(u"done"_s);
        QTest::mouseClick(sheet.closeButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return !sheet.isVisible(); }));
    };
    // Drops the sync's requests from the log, so the count at the end is 2 closes × 2 requests =
    // 4.
    h.fake->clearLog();
    close(tool);
    QCOMPARE(rows(), (QStringList{u"期日あり|0"_s, u"すべて|2"_s, u"v1|12/20"_s, u"widgets|2"_s}));
    QCOMPARE(m_sidebar->titles(Kind::Header), (QStringList{u"マイルストーン（1）"_s, u"リポジトリ（1）"_s}));

    // Issue 1 of widgets is "a", the one in v1. The milestone keeps its row even with 0 open
    // issues.
    close(h.fake->issue(u"acme/widgets"_s, 1)->id);
    QCOMPARE(rows(), (QStringList{u"期日あり|0"_s, u"すべて|1"_s, u"v1|12/20"_s, u"widgets|1"_s}));
    QCOMPARE(m_github->milestones().value(0).openIssues, 0);
    // Nothing was asked of GitHub but the memos and the closes.
    QCOMPARE(h.fake->requestCount(u"/graphql"_s), 4);
}

// The .moc include below is needed because a class with Q_OBJECT is defined in a .cpp file.
TESSALY_TEST_MAIN(GitHubSidebarTest)
#include "GitHubSidebarTest.moc"
