/*
 * Checks a chip that shows when an issue or a milestone is due: its colours, texts, line breaking,
 * clicks and menu. Small builders make the issue or milestone, which is wrapped in a Deadline and
 * given to the chip together with the menu's actions, an optional select handler and a clock
 * standing at nine in the morning. The fixed clock keeps the overdue cases from changing with the
 * real date. Opened links are collected in a list, so tests can count them. Apart from the
 * selection ring, which needs a shown window, chips are sized and painted or clicked without being
 * shown.
 */
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/SelectionRingFrame.h"
#include "github/GitHubError.h"
#include "issues/views/DueChip.h"
#include "platform/UrlOpener.h"
#include "support/ManualClock.h"
#include "support/OpenedUrls.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QMenu>
#include <QVBoxLayout>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

// Today is 2026-12-09 (Asia/Tokyo), 9:00.
QDateTime nineOClock()
{
    // No zone is given, so this is local time, and an issue's day is judged against the local
    // date. Milestones are built in UTC instead.
    return QDateTime(QDate(2026, 12, 9), QTime(9, 0));
}

// The day is passed as text and not as a date, so that tests can hand over days that do not exist,
// such as 2026-13-40.
GitHubIssue chipIssue(std::optional<QString> due, const QString& title = u"ログイン画面を直す"_s)
{
    GitHubIssue i;
    i.id = u"I_kwDOissue42"_s;
    i.repo = u"acme/widgets"_s;
    i.number = 42;
    i.title = title;
    i.url = u"https://github.com/acme/widgets/issues/42"_s;
    i.due = std::move(due);
    return i;
}

GitHubMilestone milestone(std::optional<QDateTime> dueOn)
{
    GitHubMilestone m;
    m.id = u"MI_kwDOmilestone7"_s;
    m.repo = u"acme/widgets"_s;
    m.title = u"v2.0"_s;
    m.url = u"https://github.com/acme/widgets/milestone/7"_s;
    m.dueOn = std::move(dueOn);
    return m;
}

// The hour matters because Tokyo is nine hours ahead: utc(12, 8, 20) is already 05:00 on the 9th
// there.
QDateTime utc(int month, int day, int hour)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, 0), Qt::UTC);
}

// Separators become "---", so one list comparison covers the entries, their order and their
// grouping.
QStringList menuTexts(const QMenu& menu)
{
    QStringList texts;
    for (QAction* a : menu.actions())
        texts << (a->isSeparator() ? u"---"_s : a->text());
    return texts;
}

// Matches the whole text, including the … at its end, and gives null when nothing matches. Callers
// use the result straight away, so they ask only for entries the menu should have.
QAction* item(const QMenu& menu, const QString& text)
{
    for (QAction* a : menu.actions())
        if (a->text() == text)
            return a;
    return nullptr;
}


} // namespace

class DueChipTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }
    // Runs after each test and each data row, so that no handler set in one is still in place for
    // the next.
    void cleanup() { UrlOpener::setHandlerForTesting({}); }

    void stateColours_data();
    void stateColours();
    void selectionRingAroundTheChip();
    void texts();
    void stackedTitleTakesAtMostTwoLines();
    void oneLineDate_data();
    void oneLineDate();
    void clicks_data();
    void clicks();
    void issueMenu();
    void milestoneMenuOnlyOpens();
    void menuWithoutBoundActions();
    void addressThatIsNoURLOpensNothing();
    void onlyWebLinksOpen_data();
    void onlyWebLinksOpen();
};

// Due today is not yet overdue; the day before is. Overdue turns issues and milestones alike red,
// and the kind decides the tint only while there is time left. Selection changes the strength of
// the fill, never its tint.
void DueChipTest::stateColours_data()
{
    QTest::addColumn<bool>("isMilestone");
    QTest::addColumn<QString>("due"); // for a milestone: its UTC day at noon
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("overdue");
    QTest::addColumn<QString>("tint"); // "accent", "milestone", "red"

    QTest::newRow("issue due today") << false << u"2026-12-09"_s << false << false << u"accent"_s;
    QTest::newRow("issue due tomorrow, selected") << false << u"2026-12-10"_s << true << false << u"accent"_s;
    QTest::newRow("issue due yesterday") << false << u"2026-12-08"_s << false << true << u"red"_s;
    QTest::newRow("issue overdue, selected") << false << u"2025-01-31"_s << true << true << u"red"_s;
    QTest::newRow("milestone due today") << true << u"2026-12-09"_s << false << false << u"milestone"_s;
    QTest::newRow("milestone due yesterday") << true << u"2026-12-08"_s << true << true << u"red"_s;
}

void DueChipTest::stateColours()
{
    QFETCH(bool, isMilestone);
    QFETCH(QString, due);
    QFETCH(bool, selected);
    QFETCH(bool, overdue);
    QFETCH(QString, tint);

    test::ManualClock clock(nineOClock());
    const QDate day = QDate::fromString(due, Qt::ISODate);
    // Noon UTC keeps the milestone on the day named in the row, as its day is read in UTC.
    const Deadline deadline = isMilestone ? Deadline(milestone(QDateTime(day, QTime(12, 0), Qt::UTC)))
                                          : Deadline(chipIssue(due));
    // A chip is not told directly that it is selected. It gets the selected ID and compares it
    // with that of its own deadline.
    const std::optional<QString> selectedID = selected ? std::optional(deadline.id()) : std::nullopt;
    DueChip chip({}, deadline, true, false, selectedID, {}, clock);

    QCOMPARE(chip.isOverdue(), overdue);
    QCOMPARE(chip.isSelected(), selected);
    QCOMPARE(chip.fillOpacity(), selected ? 0.3 : 0.11);
    const QColor expected = tint == "red"_L1 ? OrbanaToolsDesign::red()
        : tint == "milestone"_L1           ? QColor::fromRgbF(0.84f, 0.6f, 0.08f)
                                           : OrbanaToolsDesign::accent();
    QCOMPARE(chip.tint(), expected);
    // The label follows only the overdue state, so a milestone's label is muted like an issue's
    // and does not take the milestone tint.
    QCOMPARE(chip.labelColour(), overdue ? OrbanaToolsDesign::red() : OrbanaToolsDesign::muted());

    // Drawn: the stripe in the tint, the fill in the tint at its opacity.
    chip.resize(140, chip.heightForWidth(140));
    QImage image(chip.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    // Without DrawWindowBackground the chip's window background is not painted, so the translucent
    // fill lies on the white set above, as the blend below expects.
    chip.render(&image, {}, {}, QWidget::DrawChildren);
    // Allows 3 of 255 steps per channel, because blending and conversion to 8 bits round
    // differently from the float sums here.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
            && std::abs(a.blue() - b.blue()) <= 3;
    };
    // One pixel in from the left edge lies within the stripe, and half the height keeps clear of
    // the corners.
    QVERIFY(near(image.pixelColor(1, chip.height() / 2), expected));
    const qreal a = chip.fillOpacity();
    // The tint over white, per channel: c * a + (1 - a). A milestone's red of 0.84 at opacity 0.11
    // gives 0.0924 + 0.89 = 0.9824, so an unselected chip is nearly white.
    const QColor fill = QColor::fromRgbF(float(expected.redF() * a + (1 - a)), float(expected.greenF() * a + (1 - a)),
                                         float(expected.blueF() * a + (1 - a)));
    QVERIFY(near(image.pixelColor(chip.width() - 2, chip.height() / 2), fill));
}

void DueChipTest::selectionRingAroundTheChip()
{
    test::ManualClock clock(nineOClock());
    const Deadline deadline(chipIssue(u"2026-12-10"_s));
    QWidget band;
    auto* column = new QVBoxLayout(&band);
    column->setContentsMargins(5, 5, 5, 5);
    column->setSpacing(4);
    // Created without a parent. addWidget() below makes the band its parent, and the band deletes
    // it.
    auto* chip = new DueChip({}, deadline, true, false, std::nullopt, {}, clock);
    auto* other = new DueChip({}, Deadline(milestone(utc(12, 10, 12))), true, false, std::nullopt, {}, clock);
    column->addWidget(chip);
    column->addWidget(other);
    column->addStretch(1);
    band.resize(160, 120);
    // A child counts as visible only when its window is shown, so the ring checks need a real
    // window.
    band.show();
    QVERIFY(QTest::qWaitForWindowExposed(&band));

    // The chips take the width offered and their own height.
    QCOMPARE(chip->width(), 150);
    QCOMPARE(chip->height(), chip->heightForWidth(150));

    // Nothing selected: no ring.
    for (auto* ring : band.findChildren<SelectionRingFrame*>())
        QVERIFY(!ring->isVisible());

    chip->setSelectedID(deadline.id());
    // Both chips get the same ID, as when a view passes its selection to all of its chips. Only
    // the one whose deadline has that ID may react.
    other->setSelectedID(deadline.id());
    const auto rings = band.findChildren<SelectionRingFrame*>();
    // findChildren() also returns hidden widgets, so a count of one means the other chip has not
    // even made a ring.
    QCOMPARE(rings.size(), 1);
    QVERIFY(rings[0]->isVisible());
    QCOMPARE(rings[0]->target(), chip);
    // 2.5 pixels beyond the chip, over its neighbours.
    QVERIFY(rings[0]->geometry().contains(chip->geometry().adjusted(-2, -2, 2, 2)));
    // The ring lies over the chip and reaches over its neighbours, so clicks have to pass through
    // it to the chips underneath.
    QVERIFY(rings[0]->testAttribute(Qt::WA_TransparentForMouseEvents));

    // It follows the chip and goes with the selection.
    column->setContentsMargins(20, 20, 5, 5);
    QTRY_VERIFY(rings[0]->geometry().contains(chip->geometry().adjusted(-2, -2, 2, 2)));
    chip->setSelectedID(std::nullopt);
    QVERIFY(!rings[0]->isVisible());
}

void DueChipTest::texts()
{
    test::ManualClock clock(nineOClock());
    const DueChip issueChip({}, Deadline(chipIssue(u"2026-12-10"_s)), true, false, std::nullopt, {}, clock);
    QCOMPARE(issueChip.title(), u"ログイン画面を直す"_s);
    // The label drops the owner: acme/widgets and 42 become widgets#42.
    QCOMPARE(issueChip.deadline().label(), u"widgets#42"_s);
    QCOMPARE(issueChip.toolTip(),
             u"widgets#42 ログイン画面を直す\n期日：2026-12-10（押すと詳細、2回押すと GitHub で開く）"_s);

    // 23:00 UTC on the 31st is 08:00 on New Year's Day in Tokyo. The tooltip must still say
    // 2026-12-31.
    const DueChip milestoneChip({}, Deadline(milestone(utc(12, 31, 23))), true, false, std::nullopt, {}, clock);
    QCOMPARE(milestoneChip.title(), u"v2.0"_s);
    QCOMPARE(milestoneChip.toolTip(), u"⚑ widgets v2.0\n期日：2026-12-31（押すと詳細、2回押すと GitHub で開く）"_s);

    // A milestone's day is its UTC day: 20:00 UTC on the 8th is the 9th in
    // Tokyo, yet the milestone is overdue while an issue of the 9th is not.
    const DueChip late({}, Deadline(milestone(utc(12, 8, 20))), true, false, std::nullopt, {}, clock);
    QVERIFY(late.isOverdue());
}

void DueChipTest::stackedTitleTakesAtMostTwoLines()
{
    test::ManualClock clock(nineOClock());
    DueChip shortTitle({}, Deadline(chipIssue(u"2026-12-10"_s, u"直す"_s)), true, false, std::nullopt, {}, clock);
    DueChip longTitle({}, Deadline(chipIssue(u"2026-12-10"_s, u"設定画面のタブ順がおかしいので、キーボードだけで操作できるように全部見直す"_s)),
                      true, false, std::nullopt, {}, clock);
    // How the title breaks depends on the chip's width, so both get their size before their lines
    // are read.
    shortTitle.resize(120, shortTitle.heightForWidth(120));
    longTitle.resize(120, longTitle.heightForWidth(120));
    QCOMPARE(shortTitle.titleLines().size(), 1);
    QCOMPARE(longTitle.titleLines().size(), 2);
    QVERIFY(longTitle.titleLines().last().endsWith(u'…'));
    // Two lines make the chip taller rather than cutting after one.
    QVERIFY(longTitle.height() > shortTitle.height());
    // At 2000 pixels the long title fits on one line and needs no more height than the short one.
    // The chip is still 120 wide here, so the height must come from the width asked about and not
    // from the current size.
    QCOMPARE(longTitle.heightForWidth(2000), shortTitle.heightForWidth(120));
}

// A date appears only on a one-line chip that is asked for it and whose day can be read. It is
// month/day without the year or leading zeros, so 2027-01-05 gives 1/5.
void DueChipTest::oneLineDate_data()
{
    QTest::addColumn<bool>("stacked");
    QTest::addColumn<bool>("showsDate");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("date"); // empty: none shown
    QTest::newRow("one line with date") << false << true << u"2026-12-09"_s << u"12/9"_s;
    QTest::newRow("one line, January") << false << true << u"2027-01-05"_s << u"1/5"_s;
    QTest::newRow("one line without date") << false << false << u"2026-12-09"_s << QString();
    QTest::newRow("unreadable day") << false << true << u"2026-13-40"_s << QString();
    QTest::newRow("stacked ignores showsDate") << true << true << u"2026-12-09"_s << QString();
}

void DueChipTest::oneLineDate()
{
    QFETCH(bool, stacked);
    QFETCH(bool, showsDate);
    QFETCH(QString, due);
    QFETCH(QString, date);
    test::ManualClock clock(nineOClock());
    DueChip chip({}, Deadline(chipIssue(due)), stacked, showsDate, std::nullopt, {}, clock);
    // A missing date and an empty one count as the same here, which lets the rows use an empty
    // string for none.
    QCOMPARE(chip.dateText().value_or(QString()), date);
    if (!stacked) {
        chip.resize(400, chip.heightForWidth(400));
        QCOMPARE(chip.titleLines(), QStringList{u"ログイン画面を直す"_s});
        // A narrow one-line chip cuts its title, never the label.
        chip.resize(110, chip.height());
        // At 110 pixels there may be no room left for the title at all, so an empty line is as
        // good as a cut one.
        QVERIFY(chip.titleLines().first().endsWith(u'…') || chip.titleLines().first().isEmpty());
    }
}

// With a handler, the first click of a double click still selects, so that row expects one
// selection and one opening. Without a handler, the first click already opens, and the double
// click must not open the page a second time.
void DueChipTest::clicks_data()
{
    QTest::addColumn<bool>("withSelect");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<int>("selects");
    QTest::addColumn<int>("opens");
    QTest::newRow("click selects") << true << false << 1 << 0;
    QTest::newRow("double click opens") << true << true << 1 << 1;
    QTest::newRow("no handler: click opens") << false << false << 0 << 1;
    QTest::newRow("no handler: double click opens once") << false << true << 0 << 1;
}

void DueChipTest::clicks()
{
    QFETCH(bool, withSelect);
    QFETCH(bool, doubleClick);
    QFETCH(int, selects);
    QFETCH(int, opens);
    test::OpenedUrls opened;
    test::ManualClock clock(nineOClock());
    const Deadline deadline(chipIssue(u"2026-12-10"_s));
    QList<Deadline> selected;
    DueChip::OnSelect onSelect;
    if (withSelect)
        onSelect = [&](const Deadline& d) { selected << d; };
    DueChip chip({}, deadline, true, false, std::nullopt, onSelect, clock);
    chip.resize(140, chip.heightForWidth(140));

    // A double click comes to a widget after an ordinary click, so that click is sent in every row
    // and the expected counts cover both.
    QTest::mouseClick(&chip, Qt::LeftButton);
    if (doubleClick)
        QTest::mouseDClick(&chip, Qt::LeftButton);
    // The right button neither selects nor opens.
    QTest::mouseClick(&chip, Qt::RightButton);

    QCOMPARE(selected.size(), selects);
    for (const Deadline& d : selected)
        QCOMPARE(d, deadline);
    QCOMPARE(opened.urls.size(), opens);
    for (const QUrl& url : opened.urls)
        QCOMPARE(url, QUrl(u"https://github.com/acme/widgets/issues/42"_s));
}

void DueChipTest::issueMenu()
{
    test::OpenedUrls opened;
    test::ManualClock clock(nineOClock());
    QList<std::pair<GitHubIssue, std::optional<QDateTime>>> edits;
    QList<std::pair<GitHubIssue, std::optional<QDateTime>>> writes;
    QList<GitHubIssue> handedOver;
    DueChipActions actions;
    actions.editDue = [&](const GitHubIssue& i, std::optional<QDateTime> day) { edits.append({i, day}); };
    // Takes its arguments by value: a coroutine may still be running after the call, when
    // references to the caller's objects could be gone.
    actions.setDue = [&](GitHubIssue i, std::optional<QDateTime> day) -> QCoro::Task<> {
        writes.append({i, day});
        // The removal fails; the chip drops the failure.
        throw GitHubError::notSignedIn();
        // Never reached, but needed: the keyword is what makes this lambda a coroutine. Without it
        // the exception would be thrown straight out of the call and not be carried by the task.
        co_return;
    };
    actions.openInScrivel = [&](const GitHubIssue& i) { handedOver << i; };

    const GitHubIssue shown = chipIssue(u"2026-12-10"_s);
    DueChip chip(actions, Deadline(shown), true, false, std::nullopt, {}, clock);
    // The caller owns the menu it gets, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(chip.createMenu());
    QCOMPARE(menuTexts(*menu),
             (QStringList{u"期日を変える…"_s, u"期日を外す"_s, u"---"_s, u"GitHub で開く"_s, u"SCRIVEL で開く"_s}));
    for (QAction* a : menu->actions())
        QVERIFY(a->isEnabled());

    item(*menu, u"期日を変える…"_s)->trigger();
    QCOMPARE(edits.size(), 1);
    QCOMPARE(edits[0].first, shown);
    // The chip's day is handed over as local midnight, so that the editor can open on it.
    QCOMPARE(edits[0].second, std::optional(QDateTime(QDate(2026, 12, 10), QTime(0, 0))));

    item(*menu, u"期日を外す"_s)->trigger();
    // Can be checked straight away because a QCoro task starts running when it is called, so the
    // write is recorded before trigger() returns.
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes[0].first, shown);
    // Removing the due day uses the same action as setting one, with no day given.
    QVERIFY(!writes[0].second);
    // Gives a failure that the chip did not drop a chance to show up while the test is still
    // running.
    QCoreApplication::processEvents();

    item(*menu, u"GitHub で開く"_s)->trigger();
    QCOMPARE(opened.urls, QList<QUrl>{QUrl(shown.url)});
    item(*menu, u"SCRIVEL で開く"_s)->trigger();
    QCOMPARE(handedOver, QList<GitHubIssue>{shown});

    // A day that does not read as a date preselects none.
    DueChip odd(actions, Deadline(chipIssue(u"2026-02-30"_s)), true, false, std::nullopt, {}, clock);
    std::unique_ptr<QMenu> oddMenu(odd.createMenu());
    item(*oddMenu, u"期日を変える…"_s)->trigger();
    QCOMPARE(edits.size(), 2);
    // The action is still called for 2026-02-30. Only the day is left out, so such an issue can be
    // given a proper one.
    QVERIFY(!edits[1].second);
}

void DueChipTest::milestoneMenuOnlyOpens()
{
    test::OpenedUrls opened;
    test::ManualClock clock(nineOClock());
    int calls = 0;
    DueChipActions actions;
    actions.editDue = [&](const GitHubIssue&, std::optional<QDateTime>) { ++calls; };
    actions.openInScrivel = [&](const GitHubIssue&) { ++calls; };
    DueChip chip(actions, Deadline(milestone(utc(12, 20, 12))), true, false, std::nullopt, {}, clock);
    std::unique_ptr<QMenu> menu(chip.createMenu());
    // The entries for changing the day and handing over are missing altogether, even though their
    // actions are bound. An issue without bound actions keeps them disabled, as the next test
    // shows.
    QCOMPARE(menuTexts(*menu), QStringList{u"GitHub で開く"_s});
    menu->actions().first()->trigger();
    QCOMPARE(opened.urls, QList<QUrl>{QUrl(u"https://github.com/acme/widgets/milestone/7"_s)});
    QCOMPARE(calls, 0);
}

void DueChipTest::menuWithoutBoundActions()
{
    test::ManualClock clock(nineOClock());
    DueChip chip({}, Deadline(chipIssue(u"2026-12-10"_s)), true, false, std::nullopt, {}, clock);
    std::unique_ptr<QMenu> menu(chip.createMenu());
    // item() has to find these entries, so this also checks that an action left unbound greys its
    // entry out and does not remove it.
    QVERIFY(!item(*menu, u"期日を変える…"_s)->isEnabled());
    QVERIFY(!item(*menu, u"期日を外す"_s)->isEnabled());
    QVERIFY(!item(*menu, u"SCRIVEL で開く"_s)->isEnabled());
    QVERIFY(item(*menu, u"GitHub で開く"_s)->isEnabled());
}

void DueChipTest::addressThatIsNoURLOpensNothing()
{
    test::OpenedUrls opened;
    test::ManualClock clock(nineOClock());
    GitHubIssue broken = chipIssue(u"2026-12-10"_s);
    // Parses as a URL, so it has to be turned down for its scheme. The address set further down
    // has a space in its host and a bad percent escape, so it fails as a URL.
    broken.url = u"javascript:alert(1)"_s;
    DueChip chip({}, Deadline(broken), true, false, std::nullopt, {}, clock);
    chip.resize(140, chip.heightForWidth(140));
    // With no select handler a click would open the page, so this takes the same way as a working
    // link. The menu entry and a direct call are tried as well.
    QTest::mouseClick(&chip, Qt::LeftButton);
    std::unique_ptr<QMenu> menu(chip.createMenu());
    item(*menu, u"GitHub で開く"_s)->trigger();
    broken.url = u"http://exa mple.com/%zz"_s;
    chip.setDeadline(Deadline(broken));
    chip.openOnGitHub();
    QVERIFY(opened.urls.isEmpty());
}

// The scheme alone decides: http on another host opens, while the app hand-off, mail and file
// addresses do not.
void DueChipTest::onlyWebLinksOpen_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << u"https://github.com/acme/widgets/issues/42"_s << true;
    QTest::newRow("http") << u"http://github.example/acme/widgets/issues/42"_s << true;
    QTest::newRow("mail") << u"mailto:someone@example.com"_s << false;
    QTest::newRow("hand-off scheme") << u"scrivel://open?repo=acme/widgets"_s << false;
    QTest::newRow("other hand-off scheme") << u"nurrel://join"_s << false;
    QTest::newRow("file") << u"file:///etc/passwd"_s << false;
}

void DueChipTest::onlyWebLinksOpen()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);
    test::OpenedUrls opened;
    test::ManualClock clock(nineOClock());
    // Hides the helper of the same name from here on, which is why the call in the loop is written
    // ::item.
    GitHubIssue item = chipIssue(u"2026-12-10"_s);
    item.url = address;
    GitHubMilestone stone = milestone(utc(12, 10, 12));
    stone.url = address;
    for (const Deadline& deadline : {Deadline(item), Deadline(stone)}) {
        DueChip chip({}, deadline, true, false, std::nullopt, {}, clock);
        chip.resize(140, chip.heightForWidth(140));
        QTest::mouseClick(&chip, Qt::LeftButton);
        std::unique_ptr<QMenu> menu(chip.createMenu());
        ::item(*menu, u"GitHub で開く"_s)->trigger();
    }
    // Four openings: an issue and a milestone, each opened once by a click and once from the menu.
    QCOMPARE(opened.urls.size(), opens ? 4 : 0);
}

// The moc output is included below because the Q_OBJECT class is defined in a .cpp and not in a
// header.
TESSALY_TEST_MAIN(DueChipTest)
#include "DueChipTest.moc"
