// The sent list as the user meets it, against the fake feedback service:
// the hint while nothing was sent, one row per item with the status the
// service reports, the issue link only for https addresses, text cut after
// four lines, scrolling beyond 420 pixels, and its two buttons.

#include "design/WrapLabel.h"
#include "family/FeedbackWorld.h"
#include "family/views/MorvikFeedbackForm.h"
#include "family/views/MorvikFeedbackList.h"
#include "family/views/MorvikFeedbackRow.h"
#include "family/views/MorvikFeedbackWindow.h"
#include "family/views/MorvikFeedbackWindows.h"
#include "support/Await.h"
#include "support/OpenedUrls.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QJsonArray>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

// Unlike the form's tests, init() makes no windows: a test first stores its items and then builds
// the windows from w->client(). That call creates the client, which takes its list from the files
// of the world, so items stored later would not be seen without a restart. Tests then read the
// rows, their badges and the recorded status requests.
class MorvikFeedbackListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void nothingSentShowsTheHint();
    void rowsShowTheServiceStatuses();
    void issueOpensOnlyHttps();
    void aNewSendStandsFirst();
    void reloadAsksAgainAndNewOpensTheForm();
    void longTextIsCutAfterFourLines();
    void manyRowsScroll();

private:
    // Goes through the client, so windows must be set before the call. Opening also asks for fresh
    // statuses when there are items, which matters to tests that count requests. Null stands for a
    // missing, unexposed or different window.
    MorvikFeedbackList* openList()
    {
        w->client().showList();
        QWidget* window = windows->list().window();
        if (!window || !QTest::qWaitForWindowExposed(window))
            return nullptr;
        return qobject_cast<MorvikFeedbackList*>(window);
    }
    // Counts from the start of the test, so a test compares with a running total: 1 after opening,
    // 2 after a reload.
    int statusRequests() const { return int(w->service.requests(u"/v1/feedback/status"_s, "GET").size()); }
    // The badge texts in row order, so one comparison covers the order, the number of rows and the
    // wording.
    static QStringList badges(const MorvikFeedbackList* list)
    {
        QStringList out;
        for (const MorvikFeedbackRow* row : list->rows())
            out << row->badgeText();
        return out;
    }
    // Matches the whole text of a label, not a part of it, and looks at WrapLabels alone; the text
    // of a button is not found this way.
    static bool rowShows(const MorvikFeedbackRow* row, const QString& text)
    {
        for (const WrapLabel* label : row->findChildren<WrapLabel*>())
            if (label->text() == text)
                return true;
        return false;
    }

    std::unique_ptr<FeedbackWorld> w;
    std::unique_ptr<MorvikFeedbackWindows> windows;
};

void MorvikFeedbackListTest::init()
{
    w = std::make_unique<FeedbackWorld>();
    QVERIFY(w->listening);
    // storeItems() files its items on the service under this identifier. It has to be in the
    // settings before the client is made, or the client and the service would not agree on whose
    // items they are.
    w->fixDevice();
}

void MorvikFeedbackListTest::cleanup()
{
    // The windows go before the world that owns their client. A test that stopped before making
    // them leaves null here, which reset() accepts.
    windows.reset();
    w.reset();
}

void MorvikFeedbackListTest::nothingSentShowsTheHint()
{
    windows = std::make_unique<MorvikFeedbackWindows>(w->client());
    MorvikFeedbackList* list = openList();
    QVERIFY(list);
    QCOMPARE(list->windowTitle(), u"送った要望"_s);
    QCOMPARE(list->width(), 520);
    QVERIFY(list->emptyHint()->isVisible());
    QCOMPARE(list->emptyHint()->text(), u"まだ送っていません。メニューの「要望・不具合を送る…」から送れます。"_s);
    QVERIFY(list->rows().isEmpty());
    QCOMPARE(list->reloadButton()->text(), u"読み直す"_s);
    QCOMPARE(list->newButton()->text(), u"新しく送る…"_s);
    QCoreApplication::processEvents();
    // With nothing sent there is no item to ask about, so opening the list must not cause a status
    // request.
    QCOMPARE(statusRequests(), 0);
}

void MorvikFeedbackListTest::rowsShowTheServiceStatuses()
{
    // Four items for four cases: approved with an address, rejected, a word the list does not
    // know, and old-3, which stays pending. This comes before the windows, whose creation makes
    // the client.
    w->storeItems(4);
    QVERIFY(w->service.setStatus(u"old-0"_s, u"approved"_s, u"https://github.com/pemo/tessaly/issues/7"_s));
    QVERIFY(w->service.setStatus(u"old-1"_s, u"rejected"_s));
    // Status words are matched with their case. "Approved" is not "approved", so the badge falls
    // back to 受け付け中, while the item keeps the word as it came.
    QVERIFY(w->service.setStatus(u"old-2"_s, u"Approved"_s));
    windows = std::make_unique<MorvikFeedbackWindows>(w->client());
    MorvikFeedbackList* list = openList();
    QVERIFY(list);
    QVERIFY(!list->emptyHint()->isVisible());
    // Stored as pending; the reply brings the service's word.
    QVERIFY(waitUntil([list] {
        return badges(list) == QStringList{u"取り入れた"_s, u"見送った"_s, u"受け付け中"_s, u"受け付け中"_s};
    }));
    const QList<MorvikFeedbackRow*> rows = list->rows();
    QCOMPARE(rows[0]->item().id, u"old-0"_s);
    QVERIFY(rowShows(rows[0], u"要望"_s));
    // The stored date 818467200.25 counts seconds from 2001-01-01 UTC: 9473 days of 86400 seconds
    // lead to 2026-12-09 00:00 UTC, 9:00 in Tokyo. The hour has no leading zero.
    QVERIFY(rowShows(rows[0], u"2026/12/09 9:00"_s));
    QVERIFY(rows[0]->issueButton());
    QCOMPARE(rows[0]->issueButton()->text(), u"イシューを開く"_s);
    QVERIFY(!rows[1]->issueButton());
    QCOMPARE(rows[2]->item().status, u"Approved"_s);

    // The maker files an issue later: "読み直す" brings it.
    QVERIFY(w->service.setStatus(u"old-1"_s, u"approved"_s, u"https://github.com/pemo/tessaly/issues/8"_s));
    QTest::mouseClick(list->reloadButton(), Qt::LeftButton);
    // Fetches the rows anew on each try instead of using the pointers taken before the reload.
    // value(1) gives null when there is no second row, so the wait goes on instead of reading past
    // the end.
    QVERIFY(waitUntil([list] { return list->rows().value(1) && list->rows()[1]->issueButton(); }));
    QCOMPARE(badges(list).value(1), u"取り入れた"_s);
}

void MorvikFeedbackListTest::issueOpensOnlyHttps()
{
    // Items whose issue addresses the service already gave.
    QJsonArray stored;
    // All four are approved and differ in the scheme of the address, so a missing button can only
    // come from the address.
    stored.append(FeedbackWorld::stored(u"a"_s, u"approved"_s, u"https://github.com/pemo/tessaly/issues/7"_s));
    stored.append(FeedbackWorld::stored(u"b"_s, u"approved"_s, u"http://example.com/issues/8"_s));
    stored.append(FeedbackWorld::stored(u"c"_s, u"approved"_s, u"javascript:alert(1)"_s));
    stored.append(FeedbackWorld::stored(u"d"_s, u"approved"_s, u"file:///etc/passwd"_s));
    // Written to the settings rather than to the sent list's file, and before the client is made;
    // the client still shows all four items from there.
    w->defaults->setValue(u"MorvikFeedback.sent"_s, stored);
    // The service does not know them: nothing the reply says changes them.
    windows = std::make_unique<MorvikFeedbackWindows>(w->client());
    OpenedUrls opened;
    MorvikFeedbackList* list = openList();
    QVERIFY(list);
    const QList<MorvikFeedbackRow*> rows = list->rows();
    QCOMPARE(rows.size(), 4);
    QVERIFY(rows[0]->issueButton());
    for (int i = 1; i < 4; ++i)
        QVERIFY2(!rows[i]->issueButton(), qPrintable(rows[i]->item().id));
    QTest::mouseClick(rows[0]->issueButton(), Qt::LeftButton);
    // Comparing the whole list also shows that one click opens one address, once.
    QCOMPARE(opened.urls, QList<QUrl>{QUrl(u"https://github.com/pemo/tessaly/issues/7"_s)});
}

void MorvikFeedbackListTest::aNewSendStandsFirst()
{
    w->storeItems(2);
    windows = std::make_unique<MorvikFeedbackWindows>(w->client());
    MorvikFeedbackList* list = openList();
    QVERIFY(list);
    QCOMPARE(list->rows().size(), 2);
    // Sent through the client while the list is open, not through the form, so the list has to
    // pick up the new item by itself. std::nullopt is the result of a send without a problem.
    QCOMPARE(await(w->client().send(u"その他"_s, u"<i>新しい</i>一件"_s, QString())), std::nullopt);
    QCOMPARE(list->rows().size(), 3);
    const MorvikFeedbackRow* first = list->rows().constFirst();
    QCOMPARE(first->item().id, u"fb-1"_s);
    QCOMPARE(first->badgeText(), u"受け付け中"_s);
    QVERIFY(rowShows(first, u"その他"_s));
    // The text as sent, markup shown as it stands.
    QCOMPARE(first->shownLines(), QStringList{u"<i>新しい</i>一件"_s});
}

void MorvikFeedbackListTest::reloadAsksAgainAndNewOpensTheForm()
{
    w->storeItems(1);
    windows = std::make_unique<MorvikFeedbackWindows>(w->client());
    MorvikFeedbackList* list = openList();
    QVERIFY(list);
    // Waits for the request of the opening first, so that the second one can be put down to the
    // reload button.
    QVERIFY(waitUntil([this] { return statusRequests() == 1; }));
    QTest::mouseClick(list->reloadButton(), Qt::LeftButton);
    QVERIFY(waitUntil([this] { return statusRequests() == 2; }));

    QTest::mouseClick(list->newButton(), Qt::LeftButton);
    QWidget* form = windows->form().window();
    QVERIFY(qobject_cast<MorvikFeedbackForm*>(form));
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // Opening the form from here leaves the list open, whereas the form hides itself when it opens
    // the list.
    QVERIFY(list->isVisible());

    // Asked for again, the list is the same window, with fresh statuses.
    QCOMPARE(openList(), list);
    QVERIFY(waitUntil([this] { return statusRequests() == 3; }));
}

void MorvikFeedbackListTest::longTextIsCutAfterFourLines()
{
    QJsonObject item = FeedbackWorld::stored(u"long"_s);
    QString text;
    // Twelve sentences of 17 or 18 characters, 207 in all and without a line break, so the cut
    // after four lines has to come from wrapping at the row's width.
    for (int i = 1; i <= 12; ++i)
        text += u"%1行目の長い説明がここに続きます。"_s.arg(i);
    // insert() replaces the text that stored() put there; id, date, kind and status stay.
    item.insert(u"text"_s, text);
    QJsonObject shortItem = FeedbackWorld::stored(u"short"_s);
    shortItem.insert(u"text"_s, u"一行目\n二行目"_s);
    w->defaults->setValue(u"MorvikFeedback.sent"_s, QJsonArray{item, shortItem});
    windows = std::make_unique<MorvikFeedbackWindows>(w->client());
    MorvikFeedbackList* list = openList();
    QVERIFY(list);
    const QStringList lines = list->rows()[0]->shownLines();
    QCOMPARE(lines.size(), 4);
    // The ellipsis belongs to the fourth line itself and does not add a fifth.
    QVERIFY2(lines.constLast().endsWith(u'…'), qPrintable(lines.constLast()));
    QVERIFY(lines.constFirst().startsWith(u"1行目"_s));
    // Inner line breaks stay; a short text is not cut.
    QCOMPARE(list->rows()[1]->shownLines(), (QStringList{u"一行目"_s, u"二行目"_s}));
    // A row is as high as its shown lines need: four here against two.
    QVERIFY(list->rows()[0]->height() > list->rows()[1]->height());
}

void MorvikFeedbackListTest::manyRowsScroll()
{
    w->storeItems(3);
    windows = std::make_unique<MorvikFeedbackWindows>(w->client());
    MorvikFeedbackList* list = openList();
    QVERIFY(list);
    const int fewHeight = list->height();
    // Three rows stay below the limit of 420 pixels, and a scroll bar maximum of 0 means there is
    // nothing to scroll.
    QVERIFY(list->scrollArea()->height() < 420);
    QCOMPARE(list->scrollArea()->verticalScrollBar()->maximum(), 0);
    list->window()->close();

    // Thirty rows do not fit: the window stops growing and the rows scroll.
    w->storeItems(30);
    // storeItems(30) has replaced the three entries in the file; the client made here reads the
    // thirty.
    w->restart();
    windows = std::make_unique<MorvikFeedbackWindows>(w->client());
    list = openList();
    QVERIFY(list);
    QCOMPARE(list->rows().size(), 30);
    // The height settles through the event loop, hence the retrying form. It must stop at exactly
    // 420, and the rows beyond it give the scroll bar a range above 0.
    QTRY_COMPARE(list->scrollArea()->height(), 420);
    QVERIFY(list->height() > fewHeight);
    QTRY_VERIFY(list->scrollArea()->verticalScrollBar()->maximum() > 0);
}

TESSALY_TEST_MAIN(MorvikFeedbackListTest)
#include "MorvikFeedbackListTest.moc"
