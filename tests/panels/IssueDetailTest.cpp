// The issue detail against the fake GitHub: what it shows, click-to-edit
// versus a click on a link, what leaving the editor sends (nothing for line
// ends, trailing blanks or the due marker), the conflict with a body changed
// on GitHub, failed saves that keep the typed text, the due day, and
// closing with a memo.

#include "github/GitHubModelHarness.h"

#include "design/BusyIndicator.h"
#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/OrbanaAppearance.h"
#include "design/WrapLabel.h"
#include "github/DueMarker.h"
#include "github/ScrivelLink.h"
#include "issues/views/CloseIssueSheet.h"
#include "issues/views/MarkdownView.h"
#include "issues/views/ScrivelButton.h"
#include "panels/CommentView.h"
#include "panels/DetailLine.h"
#include "panels/DueLine.h"
#include "panels/GitHubLinkButton.h"
#include "panels/IssueBodyArea.h"
#include "panels/IssueDetail.h"
#include "platform/Pasteboard.h"
#include "platform/UrlOpener.h"
#include "support/Pixels.h"
#include "support/TestHome.h"
#include "week/MonthPicker.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QScopeGuard>
#include <QTimeZone>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

const QString issueRepo = u"acme/widgets"_s;
const QString marker = u"\n\n<!-- tessaly-due: 2026-12-10 -->"_s;
const QString bodyText = u"ログインできない。詳しくは [手順書](https://example.com/docs) を参照。\n\n- 一つ目\n- 二つ目"_s;

// The issue detail in a window, beside a field the focus can move to.
struct Host {
    QWidget window;
    QPointer<IssueDetail> view;
    QLineEdit* elsewhere = new QLineEdit;
    int done = 0;

    Host(GitHubModel& github, const GitHubIssue& issue)
    {
        // In a scroll area, as in the window's detail panel: a long body
        // scrolls there instead of growing the window to its height.
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        view = new IssueDetail(github, issue, [this] { ++done; });
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(view);
        column->addWidget(scroll, 1);
        column->addWidget(elsewhere);
        window.resize(320, 1100);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("window not active");
    }

    bool loaded() const
    {
        return waitUntil([&] { return view->detail().has_value() && !view->savingBody(); });
    }
};

// A press and release of the left button at `point` of `root`, given to
// the widget found there (as the window would).
void clickAt(QWidget* root, const QPoint& point)
{
    QWidget* target = root->childAt(point);
    if (!target)
        target = root;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(root, point));
}

// A point on a link of `view`, or one on its text off any link.
std::optional<QPoint> pointOf(MarkdownView* view, bool onLink)
{
    for (int y = 2; y < view->height(); y += 2) {
        for (int x = 2; x < view->width(); x += 2) {
            const QPoint p(x, y);
            const bool link = !view->linkAt(p).isEmpty();
            if (link == onLink && view->childAt(p))
                return p;
        }
    }
    return std::nullopt;
}

} // namespace

class IssueDetailTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }
    void init();
    void cleanup();

    void showsTheIssueAndItsComments();
    void commentsBeyondTheFirstHundred();
    void commentTimeIsJapaneseWithItsMarker_data();
    void commentTimeIsJapaneseWithItsMarker();
    void closedIssue();
    void linkClickOpensTheLinkAndTextClickEdits();
    void nothingSentForInvisibleChanges_data();
    void nothingSentForInvisibleChanges();
    void noBreakSpacesLeftAsShownSendNothing();
    void longBodyShowsAndEditsAsAShortOne();
    void leavingTheEditorSendsTheTextKeepingTheMarker();
    void conflictKeepsBothTexts();
    void failedSaveKeepsTheTypedTextInTheEditor();
    void failedSaveAfterTheViewWentGoesToTheClipboard();
    void emptyBodyOpensAnEmptyEditor();
    void dueDayFollowsTheIssue();
    void removingTheDueDay();
    void failedDueChangeKeepsTheDay();
    void closeWithAMemo();
    void cancellingTheCloseSheetStays();
    void closeFromTheDetailIsSentOnce();
    void keysReachTheDueLineTheLinksAndTheBody();

private:
    GitHubIssue storeIssue(int number) const;
    FakeGitHub::Issue& fakeIssue() { return *h.fake->issue(issueRepo, 12); }
    int bodyWrites() const { return h.graphQLCount(u"updateIssue"_s); }

    GitHubModelHarness h;
    std::unique_ptr<GitHubModel> m_model;
    QStringList m_opened;
};

void IssueDetailTest::init()
{
    QVERIFY(h.start());
    h.fake->addRepo(issueRepo);
    for (int n = 1; n <= 11; ++n)
        h.fake->addIssue(issueRepo, u"other"_s, n == 11 ? QString() : u"x"_s);
    FakeGitHub::Issue& issue = h.fake->addIssue(issueRepo, u"fix login"_s, bodyText + marker);
    issue.labels = {u"bug"_s, u"p1"_s};
    h.fake->addMilestone(issueRepo, u"v1.0"_s);
    issue.milestone = 1;
    h.fake->addComment(issue.id, u"再現しました。#3 と同じです。"_s, u"mika"_s);
    h.fake->addComment(issue.id, u"同じく"_s, std::nullopt);
    m_model = h.syncedModel();
    QCOMPARE(m_model->issues().size(), 12);
    h.fake->clearLog();
    m_opened.clear();
    UrlOpener::setHandlerForTesting([this](const QUrl& url) {
        m_opened << url.toString();
        return true;
    });
    Pasteboard::setText(QString());
}

void IssueDetailTest::cleanup()
{
    UrlOpener::setHandlerForTesting({});
    m_model.reset();
    h.stop();
}

GitHubIssue IssueDetailTest::storeIssue(int number) const
{
    for (const GitHubIssue& i : m_model->issues())
        if (i.number == number)
            return i;
    return {};
}

void IssueDetailTest::showsTheIssueAndItsComments()
{
    Host host(*m_model, storeIssue(12));
    IssueDetail* v = host.view;
    QVERIFY(!v->bodyArea()->isVisible());
    QVERIFY(host.loaded());
    QCOMPARE(v->titleLabel()->text(), u"fix login"_s);
    QCOMPARE(v->numberLine()->symbol(), u"number"_s);
    QCOMPARE(v->numberLine()->value(), u"acme/widgets#12"_s);
    QCOMPARE(v->dueLine()->due(), std::optional<QString>(u"2026-12-10"_s));
    QVERIFY(v->labelsLine()->isVisible());
    QCOMPARE(v->labelsLine()->value(), u"bug・p1"_s);
    QCOMPARE(v->milestoneLine()->value(), u"v1.0"_s);
    QVERIFY(v->closeButton()->isVisible());
    QVERIFY(v->failureLabel()->isHidden());
    QVERIFY(v->hintShown());
    // The body without its marker, as Markdown.
    QCOMPARE(v->original(), bodyText);
    QVERIFY(v->bodyView());
    QCOMPARE(v->commentsHeading()->text(), u"コメント（2）"_s);
    const QList<CommentView*> comments = v->comments();
    QCOMPARE(comments.size(), 2);
    QCOMPARE(comments[0]->authorText(), u"mika"_s);
    QCOMPARE(comments[1]->authorText(), u"（消えたアカウント）"_s);
    // Comments can be selected and copied; the body is edited on a click.
    QVERIFY(comments[0]->text()->isTextSelectable());
    QVERIFY(!v->bodyView()->isTextSelectable());
    QVERIFY(v->moreComments()->isHidden());
}

void IssueDetailTest::commentTimeIsJapaneseWithItsMarker_data()
{
    QTest::addColumn<QDateTime>("created");
    QTest::addColumn<QString>("shown");
    // Tokyo is UTC+9.
    const auto utc = [](int day, int hour, int minute) {
        return QDateTime(QDate(2026, 12, day), QTime(hour, minute), QTimeZone::utc());
    };
    QTest::newRow("afternoon") << utc(13, 8, 27) << u"2026年12月13日 午後5:27"_s;
    QTest::newRow("morning") << utc(13, 0, 5) << u"2026年12月13日 午前9:05"_s;
    QTest::newRow("midnight") << utc(12, 15, 0) << u"2026年12月13日 午前0:00"_s;
    QTest::newRow("noon") << utc(13, 3, 5) << u"2026年12月13日 午後0:05"_s;
    QTest::newRow("late evening") << utc(13, 14, 59) << u"2026年12月13日 午後11:59"_s;
}

void IssueDetailTest::commentTimeIsJapaneseWithItsMarker()
{
    QFETCH(QDateTime, created);
    QFETCH(QString, shown);
    // Whatever the system's own locale is.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
    IssueComment comment;
    comment.id = u"c1"_s;
    comment.body = u"見ました"_s;
    comment.createdAt = created;
    comment.url = u"https://github.com/pemo/tools/issues/1#issuecomment-1"_s;
    comment.author = IssueComment::Author{u"mika"_s};
    CommentView view(comment, u"pemo/tools"_s);
    QCOMPARE(view.timeText(), shown);
}

void IssueDetailTest::commentsBeyondTheFirstHundred()
{
    for (int i = 0; i < 130; ++i)
        h.fake->addComment(h.fake->issue(issueRepo, 1)->id, u"c"_s + QString::number(i));
    Host host(*m_model, storeIssue(1));
    QVERIFY(host.loaded());
    QCOMPARE(host.view->commentsHeading()->text(), u"コメント（130）"_s);
    QCOMPARE(host.view->comments().size(), 100);
    QVERIFY(host.view->moreComments()->isVisible());
    QCOMPARE(host.view->moreComments()->text(), u"ほか 30 件は GitHub で見てください"_s);

    Host none(*m_model, storeIssue(2));
    QVERIFY(none.loaded());
    QCOMPARE(none.view->commentsHeading()->text(), u"コメントはありません"_s);
}

void IssueDetailTest::closedIssue()
{
    GitHubIssue issue = storeIssue(12);
    issue.closed = true;
    Host host(*m_model, issue);
    QCOMPARE(host.view->numberLine()->symbol(), u"checkmark.circle.fill"_s);
    QCOMPARE(host.view->numberLine()->value(), u"acme/widgets#12（閉じています）"_s);
    QVERIFY(host.view->closeButton()->isHidden());
}

void IssueDetailTest::linkClickOpensTheLinkAndTextClickEdits()
{
    Host host(*m_model, storeIssue(12));
    IssueDetail* v = host.view;
    QVERIFY(host.loaded());
    MarkdownView* body = v->bodyView();
    QVERIFY(body);
    // The body's blocks, just added to a shown layout, are shown and laid
    // out from the event loop.
    std::optional<QPoint> link;
    std::optional<QPoint> text;
    QVERIFY(waitUntil([&] {
        link = pointOf(body, true);
        text = pointOf(body, false);
        return link && text;
    }));

    clickAt(body, *link);
    QCOMPARE(m_opened, QStringList{u"https://example.com/docs"_s});
    QTest::qWait(300);
    QVERIFY(!v->editing());
    QVERIFY(v->bodyArea()->isVisible());

    clickAt(body, *text);
    QVERIFY(v->editing());
    QVERIFY(v->editor()->isVisible());
    QVERIFY(v->bodyArea()->isHidden());
    QVERIFY(!v->hintShown());
    QVERIFY(waitUntil([&] { return v->editor()->hasFocus(); }));
    QCOMPARE(v->draft(), bodyText);
    QCOMPARE(m_opened.size(), 1);
}

void IssueDetailTest::nothingSentForInvisibleChanges_data()
{
    QTest::addColumn<QString>("onGitHub");
    QTest::addColumn<QString>("typed"); // null: left as the editor shows it
    const QString crlf = QString(bodyText).replace(u"\n"_s, u"\r\n"_s);
    QTest::newRow("unchanged") << bodyText + marker << QString();
    QTest::newRow("CRLF line ends on GitHub") << crlf + u"\r\n\r\n<!-- tessaly-due: 2026-12-10 -->"_s << QString();
    QTest::newRow("trailing blanks on GitHub") << bodyText + u"  \n \n"_s + marker << QString();
    QTest::newRow("trailing blanks and line breaks typed") << bodyText + marker << bodyText + u"  \n\n \n"_s;
    QTest::newRow("the due marker typed") << bodyText + marker << bodyText + marker;
    QTest::newRow("another day's marker typed") << bodyText + marker << bodyText + u"\n<!-- tessaly-due: 2027-01-01 -->"_s;
}

void IssueDetailTest::nothingSentForInvisibleChanges()
{
    QFETCH(QString, onGitHub);
    QFETCH(QString, typed);
    fakeIssue().body = onGitHub;
    Host host(*m_model, storeIssue(12));
    IssueDetail* v = host.view;
    QVERIFY(host.loaded());
    QCOMPARE(v->original(), bodyText);
    h.fake->clearLog();
    v->startEditing();
    QVERIFY(waitUntil([&] { return v->editor()->hasFocus(); }));
    if (!typed.isNull())
        v->editor()->setPlainText(typed);
    host.elsewhere->setFocus();
    QVERIFY(!v->editing());
    QVERIFY(!v->savingBody());
    QVERIFY(!v->bodyProgressShown());
    QTest::qWait(100);
    QCOMPARE(h.fake->requestCount(u"/graphql"_s), 0);
    QCOMPARE(v->original(), bodyText);
    QVERIFY(!v->failure());
}

void IssueDetailTest::noBreakSpacesLeftAsShownSendNothing()
{
    // The editor itself reads no-break spaces back as spaces: leaving it
    // untouched is still no change.
    const QString body = u"手順\u00a01\u00a0と\u00a02。"_s;
    fakeIssue().body = body;
    Host host(*m_model, storeIssue(12));
    IssueDetail* v = host.view;
    QVERIFY(host.loaded());
    QCOMPARE(v->original(), body);
    h.fake->clearLog();
    for (int round = 0; round < 2; ++round) {
        v->startEditing();
        QVERIFY(waitUntil([&] { return v->editor()->hasFocus(); }));
        host.elsewhere->setFocus();
        QVERIFY(!v->editing());
        QVERIFY(!v->savingBody());
    }
    QTest::qWait(100);
    QCOMPARE(h.fake->requestCount(u"/graphql"_s), 0);
    QCOMPARE(fakeIssue().body, body);
}

void IssueDetailTest::longBodyShowsAndEditsAsAShortOne()
{
    // 900 paragraphs of about 40 characters: well over the length read aside.
    QString body;
    for (int n = 0; n < 900; ++n)
        body += (n ? u"\n\n"_s : QString()) + u"段落 %1。ログイン画面が表示されないことがある。"_s.arg(n, 3, 10, QChar(u'0'));
    QVERIFY(body.size() > IssueDetail::readAsideChars);
    fakeIssue().body = body + marker;
    Host host(*m_model, storeIssue(12));
    IssueDetail* v = host.view;
    QVERIFY(host.loaded());
    QCOMPARE(v->original(), body);
    QVERIFY(v->bodyView());
    QCOMPARE(v->bodyView()->blockCount(), 900);
    QCOMPARE(v->commentsHeading()->text(), u"コメント（2）"_s);

    // The editor holds the body in its own font, whether its text was made
    // ready aside meanwhile (it is made as the body is shown) or not; twice,
    // untouched, it sends nothing.
    h.fake->clearLog();
    for (bool ready : {false, true}) {
        if (ready) {
            // The body's blocks come a batch a pass: under the sanitizers
            // 900 paragraphs take about 15 s.
            QVERIFY(waitUntil([&] { return v->bodyView()->complete(); }, std::chrono::seconds(60)));
            QTest::qWait(300);
        }
        v->startEditing();
        QVERIFY(waitUntil([&] { return v->editor()->hasFocus(); }));
        QCOMPARE(v->draft(), body);
        QCOMPARE(v->editor()->document()->defaultFont(), v->editor()->font());
        QCOMPARE(v->editor()->textCursor().position(), 0);
        host.elsewhere->setFocus();
        QVERIFY(!v->editing());
        // Closed, the editor keeps no copy of the long text laid out.
        QVERIFY(v->editor()->document()->characterCount() < 100);
    }
    QTest::qWait(100);
    QCOMPARE(h.fake->requestCount(u"/graphql"_s), 0);

    // Typed into, it sends the typed text.
    v->startEditing();
    QVERIFY(waitUntil([&] { return v->editor()->hasFocus(); }));
    QTest::keyClick(v->editor(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(v->editor(), u"x"_s);
    host.elsewhere->setFocus();
    QVERIFY(v->savingBody());
    QCOMPARE(v->original(), body + u"x"_s);
    QVERIFY(waitUntil([&] { return !v->savingBody(); }));
    QCOMPARE(fakeIssue().body, body + u"x"_s + marker);
}

void IssueDetailTest::leavingTheEditorSendsTheTextKeepingTheMarker()
{
    Host host(*m_model, storeIssue(12));
    IssueDetail* v = host.view;
    QVERIFY(host.loaded());
    v->startEditing();
    QVERIFY(waitUntil([&] { return v->editor()->hasFocus(); }));
    const QString typed = u"## 直した\n手順を書き直した。\n"_s;
    v->editor()->setPlainText(typed);
    host.elsewhere->setFocus();
    QVERIFY(!v->editing());
    QVERIFY(v->savingBody());
    QVERIFY(v->bodyProgressShown());
    // No editing while the save runs.
    QTest::mouseClick(v->bodyArea(), Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(!v->editing());
    // The new text shows at once.
    QCOMPARE(v->original(), u"## 直した\n手順を書き直した。"_s);
    QVERIFY(waitUntil([&] { return !v->savingBody(); }));
    QCOMPARE(bodyWrites(), 1);
    QCOMPARE(DueMarker::read(fakeIssue().body), std::optional<QString>(u"2026-12-10"_s));
    QCOMPARE(DueMarker::write(fakeIssue().body, std::nullopt), u"## 直した\n手順を書き直した。"_s);
    QVERIFY(!v->failure());
    QVERIFY(!v->bodyProgressShown());
}

void IssueDetailTest::conflictKeepsBothTexts()
{
    Host host(*m_model, storeIssue(12));
    IssueDetail* v = host.view;
    QVERIFY(host.loaded());
    v->startEditing();
    QVERIFY(waitUntil([&] { return v->editor()->hasFocus(); }));
    v->editor()->setPlainText(u"私の直した文"_s);
    // Meanwhile someone else changed the body on GitHub.
    fakeIssue().body = u"ほかの人の文"_s + marker;
    host.elsewhere->setFocus();
    QVERIFY(waitUntil([&] { return !v->savingBody(); }));
    QCOMPARE(*v->failure(),
             u"直しているあいだに、ほかで本文が変わりました。上書きしないよう送るのをやめました。直した文はコピーしてあります。"_s);
    QVERIFY(v->failureLabel()->isVisible());
    // Nothing overwritten; the typed text on the clipboard, GitHub's on screen.
    QCOMPARE(bodyWrites(), 0);
    QCOMPARE(fakeIssue().body, u"ほかの人の文"_s + marker);
    QCOMPARE(Pasteboard::text(), u"私の直した文"_s);
    QCOMPARE(v->original(), u"ほかの人の文"_s);
    QVERIFY(!v->editing());
    QVERIFY(v->bodyView());
}

void IssueDetailTest::failedSaveKeepsTheTypedTextInTheEditor()
{
    Host host(*m_model, storeIssue(12));
    IssueDetail* v = host.view;
    QVERIFY(host.loaded());
    v->startEditing();
    QVERIFY(waitUntil([&] { return v->editor()->hasFocus(); }));
    v->editor()->setPlainText(u"大事な文"_s);
    h.fake->scriptNext(u"/graphql"_s, RawReply::json(502, "down"));
    host.elsewhere->setFocus();
    QVERIFY(waitUntil([&] { return !v->savingBody(); }));
    QVERIFY(v->failure());
    QVERIFY(v->failureLabel()->isVisible());
    QVERIFY(v->editing());
    QCOMPARE(v->draft(), u"大事な文"_s);
    QCOMPARE(v->original(), bodyText);
    QCOMPARE(bodyWrites(), 0);

    // Leaving the editor again sends it against the same base.
    host.elsewhere->setFocus();
    QVERIFY(waitUntil([&] { return !v->savingBody() && !v->editing(); }));
    QVERIFY(!v->failure());
    QCOMPARE(DueMarker::write(fakeIssue().body, std::nullopt), u"大事な文"_s);
}

void IssueDetailTest::failedSaveAfterTheViewWentGoesToTheClipboard()
{
    auto host = std::make_unique<Host>(*m_model, storeIssue(12));
    QVERIFY(host->loaded());
    host->view->startEditing();
    host->view->editor()->setPlainText(u"閉じる前に打った文"_s);
    h.fake->scriptNext(u"/graphql"_s, RawReply::json(502, "down"));
    // The view goes with the editor open: its text is still sent.
    host.reset();
    QVERIFY(waitUntil([&] { return m_model->problem().has_value(); }));
    QCOMPARE(Pasteboard::text(), u"閉じる前に打った文"_s);
    QVERIFY(m_model->problem()->message.contains(u"acme/widgets#12"_s));
    QVERIFY(m_model->problem()->message.contains(u"コピーしてあります"_s));
    QCOMPARE(fakeIssue().body, bodyText + marker);
}

void IssueDetailTest::emptyBodyOpensAnEmptyEditor()
{
    Host host(*m_model, storeIssue(11));
    IssueDetail* v = host.view;
    QVERIFY(host.loaded());
    QVERIFY(!v->bodyView());
    auto* empty = qobject_cast<WrapLabel*>(v->bodyArea()->content());
    QVERIFY(empty);
    QCOMPARE(empty->text(), u"（本文はありません。押すと書けます）"_s);
    QTest::mouseClick(v->bodyArea(), Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(v->editing());
    QCOMPARE(v->draft(), QString());
}

void IssueDetailTest::dueDayFollowsTheIssue()
{
    Host host(*m_model, storeIssue(12));
    IssueDetail* v = host.view;
    QCOMPARE(v->due(), std::optional<QString>(u"2026-12-10"_s));
    // Changed elsewhere (the due editor, a chip's menu): the line follows.
    await(m_model->setDue(storeIssue(12), QDateTime(QDate(2026, 12, 24), QTime(0, 0))));
    QCOMPARE(v->due(), std::optional<QString>(u"2026-12-24"_s));
    QCOMPARE(v->dueLine()->due(), std::optional<QString>(u"2026-12-24"_s));

    // While a change of this view runs, its own end decides.
    h.fake->delayMs = 300;
    v->setDue(QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
    QVERIFY(v->savingDue());
    QVERIFY(v->dueLine()->saving());
    auto other = m_model->setDue(storeIssue(1), QDateTime(QDate(2026, 12, 20), QTime(0, 0)));
    QVERIFY(waitUntil([&] { return !v->savingDue(); }));
    QCOMPARE(v->due(), std::optional<QString>(u"2026-12-31"_s));
    await(std::move(other));
    QCOMPARE(v->due(), std::optional<QString>(u"2026-12-31"_s));
}

void IssueDetailTest::removingTheDueDay()
{
    Host host(*m_model, storeIssue(12));
    IssueDetail* v = host.view;
    v->setDue(std::nullopt);
    QVERIFY(waitUntil([&] { return !v->savingDue(); }));
    QCOMPARE(v->due(), std::nullopt);
    QCOMPARE(v->dueLine()->text(), u"期日なし（押すと付けられます）"_s);
    QCOMPARE(storeIssue(12).due, std::nullopt);
    QCOMPARE(DueMarker::read(fakeIssue().body), std::nullopt);
}

void IssueDetailTest::failedDueChangeKeepsTheDay()
{
    Host host(*m_model, storeIssue(12));
    IssueDetail* v = host.view;
    QVERIFY(host.loaded());
    h.fake->scriptNext(u"/graphql"_s, RawReply::json(502, "down"));
    v->setDue(QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
    QVERIFY(waitUntil([&] { return !v->savingDue(); }));
    QVERIFY(v->failure());
    QVERIFY(v->failureLabel()->isVisible());
    QCOMPARE(v->due(), std::optional<QString>(u"2026-12-10"_s));
    // The next change clears the message.
    v->setDue(QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
    QVERIFY(!v->failure());
    QVERIFY(waitUntil([&] { return !v->savingDue(); }));
    QCOMPARE(v->due(), std::optional<QString>(u"2026-12-31"_s));
}

void IssueDetailTest::closeWithAMemo()
{
    Host host(*m_model, storeIssue(12));
    IssueDetail* v = host.view;
    QTest::mouseClick(v->closeButton(), Qt::LeftButton);
    CloseIssueSheet* sheet = v->closeSheet();
    QVERIFY(sheet);
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    QCOMPARE(sheet->issue().number, 12);
    sheet->memoEditor()->setPlainText(u"時刻ずれを直した。"_s);
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return host.done == 1; }));
    QVERIFY(fakeIssue().closed);
    QCOMPARE(fakeIssue().comments.last().body, u"時刻ずれを直した。"_s);
    QTest::qWait(50);
    QCOMPARE(host.done, 1);
}

void IssueDetailTest::cancellingTheCloseSheetStays()
{
    // An issue the store does not list (one of a milestone's, say).
    FakeGitHub::Issue& added = h.fake->addIssue(issueRepo, u"not in the store"_s, u"本文"_s);
    GitHubIssue issue;
    issue.id = added.id;
    issue.repo = issueRepo;
    issue.number = added.number;
    issue.title = added.title;
    Host host(*m_model, issue);
    IssueDetail* v = host.view;
    v->openCloseSheet();
    QVERIFY(QTest::qWaitForWindowExposed(v->closeSheet()));
    QTest::mouseClick(v->closeSheet()->cancelButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !v->closeSheet()->isVisible(); }));
    QTest::qWait(100);
    QCOMPARE(host.done, 0);
    QVERIFY(!h.fake->issue(issueRepo, added.number)->closed);
}

void IssueDetailTest::closeFromTheDetailIsSentOnce()
{
    Host host(*m_model, storeIssue(12));
    IssueDetail* v = host.view;
    QVERIFY(host.loaded());
    QVERIFY(!v->closeProgressShown());
    const qsizetype commentsBefore = fakeIssue().comments.size();

    // GitHub is slow: the memo is sent, and the sheet dismissed with Escape.
    h.fake->hold();
    QTest::mouseClick(v->closeButton(), Qt::LeftButton);
    QPointer<CloseIssueSheet> first = v->closeSheet();
    QVERIFY(first);
    first->activateWindow();
    // As the desktop makes it the window the keys go to.
    QVERIFY(waitUntil([&] { return QApplication::activeWindow() == first; }));
    const QString memo = u"時刻ずれを直した。"_s;
    first->memoEditor()->setPlainText(memo);
    QTest::mouseClick(first->closeButton(), Qt::LeftButton);
    QTest::keyClick(first->memoEditor(), Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return !first || !first->isVisible(); }));

    // The detail shows the close under way; its button opens the sheet on
    // that close: its memo, its progress, nothing more to send.
    QVERIFY(v->closeButton()->isVisible());
    QVERIFY(v->closeProgressShown());
    QTest::mouseClick(v->closeButton(), Qt::LeftButton);
    CloseIssueSheet* again = v->closeSheet();
    QVERIFY(again);
    QVERIFY(QTest::qWaitForWindowExposed(again));
    QCOMPARE(again->memo(), memo);
    QVERIFY(again->saving());
    QVERIFY(again->progress()->isVisible());
    QVERIFY(!again->closeButton()->isEnabled());
    QTest::mouseClick(again->closeButton(), Qt::LeftButton);

    h.fake->release();
    QVERIFY(waitUntil([&] { return host.done == 1; }));
    QCOMPARE(h.graphQLCount(u"addComment"_s), 1);
    QCOMPARE(h.graphQLCount(u"closeIssue"_s), 1);
    QCOMPARE(fakeIssue().comments.size(), commentsBefore + 1);
    QCOMPARE(fakeIssue().comments.last().body, memo);
    QVERIFY(fakeIssue().closed);
    // The detail shows it closed, with nothing left to close.
    QVERIFY(v->closed());
    QVERIFY(v->numberLine()->value().endsWith(u"（閉じています）"_s));
    QVERIFY(v->closeButton()->isHidden());
    QVERIFY(!v->closeProgressShown());
    QTest::qWait(50);
    QCOMPARE(host.done, 1);
}

void IssueDetailTest::keysReachTheDueLineTheLinksAndTheBody()
{
    FocusWatch::install();
    QList<QUrl> launched;
    ScrivelLink::setLauncherForTesting([&](const QUrl& url) { launched << url; });
    const auto forget = qScopeGuard([] { ScrivelLink::setLauncherForTesting({}); });
    Host host(*m_model, storeIssue(12));
    IssueDetail* v = host.view;
    QVERIFY(host.loaded());
    const auto focus = [] { return QApplication::focusWidget(); };
    const auto key = [&](int k) { QTest::keyClick(focus(), Qt::Key(k)); };

    // Tab from the field after the view: round to the view's start, through
    // the due line, the buttons and the body, each in its ring.
    host.elsewhere->setFocus(Qt::TabFocusReason);
    QList<QWidget*> stops;
    for (int i = 0; i < 12; ++i) {
        key(Qt::Key_Tab);
        if (focus() == host.elsewhere)
            break;
        stops << focus();
        QVERIFY2(FocusRing::shown(focus()), focus()->metaObject()->className());
        QVERIFY2(ringedAt(*focus(), focus()->rect()), focus()->metaObject()->className());
    }
    QCOMPARE(stops.mid(0, 5), (QList<QWidget*>{v->dueLine(), v->closeButton(), v->scrivelButton(),
                                               v->linkButton(), v->bodyArea()}));
    // Then each comment's GitHub link.
    QCOMPARE(stops.size(), 5 + 2);
    for (QWidget* w : stops.mid(5))
        QVERIFY(qobject_cast<GitHubLinkButton*>(w) && w->accessibleName() == u"GitHub でこのコメントを開く"_s);

    // The due line: Space opens its calendar, which takes the keys at once.
    v->dueLine()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    QVERIFY(v->dueLine()->isOpen());
    MonthPicker* picker = v->dueLine()->picker();
    QTRY_COMPARE(focus(), picker);
    QVERIFY(FocusRing::shown(picker));
    QCOMPARE(picker->keyboardDay(), QDate(2026, 12, 10));
    key(Qt::Key_Right);
    QVERIFY(v->dueLine()->isOpen()); // the keys move; they pick nothing yet
    key(Qt::Key_Return);
    QVERIFY(waitUntil([&] { return !v->savingDue() && v->due() == std::optional<QString>(u"2026-12-11"_s); }));
    QVERIFY(!v->dueLine()->isOpen());
    QCOMPARE(DueMarker::read(fakeIssue().body), std::optional<QString>(u"2026-12-11"_s));
    // The focus is back on the line (the window's again once active: the
    // offscreen platform hands the activation to the popup and not back);
    // Return opens it again, Escape closes it.
    QCOMPARE(host.window.focusWidget(), v->dueLine());
    host.window.activateWindow();
    QTRY_COMPARE(focus(), v->dueLine());
    key(Qt::Key_Return);
    QVERIFY(v->dueLine()->isOpen());
    QTRY_COMPARE(focus(), v->dueLine()->picker());
    key(Qt::Key_Escape);
    QTRY_VERIFY(!v->dueLine()->isOpen());
    host.window.activateWindow();
    QTRY_COMPARE(focus(), v->dueLine());

    // The Scrivel and GitHub buttons act on Space and Return.
    v->scrivelButton()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    QCOMPARE(launched.size(), 1);
    v->linkButton()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    QCOMPARE(m_opened, QStringList{storeIssue(12).url});

    // The body: Return opens the editor, which takes the keys.
    v->bodyArea()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    QVERIFY(v->editing());
    QCOMPARE(focus(), v->editor());
    QCOMPARE(v->draft(), v->original());
}

TESSALY_TEST_MAIN(IssueDetailTest)
#include "IssueDetailTest.moc"
