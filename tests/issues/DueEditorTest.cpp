/*
 * Drives the due-day editor through real clicks and keys against a fake GitHub, checking what it
 * shows and what ends up in the issue's body. Each test adds its issues to the fake first, then
 * calls sync() to build the model, then editor() to open the sheet on that model; the order
 * matters, because editor() dereferences the model that sync() makes. Saves are asynchronous, so
 * tests wait for the sheet to close before reading the due marker back from the fake. The harness
 * and the model are shared fields, set up and torn down around each test.
 */
#include "github/GitHubModelHarness.h"

#include "design/BusyIndicator.h"
#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/IconButton.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/WrapLabel.h"
#include "github/DueMarker.h"
#include "issues/views/DueCandidateList.h"
#include "issues/views/DueEditor.h"
#include "support/AccessibleTree.h"
#include "support/Pixels.h"
#include "support/TestHome.h"
#include "week/DueDayPicker.h"
#include "week/MonthPicker.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// Bodies with the hidden due marker, as GitHub holds them.
QString withDue(const QString& text, const QString& day)
{
    return DueMarker::write(text, day);
}

// The day the date pane's month calendar shows as picked.
QDate pickedDay(const DueEditor& e)
{
    auto* picker = qobject_cast<MonthPicker*>(e.calendar());
    return picker ? picker->selected().date() : QDate();
}

} // namespace

class DueEditorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Forced once for the whole class, so the colour checks don't depend on the system's setting.
    // A test that switches to dark has to switch back to light itself.
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }
    void init();
    void cleanup();

    void emptyTexts();
    void showsAtMost200Rows();
    void typingFilters();
    void clickingARowOpensTheDatePane();
    void openedWithAnIssue();
    void failedSaveKeepsTheSheet();
    void removeTakesTheDayAway();
    void pickingADayInTheMonthGridSavesIt();
    void returnSavesAndEscapeCloses();
    void returnInTheSearchDoesNothing();
    void keyboardAlone();
    void whatAScreenReaderReads();

private:
    std::unique_ptr<DueEditor> editor(DueEditing editing = {});
    const GitHubIssue& listed(int number) const;
    void sync();

    // Declared before m_model: members are destroyed in reverse order, so a model still held goes
    // before the harness it came from.
    GitHubModelHarness h;
    std::unique_ptr<GitHubModel> m_model;
};

void DueEditorTest::init()
{
    QVERIFY(h.start());
    // Every test starts with this one repository and no issues; the first issue a test adds is #1,
    // the next #2.
    h.fake->addRepo(u"acme/widgets"_s);
}

void DueEditorTest::cleanup()
{
    // The model goes first, while the harness that made it is still running.
    m_model.reset();
    h.stop();
}

void DueEditorTest::sync()
{
    m_model = h.syncedModel();
    // Drops the requests made by the sync itself, so a later request count covers only what the
    // editor sent.
    h.fake->clearLog();
}

// Needs sync() to have run. The editing is taken by value and moved on, so a test can open two
// editors from the same starting state. The window is activated because focus and key tests depend
// on it; if that fails there is only a warning, and the test goes on.
std::unique_ptr<DueEditor> DueEditorTest::editor(DueEditing editing)
{
    auto e = std::make_unique<DueEditor>(*m_model, std::move(editing), &dueDayPicker);
    e->show();
    e->activateWindow();
    if (!QTest::qWaitForWindowActive(e.get()))
        qWarning("editor window not active");
    return e;
}

// Finds an issue by number in what the model holds now, so calling it again after a save shows
// whether the model took the change. Callers that need the earlier state copy the result into
// their DueEditing.
const GitHubIssue& DueEditorTest::listed(int number) const
{
    for (const GitHubIssue& i : m_model->issues())
        if (i.number == number)
            return i;
    // qFatal ends the program, which is why no return follows for a number that isn't listed.
    qFatal("issue %d not listed", number);
}

// Checks the texts for an empty model, for a list with rows (no text at all) and for a query that
// matches nothing. The second part needs a fresh fake, so it runs cleanup() and init() by hand in
// the middle of the test.
void DueEditorTest::emptyTexts()
{
    // Nothing loaded yet.
    sync();
    QVERIFY(m_model->issues().isEmpty());
    auto e = editor();
    QVERIFY(e->searching());
    QCOMPARE(e->title(), u"期日を付けるイシューを選ぶ"_s);
    QCOMPARE(e->emptyText(), u"開いているイシューを読み込んでいます"_s);

    // The editor was built on *m_model, so it must be gone before cleanup() resets the model.
    e.reset();
    cleanup();
    init();
    h.fake->addIssue(u"acme/widgets"_s, u"Fix login"_s);
    sync();
    e = editor();
    QCOMPARE(e->emptyText(), QString());
    QCOMPARE(e->shownCandidates().size(), 1);
    e->setQuery(u"nothing like it"_s);
    QCOMPARE(e->emptyText(), u"見つかりません"_s);
    QVERIFY(e->shownCandidates().isEmpty());
}

// The cap applies to the rows shown, not to the matches: candidates() still holds all 250. Newest
// come first, so the 200 rows run from Task 250 down to Task 51 (250 - 200 + 1).
void DueEditorTest::showsAtMost200Rows()
{
    for (int n = 1; n <= 250; ++n) {
        FakeGitHub::Issue& i = h.fake->addIssue(u"acme/widgets"_s, u"Task "_s + QString::number(n));
        // Each issue is one second newer than the one before, which makes the expected order
        // exact.
        i.updatedAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(n);
    }
    sync();
    QCOMPARE(m_model->issues().size(), 250);
    auto e = editor();
    QCOMPARE(e->candidates().size(), 250);
    QCOMPARE(e->shownCandidates().size(), 200);
    QCOMPARE(e->shownCandidates().first().title, u"Task 250"_s);
    QCOMPARE(e->shownCandidates().last().title, u"Task 51"_s);
}

void DueEditorTest::typingFilters()
{
    h.fake->addIssue(u"acme/widgets"_s, u"Fix login"_s);   // #1
    h.fake->addIssue(u"acme/widgets"_s, u"Speed up"_s);    // #2
    sync();
    auto e = editor();
    // Capitals against the title "Fix login": the match ignores case, and "Speed up" drops out.
    QTest::keyClicks(e->searchField(), u"LOGIN"_s);
    QCOMPARE(e->shownCandidates().size(), 1);
    QCOMPARE(e->shownCandidates().first().number, 1);
}

// Goes search, date pane, search, date pane in one editor, to show what is carried over: the query
// stays, while the day follows an issue that has one. An issue without a due day leaves the
// editor's day alone and hides the remove button.
void DueEditorTest::clickingARowOpensTheDatePane()
{
    h.fake->addIssue(u"acme/widgets"_s, u"No day"_s);
    h.fake->addIssue(u"acme/widgets"_s, u"Has a day"_s, withDue(u"Body"_s, u"2025-03-04"_s));
    sync();
    auto e = editor();
    e->setQuery(u"no day"_s);
    DueCandidateList* list = e->candidateList();
    // The query leaves a single row, so row 0 is the wanted issue whatever the order of the list.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(0).center());
    QVERIFY(!e->searching());
    QCOMPARE(e->title(), u"期日を選ぶ"_s);
    QCOMPARE(e->issueTitleLabel()->text(), u"No day"_s);
    QCOMPARE(e->issuePlaceLabel()->text(), u"acme/widgets#1"_s);
    QVERIFY(e->removeButton()->isHidden());
    // Today (the manual clock's 2026-12-09) stays.
    QCOMPARE(e->day().date(), QDate(2026, 12, 9));
    QCOMPARE(pickedDay(*e), QDate(2026, 12, 9));

    // Back to the search: the query stays; the other issue moves the day.
    QTest::mouseClick(e->anotherButton(), Qt::LeftButton);
    QVERIFY(e->searching());
    QCOMPARE(e->query(), u"no day"_s);
    e->setQuery(u"has"_s);
    QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(0).center());
    // With a day already set, the place label also names the current one, and both the editor's
    // day and the month calendar jump to it.
    QCOMPARE(e->issuePlaceLabel()->text(), u"acme/widgets#2・いまの期日 2025-03-04"_s);
    QCOMPARE(e->day().date(), QDate(2025, 3, 4));
    QCOMPARE(pickedDay(*e), QDate(2025, 3, 4));
    QVERIFY(!e->removeButton()->isHidden());
}

// An editor given an issue skips the search and starts at the date pane, with the given day rather
// than today.
void DueEditorTest::openedWithAnIssue()
{
    h.fake->addIssue(u"acme/widgets"_s, u"No day"_s);
    sync();
    DueEditing editing;
    editing.issue = listed(1);
    editing.day = QDateTime(QDate(2026, 12, 24), QTime(0, 0));
    auto e = editor(editing);
    QVERIFY(!e->searching());
    QCOMPARE(pickedDay(*e), QDate(2026, 12, 24));
    // The sheet changes its own copy only.
    QTest::mouseClick(e->anotherButton(), Qt::LeftButton);
    QVERIFY(!m_model->editing());
    // Going back to the search clears the issue in the editor's own editing, while the model's
    // stays unset as it was.
    QVERIFY(!e->editing().issue);
}

// Follows one save that fails and one that succeeds in the same sheet. After the failure the
// sheet, the chosen day and the save button must all be usable again, so that trying again takes
// one click.
void DueEditorTest::failedSaveKeepsTheSheet()
{
    h.fake->addIssue(u"acme/widgets"_s, u"Fix login"_s, u"Body"_s);
    sync();
    DueEditing editing;
    editing.issue = listed(1);
    auto e = editor(editing);
    e->setDay(QDateTime(QDate(2026, 12, 20), QTime(0, 0)));

    // Scripts one reply only: the first save gets the 502, and the second is answered by the fake
    // in the normal way.
    h.fake->scriptNext(u"/graphql"_s, RawReply::json(502, "down"));
    QTest::mouseClick(e->saveButton(), Qt::LeftButton);
    // Checked straight after the click, while the save is still under way. Saving again and
    // changing the issue are blocked; closing is not.
    QVERIFY(e->saving());
    QVERIFY(e->progress()->isVisible());
    QVERIFY(!e->saveButton()->isEnabled());
    QVERIFY(!e->anotherButton()->isEnabled());
    QVERIFY(e->closeButton()->isEnabled());
    QVERIFY(waitUntil([&] { return !e->saving(); }));
    QVERIFY(e->isVisible());
    QVERIFY(!e->progress()->isVisible());
    // failure() is an optional: it is checked for a value before it is dereferenced here and in
    // the comparison with the label.
    QVERIFY(e->failure());
    QVERIFY(!e->failure()->isEmpty());
    QVERIFY(e->failureLabel()->isVisible());
    QCOMPARE(e->failureLabel()->text(), *e->failure());
    QVERIFY(drawsColour(*e->failureLabel(), OrbanaToolsDesign::red()));
    QVERIFY(e->saveButton()->isEnabled());
    QCOMPARE(e->day().date(), QDate(2026, 12, 20));
    // The body on the fake has no marker, so the failed save wrote nothing.
    QVERIFY(!DueMarker::read(h.fake->issue(u"acme/widgets"_s, 1)->body));

    // The next try clears the text and, succeeding, closes the sheet.
    QTest::mouseClick(e->saveButton(), Qt::LeftButton);
    // No wait before this check: the old failure goes as soon as the new try starts, not when it
    // succeeds.
    QVERIFY(!e->failure());
    QVERIFY(waitUntil([&] { return !e->isVisible(); }));
    QCOMPARE(DueMarker::read(h.fake->issue(u"acme/widgets"_s, 1)->body), std::optional(u"2026-12-20"_s));
    // The model is looked up again as well as the fake, since the saved day has to reach both.
    QCOMPARE(listed(1).due, std::optional(u"2026-12-20"_s));
}

// Removing needs no separate save: the click on the button writes the body without its marker and
// closes the sheet. The day must be gone from the fake and from the model.
void DueEditorTest::removeTakesTheDayAway()
{
    h.fake->addIssue(u"acme/widgets"_s, u"Fix login"_s, withDue(u"Body"_s, u"2026-12-01"_s));
    sync();
    DueEditing editing;
    editing.issue = listed(1);
    auto e = editor(editing);
    QTest::mouseClick(e->removeButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !e->isVisible(); }));
    QVERIFY(!DueMarker::read(h.fake->issue(u"acme/widgets"_s, 1)->body));
    QVERIFY(!listed(1).due);
}

// Covers how the month grid is painted in light and dark, then picks a day in another month by
// mouse and saves it.
void DueEditorTest::pickingADayInTheMonthGridSavesIt()
{
    h.fake->addIssue(u"acme/widgets"_s, u"Fix login"_s, u"Body"_s);
    sync();
    DueEditing editing;
    editing.issue = listed(1);
    auto e = editor(editing);
    // The application's own month picker, in its colours: today (the manual
    // clock's 2026-12-09) picked, filled with the accent.
    auto* picker = qobject_cast<MonthPicker*>(e->calendar());
    QVERIFY(picker);
    // That is the object name of the view inside Qt's QCalendarWidget; finding none shows that the
    // stock calendar isn't used.
    QVERIFY(!e->findChild<QWidget*>(u"qt_calendar_calendarview"_s));
    QCOMPARE(picker->month(), QDate(2026, 12, 1));
    // The picker is drawn with DrawChildren alone, which leaves out the window background, so the
    // image is filled with that colour first.
    QImage before(picker->size(), QImage::Format_ARGB32);
    before.fill(OrbanaToolsDesign::background());
    picker->render(&before, {}, {}, QWidget::DrawChildren);
    const QRect today = picker->cellRect(QDate(2026, 12, 9));
    // Sampled three pixels in from the left edge at mid height, where the fill should show rather
    // than the number.
    QCOMPARE(before.pixelColor(today.left() + 3, today.center().y()), OrbanaToolsDesign::accent());
    // In the dark the picked day's number is dark on the light accent.
    OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Dark);
    QImage dark(picker->size(), QImage::Format_ARGB32);
    dark.fill(OrbanaToolsDesign::background());
    picker->render(&dark, {}, {}, QWidget::DrawChildren);
    // Counts pixels of lightness under 60 (of 255) within the cell; each comparison adds 0 or 1.
    // More than five are asked for, so a stray pixel doesn't pass for a number.
    int darkInk = 0;
    // (inside the rounded box, clear of its corners)
    for (int y = today.top() + 6; y <= today.bottom() - 6; ++y)
        for (int x = today.left() + 6; x <= today.right() - 6; ++x)
            darkInk += dark.pixelColor(x, y).lightness() < 60;
    QVERIFY2(darkInk > 5, qPrintable(QString::number(darkInk)));
    OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light);

    // On to January and a click on the 8th: that day is picked and saved.
    QTest::mouseClick(picker->nextButton(), Qt::LeftButton);
    QCOMPARE(picker->month(), QDate(2027, 1, 1));
    const QRect eighth = picker->cellRect(QDate(2027, 1, 8));
    QVERIFY(eighth.isValid());
    QTest::mouseClick(picker, Qt::LeftButton, {}, eighth.center());
    QCOMPARE(e->day().date(), QDate(2027, 1, 8));
    QCOMPARE(pickedDay(*e), QDate(2027, 1, 8));
    QTest::mouseClick(e->saveButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !e->isVisible(); }));
    QCOMPARE(DueMarker::read(h.fake->issue(u"acme/widgets"_s, 1)->body), std::optional(u"2027-01-08"_s));
}

// Return pressed on the calendar saves the day the sheet was opened with, 2026-12-15; Escape
// closes the sheet without sending anything.
void DueEditorTest::returnSavesAndEscapeCloses()
{
    h.fake->addIssue(u"acme/widgets"_s, u"Fix login"_s, u"Body"_s);
    sync();
    DueEditing editing;
    editing.issue = listed(1);
    editing.day = QDateTime(QDate(2026, 12, 15), QTime(0, 0));
    auto e = editor(editing);
    QTest::keyClick(e->calendar(), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return !e->isVisible(); }));
    QCOMPARE(DueMarker::read(h.fake->issue(u"acme/widgets"_s, 1)->body), std::optional(u"2026-12-15"_s));

    // The save above went through /graphql too, so the log is emptied before the second editor's
    // requests are counted.
    h.fake->clearLog();
    auto other = editor(editing);
    QTest::keyClick(other->calendar(), Qt::Key_Escape);
    QVERIFY(!other->isVisible());
    // Gives a request sent late the time to arrive; without the wait, a count of 0 would prove
    // little.
    QTest::qWait(50);
    QCOMPARE(h.fake->requestCount(u"/graphql"_s), 0);
}

// The query leaves a matching row, yet Return in the field must not choose it or close the sheet.
// Escape in the same field does close it.
void DueEditorTest::returnInTheSearchDoesNothing()
{
    h.fake->addIssue(u"acme/widgets"_s, u"Fix login"_s);
    sync();
    auto e = editor();
    e->searchField()->setFocus();
    QTest::keyClicks(e->searchField(), u"fix"_s);
    QTest::keyClick(e->searchField(), Qt::Key_Return);
    QVERIFY(e->searching());
    QVERIFY(e->isVisible());
    QTest::keyClick(e->searchField(), Qt::Key_Escape);
    QVERIFY(!e->isVisible());
}

// Takes the whole path without the mouse: search field, rows, date pane, save. At each stop it
// checks where the focus is, that the ring is drawn there, and at some of them what a screen
// reader is told.
void DueEditorTest::keyboardAlone()
{
    // Made before the editor, so it is there before any focus moves.
    AccessibleEvents screenReader;
    FocusWatch::install();
    h.fake->addIssue(u"acme/widgets"_s, u"Fix login"_s, u"Body"_s);
    h.fake->addIssue(u"acme/widgets"_s, u"Speed up"_s, u"Body"_s);
    sync();
    auto e = editor();
    const auto focus = [] { return QApplication::focusWidget(); };
    // Keys go to whatever has the focus at that moment, not to a named widget, so a wrong focus
    // step makes the following checks fail too.
    const auto key = [&](int k) { QTest::keyClick(focus(), Qt::Key(k)); };
    DueCandidateList* list = e->candidateList();
    QCOMPARE(focus(), e->searchField());

    // Tab: the field, the rows (one stop), the close button, round.
    key(Qt::Key_Tab);
    QCOMPARE(focus(), list);
    key(Qt::Key_Tab);
    QCOMPARE(focus(), e->closeButton());
    key(Qt::Key_Tab);
    QCOMPARE(focus(), e->searchField());

    // ↓ in the field goes into the rows, at the first, which wears the ring.
    key(Qt::Key_Down);
    QCOMPARE(focus(), list);
    QCOMPARE(list->currentRow(), std::optional<qsizetype>(0));
    QVERIFY(ringedAt(*list, list->rowRect(0)));
    // Built from the row itself, so the test doesn't rely on which of the two issues comes first.
    const QString first = e->shownCandidates().at(0).title + u"、acme/widgets#"_s
        + QString::number(e->shownCandidates().at(0).number);
    // Retried, as the event may come a little later; value(0) gives an empty string instead of
    // failing on an empty list.
    QTRY_COMPARE(screenReader.named(QAccessible::Focus).value(0), first);
    key(Qt::Key_Down);
    QCOMPARE(list->currentRow(), std::optional<qsizetype>(1));
    QVERIFY(ringedAt(*list, list->rowRect(1)));
    QVERIFY(!ringedAt(*list, list->rowRect(0)));
    // ↑ past the first row goes back to the field.
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    QCOMPARE(focus(), e->searchField());
    QVERIFY(e->searching());

    // Return chooses the row: the date pane, its calendar taking the keys.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    // The first Down enters the rows at row 0 and the second moves to row 1. The issue is copied
    // before Return leaves the search.
    const GitHubIssue chosen = e->shownCandidates().at(1);
    key(Qt::Key_Return);
    QVERIFY(!e->searching());
    QCOMPARE(e->editing().issue->id, chosen.id);
    auto* picker = qobject_cast<MonthPicker*>(e->calendar());
    QCOMPARE(focus(), picker);
    QVERIFY(FocusRing::shown(picker));
    QCOMPARE(picker->keyboardDay(), QDate(2026, 12, 9));
    // The ring is looked for one pixel in from the left and right sides of the cell.
    QVERIFY(ringedAt(*picker, picker->cellRect(QDate(2026, 12, 9)).adjusted(1, 0, -1, 0)));

    // The arrows move the day by a day and a week, Page Down by a month;
    // the day reached is the one picked.
    key(Qt::Key_Right);
    QCOMPARE(pickedDay(*e), QDate(2026, 12, 10));
    key(Qt::Key_Down);
    QCOMPARE(pickedDay(*e), QDate(2026, 12, 17));
    // The events pile up over the whole test, so the last one is the day just reached: 9 + 1 + 7 =
    // 17 December.
    QCOMPARE(screenReader.named(QAccessible::Focus).last(), u"2026年12月17日 木曜日"_s);
    key(Qt::Key_PageDown);
    QCOMPARE(pickedDay(*e), QDate(2027, 1, 17));
    QCOMPARE(picker->month(), QDate(2027, 1, 1));
    key(Qt::Key_Left);
    QCOMPARE(e->day().date(), QDate(2027, 1, 16));
    QVERIFY(ringedAt(*picker, picker->cellRect(QDate(2027, 1, 16)).adjusted(1, 0, -1, 0)));

    // Return is still "期日を付ける": the day reached is saved.
    key(Qt::Key_Return);
    QVERIFY(waitUntil([&] { return !e->isVisible(); }));
    // Page Down went from 17 December to 17 January and Left back one day, so the 16th is what
    // must be saved, on the issue chosen from row 1.
    QCOMPARE(DueMarker::read(h.fake->issue(u"acme/widgets"_s, chosen.number)->body), std::optional(u"2027-01-16"_s));
}

// Reads the sheet through the accessibility interfaces alone: roles, names and states, then the
// press action on a row and on a day, which must do the same as a click.
void DueEditorTest::whatAScreenReaderReads()
{
    AccessibleEvents screenReader;
    h.fake->addIssue(u"acme/widgets"_s, u"Fix login"_s, withDue(u"Body"_s, u"2026-12-20"_s));
    sync();
    auto e = editor();
    QAccessibleInterface* sheet = accessibleOf(e.get());
    QCOMPARE(int(sheet->role()), int(QAccessible::Dialog));
    QCOMPARE(accessibleName(sheet), u"期日"_s);
    QCOMPARE(accessibleName(accessibleOf(e->searchField())), u"期日を付けるイシューを探す"_s);

    QAccessibleInterface* list = accessibleOf(e->candidateList());
    QCOMPARE(int(list->role()), int(QAccessible::List));
    const QList<QAccessibleInterface*> rows = accessibleChildren(list, QAccessible::ListItem);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(accessibleName(rows[0]), u"Fix login、acme/widgets#1"_s);
    QCOMPARE(rows[0]->text(QAccessible::Description), u"期日 2026-12-20"_s);
    // The row counts as selected although nothing has been pressed yet.
    QCOMPARE(accessibleStates(rows[0]), u"focusable selectable selected"_s);
    // Pressing it chooses it.
    QVERIFY(doAccessibleAction(rows[0], pressAction()));
    QVERIFY(!e->searching());

    // The date pane: the month's title a heading, the days buttons named by
    // their dates, the picked one selected, today's marked.
    QAccessibleInterface* calendar = accessibleOf(e->calendar());
    QCOMPARE(accessibleName(accessibleChildren(calendar, QAccessible::Heading).value(0)), u"2026年12月"_s);
    QCOMPARE(accessibleChildren(calendar, QAccessible::ColumnHeader).size(), 7);
    QAccessibleInterface* picked = findAccessible(calendar, u"2026年12月20日 日曜日"_s);
    QVERIFY(picked);
    QCOMPARE(int(picked->role()), int(QAccessible::Button));
    // The picked day is focused as well as selected, since the calendar takes the keys when the
    // date pane opens.
    QCOMPARE(accessibleStates(picked), u"focusable focused selectable selected"_s);
    QAccessibleInterface* today = findAccessible(calendar, u"2026年12月9日 水曜日、今日"_s);
    QVERIFY(today);
    QCOMPARE(accessibleStates(today), u"focusable selectable"_s);
    // Six weeks of seven days make 42 day buttons, whatever the month's length.
    QCOMPARE(accessibleChildren(calendar, QAccessible::Button).size(), 42 + 2); // and the chevrons
    // Pressing a day picks it.
    QVERIFY(doAccessibleAction(today, pressAction()));
    QCOMPARE(e->day().date(), QDate(2026, 12, 9));
    // The interfaces fetched before the press are asked again, so both must still be valid and
    // report the new state.
    QVERIFY(today->state().selected);
    QVERIFY(!picked->state().selected);
}

TESSALY_TEST_MAIN(DueEditorTest)
#include "DueEditorTest.moc"
