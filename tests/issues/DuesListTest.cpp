/*
 * Checks the list of due issues: its headings with counts, which items it holds, its empty texts,
 * and how its chips are made and kept. Most tests write a cache file, have the model read it and
 * build a list on that model with the harness's clock, so that today is fixed. The chips come only
 * after the list is shown and laid out, so tests on chips show it and wait first. The remaining
 * tests let the model sync with the fake, or build the list before the cache has been read, to see
 * it follow the store.
 */
#include "github/GitHubModelHarness.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/WrapLabel.h"
#include "github/StoredForm.h"
#include "issues/views/DuesList.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// Today is 2026-12-09 in Tokyo (the harness's clock).
QJsonObject listIssue(const QString& id, int number, const QString& due)
{
    // The stored form of an issue as the cache file holds it, not GitHub's reply. All have the
    // same updatedAt, so only the due day and the list order can tell them apart.
    return QJsonObject{{"id"_L1, id}, {"repo"_L1, u"acme/widgets"_s}, {"number"_L1, number},
                       {"title"_L1, u"課題 "_s + QString::number(number)},
                       {"url"_L1, u"https://github.com/acme/widgets/issues/"_s + QString::number(number)},
                       {"updatedAt"_L1, 0.0}, {"due"_L1, due}};
}

QStringList itemIDs(const DuesList& list)
{
    QStringList ids;
    for (const Deadline& item : list.items())
        ids << item.id();
    return ids;
}

} // namespace

class DuesListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }
    void init() { QVERIFY(h.start()); }
    void cleanup() { h.stop(); }

    void sectionsWithCounts();
    void laterShowsFiveAndTheRestAsACount();
    void exactlyFiveLaterHasNoCountLine();
    void compactLeavesOutLater();
    void emptyTexts();
    void followsTheStore();
    void cacheShownMakesTheChipsOnce();
    void selectionAndClickReachEveryChip();
    void chipsOnScreenAreShown_data();
    void chipsOnScreenAreShown();

private:
    // Returns a model that holds just these issues, as read from the cache. The cache must be
    // written before h.model() is called, since that model is the one to read it, and the read is
    // awaited before returning, so a list built on the result has its items at once.
    std::unique_ptr<GitHubModel> showing(const QJsonArray& issues)
    {
        h.writeCache(QJsonObject{{"syncedAt"_L1, 0.0}, {"syncedRepos"_L1, QJsonArray()},
                                 {"issues"_L1, issues}, {"milestones"_L1, QJsonArray()}});
        // Holds the fake's replies back for a minute, longer than a test should take, so no sync
        // replaces the cached issues.
        h.fake->delayMs = 60000;
        h.signIn();
        auto m = h.model();
        if (!h.cacheRead())
            qWarning("the cache file was not read");
        return m;
    }

    GitHubModelHarness h;
};

void DuesListTest::sectionsWithCounts()
{
    // Two overdue items, then one for each other section at its edge: today, the seventh day (16
    // December) and the eighth (17 December).
    auto m = showing({listIssue(u"o1"_s, 1, u"2026-12-01"_s), listIssue(u"o2"_s, 2, u"2026-12-08"_s),
                      listIssue(u"t1"_s, 3, u"2026-12-09"_s), listIssue(u"w1"_s, 4, u"2026-12-16"_s),
                      listIssue(u"l1"_s, 5, u"2026-12-17"_s)});
    DuesList list(*m, false, std::nullopt, {}, *h.clock);
    QCOMPARE(list.headings(), (QStringList{u"期日を過ぎた（2）"_s, u"今日（1）"_s, u"この先7日（1）"_s, u"その先（1）"_s}));
    QCOMPARE(itemIDs(list), (QStringList{u"o1"_s, u"o2"_s, u"t1"_s, u"w1"_s, u"l1"_s}));
    // Shown, every item has its chip; today's leave out the day, the
    // others show it.
    list.resize(320, 400);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Headings and items are there at once, but the chips are made with the layout, hence the
    // retry.
    QTRY_COMPARE(list.chips().size(), 5);
    for (const DueChip* chip : list.chips()) {
        QVERIFY(chip->isVisible());
        // Only t1 is due today, so its chip is the one without a date.
        QCOMPARE(chip->showsDate(), chip->deadline().id() != u"t1"_s);
        QVERIFY(!chip->stacked());
    }
    QVERIFY(!list.emptyLabel());
    QVERIFY(!list.moreLabel());
    // The overdue heading is red, semibold; the others muted.
    const auto headings = list.findChildren<WrapLabel*>();
    for (const WrapLabel* label : headings) {
        if (label->text() == u"期日を過ぎた（2）"_s) {
            QCOMPARE(label->font().weight(), QFont::DemiBold);
        } else if (label->text() == u"今日（1）"_s) {
            QCOMPARE(label->font().weight(), QFont::Normal);
        }
    }
}

// The heading counts all six, while items() holds only the five that get a chip; the sixth is left
// to the line below them, 6 - 5 = 1.
void DuesListTest::laterShowsFiveAndTheRestAsACount()
{
    QJsonArray issues;
    // i + 1 stays a single digit here, so the "0" before it gives valid days, 2027-01-01 to
    // 2027-01-06.
    for (int i = 0; i < 6; ++i)
        issues << listIssue(u"l"_s + QString::number(i), 10 + i, u"2027-01-0"_s + QString::number(i + 1));
    auto m = showing(issues);
    DuesList list(*m, false, std::nullopt, {}, *h.clock);
    QCOMPARE(list.headings(), QStringList{u"その先（6）"_s});
    QCOMPARE(list.items().size(), 5);
    QVERIFY(list.moreLabel());
    QCOMPARE(list.moreLabel()->text(), u"ほか1件（GitHub のタブで見られます）"_s);
}

// The boundary: with five there is nothing left to count, so the line must be absent rather than
// say 0.
void DuesListTest::exactlyFiveLaterHasNoCountLine()
{
    QJsonArray issues;
    for (int i = 0; i < 5; ++i)
        issues << listIssue(u"l"_s + QString::number(i), 10 + i, u"2027-01-0"_s + QString::number(i + 1));
    auto m = showing(issues);
    DuesList list(*m, false, std::nullopt, {}, *h.clock);
    QCOMPARE(list.items().size(), 5);
    QVERIFY(!list.moreLabel());
}

// Eight later items would be enough for a count line in the full list; in compact form neither
// they nor the line appear. One item for today remains, so there is no empty text either.
void DuesListTest::compactLeavesOutLater()
{
    QJsonArray issues{listIssue(u"t1"_s, 1, u"2026-12-09"_s)};
    for (int i = 0; i < 8; ++i)
        issues << listIssue(u"l"_s + QString::number(i), 10 + i, u"2027-01-0"_s + QString::number(i + 1));
    auto m = showing(issues);
    DuesList list(*m, true, std::nullopt, {}, *h.clock);
    QCOMPARE(list.headings(), QStringList{u"今日（1）"_s});
    QCOMPARE(itemIDs(list), QStringList{u"t1"_s});
    QVERIFY(!list.moreLabel());
    QVERIFY(!list.emptyLabel());
}

// The two forms have different empty texts. The compact list is empty although the model holds an
// issue, because that issue is due later; the full list is empty only because there are no issues
// with a day.
void DuesListTest::emptyTexts()
{
    auto m = showing({listIssue(u"l1"_s, 1, u"2027-02-01"_s)});
    DuesList compact(*m, true, std::nullopt, {}, *h.clock);
    QVERIFY(compact.emptyLabel());
    QCOMPARE(compact.emptyLabel()->text(), u"期日の近い課題はありません"_s);
    QVERIFY(compact.headings().isEmpty());

    // A second model on a newly written cache; the first is kept, as the compact list was built on
    // it.
    auto none = showing({});
    DuesList full(*none, false, std::nullopt, {}, *h.clock);
    QVERIFY(full.emptyLabel());
    QCOMPARE(full.emptyLabel()->text(), u"期日を付けたイシューは、まだありません。"_s);
    QVERIFY(full.items().isEmpty());
}

// The list is built before the sync has ended and must pick up the result by itself. Of the two
// issues only the one with the due marker in its body appears.
void DuesListTest::followsTheStore()
{
    h.fake->addRepo(u"acme/widgets"_s);
    h.fake->addIssue(u"acme/widgets"_s, u"明日まで"_s, u"本文\n\n<!-- tessaly-due: 2026-12-10 -->"_s);
    h.fake->addIssue(u"acme/widgets"_s, u"期日なし"_s);
    h.signIn();
    auto m = h.model();
    DuesList list(*m, false, std::nullopt, {}, *h.clock);
    QVERIFY(h.settle(*m));
    QTRY_COMPARE(list.headings(), QStringList{u"この先7日（1）"_s});
    QCOMPARE(list.items().first().issue()->title, u"明日まで"_s);
}

// The store shows its cache as issues, then milestones: the list made for
// the first is the one that stays (with thousands of items, each making
// is long).
void DuesListTest::cacheShownMakesTheChipsOnce()
{
    // Written out here instead of calling showing(), which waits for the cache to be read: this
    // list has to exist before the issues arrive.
    h.writeCache(QJsonObject{{"syncedAt"_L1, 0.0},
                             {"syncedRepos"_L1, QJsonArray()},
                             {"issues"_L1, QJsonArray{listIssue(u"I_1"_s, 1, u"2026-12-08"_s),
                                                      listIssue(u"I_2"_s, 2, u"2026-12-11"_s)}},
                             {"milestones"_L1, QJsonArray()}});
    h.fake->delayMs = 60000;
    h.signIn();
    auto m = h.model();
    DuesList list(*m, false, std::nullopt, {}, *h.clock);
    // What the list holds right after the issues came: its headings and,
    // once laid out, its chips.
    QList<QPointer<QWidget>> first;
    // Qt calls directly connected slots in the order of connecting. Connecting after the list is
    // made lets the list handle the signal first, so its new headings are there to be found.
    connect(m.get(), &GitHubModel::issuesChanged, this, [&] {
        for (WrapLabel* w : list.findChildren<WrapLabel*>())
            if (list.headings().contains(w->text()))
                first << w;
    });
    list.resize(320, 400);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QVERIFY(h.cacheRead());
    // One label for the overdue issue and one for the issue due in the next seven days; a second
    // issuesChanged would have added more.
    QCOMPARE(first.size(), 2);
    QTRY_COMPARE(list.chips().size(), 2);
    QList<QPointer<DueChip>> chips;
    for (DueChip* chip : list.chips())
        chips << chip;
    QTest::qWait(50); // the deletions a second making would have left
    QCOMPARE(itemIDs(list), (QStringList{u"I_1"_s, u"I_2"_s}));
    for (const QPointer<QWidget>& w : std::as_const(first))
        QVERIFY(w);
    for (qsizetype i = 0; i < chips.size(); ++i) {
        QVERIFY(chips[i]);
        // Compares the pointers as well: the chips must be the same objects in the same places,
        // not equal ones made again.
        QCOMPARE(list.chips().at(i), chips[i].data());
    }
}

// The selection is given by ID, first through the constructor and then through setSelectedID(),
// and must move on chips already made.
void DuesListTest::selectionAndClickReachEveryChip()
{
    auto m = showing({listIssue(u"t1"_s, 1, u"2026-12-09"_s), listIssue(u"w1"_s, 2, u"2026-12-12"_s)});
    QList<QString> picked;
    DuesList list(*m, false, u"w1"_s, [&](const Deadline& d) { picked << d.id(); }, *h.clock);
    list.resize(300, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QCOMPARE(list.chips().size(), 2);
    QVERIFY(!list.chips()[0]->isSelected());
    QVERIFY(list.chips()[1]->isSelected());
    list.setSelectedID(u"t1"_s);
    QVERIFY(list.chips()[0]->isSelected());
    QVERIFY(!list.chips()[1]->isSelected());
    // Clicks the chip that isn't selected, so the ID passed to the callback can't come from the
    // selection.
    QTest::mouseClick(list.chips()[1], Qt::LeftButton);
    QTRY_COMPARE(picked, QList<QString>{u"w1"_s});
}

void DuesListTest::chipsOnScreenAreShown_data()
{
    // mostMade is an upper limit, itself not allowed, out of 200 items.
    QTest::addColumn<QString>("where");
    // Chips once made stay: scrolled away from the top, the list holds those
    // of the top and those of where it went.
    QTest::addColumn<int>("mostMade");
    QTest::newRow("at the top") << u"top"_s << 100;
    QTest::newRow("scrolled to the middle") << u"middle"_s << 200;
    QTest::newRow("scrolled to the end") << u"end"_s << 200;
    // Rebuilding throws away the chips made at the top, so the limit is 100 again, though the view
    // is in the middle.
    QTest::newRow("rebuilt while scrolled to the middle") << u"rebuilt"_s << 100;
    QTest::newRow("the scroll area made taller") << u"taller"_s << 100;
}

// Guards both sides of making chips on demand: none may be missing in the view, and far fewer than
// the 200 items may have one.
void DuesListTest::chipsOnScreenAreShown()
{
    QFETCH(QString, where);
    // Two hundred overdue issues in a scrolling column a few chips high,
    // as in the right panel's overview.
    QJsonArray issues;
    // n % 28 + 1 runs from 1 to 28, padded to two digits: n = 27 gives 2026-11-28, n = 28 gives
    // 2026-11-01. All fall before today, so there is a single section.
    for (int n = 1; n <= 200; ++n)
        issues << listIssue(u"o"_s + QString::number(n), n, u"2026-11-"_s + QString::number(1 + n % 28).rightJustified(2, u'0'));
    auto m = showing(issues);
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    auto* list = new DuesList(*m, false, std::nullopt, {}, *h.clock);
    // The scroll area takes ownership of the list. It is declared after the model, so both go
    // before the model does.
    scroll.setWidget(list);
    scroll.resize(320, 300);
    scroll.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scroll));
    QCOMPARE(list->items().size(), 200);
    QCOMPARE(list->headings(), QStringList{u"期日を過ぎた（200）"_s});
    // Room for all of them; chips only for the part in and near the view.
    QScrollBar* bar = scroll.verticalScrollBar();
    // The full height is reserved before the chips exist; otherwise the scroll bar couldn't reach
    // the middle or the end.
    QVERIFY(bar->maximum() > 3000);
    QTRY_VERIFY(!list->chips().isEmpty());
    QVERIFY2(list->chips().size() < 100, qPrintable(QString::number(list->chips().size())));

    if (where == u"middle"_s || where == u"rebuilt"_s)
        bar->setValue(bar->maximum() / 2);
    else if (where == u"end"_s)
        bar->setValue(bar->maximum());
    if (where == u"rebuilt"_s) {
        list->regroup();
        // Lets the pending layout of the rebuilt list run before the view is examined.
        QCoreApplication::processEvents();
    }
    if (where == u"taller"_s)
        scroll.resize(320, 700);

    // Every chip that reaches into the view is shown, and they are the
    // items of that part of the list one after the other, top to bottom.
    const QStringList ids = itemIDs(*list);
    // Gives the number of chips reaching into the view, or a negative code: -1 for a chip that
    // should be visible but is hidden, -2 for a gap or a wrong order. Both codes fail the
    // comparison below and are printed with it.
    const auto onScreen = [&] {
        QList<std::pair<int, qsizetype>> shown; // top, place in the list
        const QRect view = scroll.viewport()->rect();
        for (const DueChip* chip : list->chips()) {
            const QRect r(chip->mapTo(scroll.viewport(), QPoint(0, 0)), chip->size());
            if (!r.intersects(view))
                continue;
            if (!chip->isVisible())
                return -1;
            shown << std::pair(r.top(), ids.indexOf(chip->deadline().id()));
        }
        // Sorted by top edge, so that neighbours on screen must also be neighbours in the list.
        std::sort(shown.begin(), shown.end());
        for (qsizetype i = 1; i < shown.size(); ++i)
            if (shown[i].second != shown[i - 1].second + 1)
                return -2;
        return int(shown.size());
    };
    // Asks for at least one chip per 40 pixels of the view, about 7 in the 300 pixel window and 17
    // in the 700 pixel one. Retried, since chips are made only after scrolling or resizing has
    // been laid out.
    QTRY_VERIFY2(onScreen() >= scroll.viewport()->height() / 40, qPrintable(QString::number(onScreen())));
    // And no more: a list made again while it is shown makes no chips
    // before its layout has placed their blocks.
    QFETCH(int, mostMade);
    QVERIFY2(list->chips().size() < mostMade, qPrintable(QString::number(list->chips().size())));
}

TESSALY_TEST_MAIN(DuesListTest)
#include "DuesListTest.moc"
