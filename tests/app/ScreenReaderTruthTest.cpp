// What a screen reader is told, with keys as a keyboard-only user presses
// them: a focus event only for the object that has the focus (not for the
// week's event a search result, a moved or undone event, a chosen time or
// an added Zoom meeting changed while the keyboard is elsewhere); one
// object focused, also after a closed list and window; a list told before
// its row, a notice renamed before it shows; the controls named by what
// they are; Shift+F10 as the menu key.

#include "app/CalendarSearchField.h"
#include "app/ChangeNoticeBar.h"
#include "app/MainTab.h"
#include "app/MainView.h"
#include "app/MainWindowScene.h"
#include "app/SearchResultsPanel.h"
#include "app/Toolbar.h"
#include "app/WholeAppScene.h"
#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "fakes/FakeZoom.h"
#include "github_ui/DeadlinesSection.h"
#include "github_ui/GitHubNavigator.h"
#include "github_ui/GitHubSidebar.h"
#include "github_ui/IssueListView.h"
#include "github_ui/IssueRows.h"
#include "issues/views/CloseIssueSheet.h"
#include "issues/views/DueChip.h"
#include "issues/views/DuesList.h"
#include "meetings/ZoomModel.h"
#include "meetings/views/InviteMessageBox.h"
#include "panels/DetailPanel.h"
#include "panels/EventDetail.h"
#include "panels/MeetingSection.h"
#include "panels/RightPanel.h"
#include "platform/UserDefaults.h"
#include "support/Await.h"
#include "support/FakeZoomSignedIn.h"
#include "support/FocusTruth.h"
#include "support/KeyboardWalk.h"
#include "support/TestHome.h"
#include "support/Typing.h"
#include "week/AllDayBand.h"
#include "week/DueBand.h"
#include "week/EventEditor.h"
#include "week/HourArea.h"
#include "week/TimeChip.h"
#include "week/WeekGrid.h"
#include "week/WhenPicker.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// Opens the main window on a week with three events. 朝会 on Wednesday from 9:00 to 9:30 is the one
// that the focus tests change; 朝会の準備 on Thursday begins with the same word, so it shows whether a
// title is matched whole.
struct ReaderWeek : MainWindowScene {
    // Hides the base's open(), which takes a function to fill the calendar. A test that needs
    // other events calls MainWindowScene::open by its full name.
    bool open(bool githubReady = false, const QString& tab = MainTab::calendar())
    {
        return MainWindowScene::open(
            tab,
            [](ModelTestBed& events) {
                events.addTimed(ModelTestBed::Primary, u"朝会"_s, at(wednesday, 9), at(wednesday, 9, 30));
                events.addTimed(ModelTestBed::Primary, u"朝会の準備"_s, at(wednesday.addDays(1), 8),
                                at(wednesday.addDays(1), 9));
                events.addTimed(ModelTestBed::Team, u"レビュー"_s, at(wednesday, 14), at(wednesday, 15));
            },
            githubReady);
    }
    // These lookups search the view on every call, so they find a widget that has been rebuilt in
    // between and give null while there is none.
    WeekGrid* grid() const { return view->findChild<WeekGrid*>(); }
    Toolbar* toolbar() const { return view->findChild<Toolbar*>(); }
    DetailPanel* detail() const { return view->findChild<DetailPanel*>(); }
    // Compares the whole title and gives null when the week has no such event. The tests ask again
    // after every change instead of keeping the pointer, because a change to the week's events can
    // leave it dangling.
    const CalendarEvent* event(const QString& title)
    {
        for (const CalendarEvent& e : model().weekEvents())
            if (e.title == title)
                return &e;
        return nullptr;
    }
    // The event's detail, the keyboard on its 終日 switch.
    EventDetail* onAllDaySwitch(const QString& title)
    {
        // The title must be one of this week's, as the result of the lookup is used directly. Null
        // is returned when the detail does not appear or Tab does not reach the switch, and the
        // caller has to check for it.
        model().setSelected(Selected(*event(title)));
        if (!waitUntil([&] { return detail() && detail()->eventDetail(); }))
            return nullptr;
        EventDetail* shown = detail()->eventDetail();
        if (!tabTo(shown->allDaySwitch()))
            return nullptr;
        return shown;
    }
};

} // namespace

class ScreenReaderTruthTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyTheFocusedObjectIsToldAsFocused_data();
    void onlyTheFocusedObjectIsToldAsFocused();
    void aClosedListLeavesOneObjectFocused();
    void controlsAreNamedByWhatTheyAre();
    void aNoticeIsRenamedBeforeItShows();
    void theGitHubListsAreTabStops();
    void shiftF10OpensTheContextMenu_data();
    void shiftF10OpensTheContextMenu();
    void aClickOnAnEventIsOneFocusEvent();
};

// Each row picks a branch of the test by its action. search and zoom return from branches of their
// own, move and undo share one, and time is what remains at the end.
void ScreenReaderTruthTest::onlyTheFocusedObjectIsToldAsFocused_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("a search result chosen") << u"search"_s;
    QTest::newRow("Alt+↓ on the 終日 switch") << u"move"_s;
    QTest::newRow("Ctrl+Z on the 終日 switch") << u"undo"_s;
    QTest::newRow("a time chosen in the time chip's list") << u"time"_s;
    QTest::newRow("Zoom を足す") << u"zoom"_s;
}

void ScreenReaderTruthTest::onlyTheFocusedObjectIsToldAsFocused()
{
    QFETCH(QString, action);
    ReaderWeek w;
    QVERIFY(w.open());
    // Made after the window is open, so the focus events of opening it are not among those it
    // checks.
    FocusTruth truth;
    if (action == u"search"_s) {
        QTest::keyClick(&w.window, Qt::Key_F, Qt::ControlModifier);
        commitText(w.toolbar()->searchField()->lineEdit(), u"朝会"_s);
        // The search starts after a pause measured on the bed's fake clock; without this step it
        // would not start.
        w.bed->clock.advance(CalendarModel::SearchPause);
        QVERIFY(waitUntil([&] { return !w.model().searching() && w.toolbar()->resultsPanel(); }));
        FOCUS_STEP(truth, u"Ctrl+F, a word"_s);
        SearchResultsPanel* panel = w.toolbar()->resultsPanel();
        QVERIFY(tabTo(panel->rows().value(0)));
        FOCUS_STEP(truth, u"Tab to the first result"_s);
        pressKey(Qt::Key_Return);
        QVERIFY(waitUntil([&] { return w.model().selected().has_value(); }));
        // Leaves time for focus events that come late: choosing a result also selects the event in
        // the week, and a wrong focus event for it might follow after the model has changed.
        QTest::qWait(50);
        FOCUS_STEP(truth, u"Return"_s);
        QCOMPARE(QApplication::focusWidget(), panel->rows().value(0));
        return;
    }
    if (action == u"zoom"_s) {
        // Signed in to a Zoom that makes the meeting.
        FakeZoom zoomServer;
        QVERIFY(signInToFakeZoom(zoomServer));
        ZoomModel zoom(w.bed->clock, 0);
        w.model().setZoom(&zoom);
        // Runs before zoom is destroyed, being declared after it, and also when a QVERIFY returns
        // early. The model outlives this block and would otherwise keep a pointer to a dead
        // object.
        const auto noZoom = qScopeGuard([&] { w.model().setZoom(nullptr); });
        w.model().setSelected(Selected(*w.event(u"朝会"_s)));
        QVERIFY(waitUntil([&] { return w.detail() && w.detail()->eventDetail(); }));
        // Kept to compare at the end: the detail must be the same object after the meeting is
        // made, as a rebuilt one would take the widget that has the keyboard with it.
        EventDetail* detail = w.detail()->eventDetail();
        MeetingSection* meeting = detail->meetingSection();
        QVERIFY(meeting);
        QVERIFY(tabTo(meeting->addZoomButton()));
        FOCUS_STEP(truth, u"Tab to Zoom を足す"_s);
        // Zoom slow to answer: the meeting is being made for a while.
        zoomServer.holdAnswers(true);
        pressKey(Qt::Key_Space);
        QVERIFY(waitUntil([&] { return zoomServer.heldAnswers() > 0; }));
        FOCUS_STEP(truth, u"Space on Zoom を足す"_s);
        // While the meeting is made, the keyboard waits beside the button
        // that turned off.
        QVERIFY(!meeting->addZoomButton()->isEnabled());
        QCOMPARE(FocusTruth::nameOf(FocusTruth::focusedLeaf()), u"別の URL を入れる…"_s);
        zoomServer.holdAnswers(false);
        zoomServer.releaseAnswers();
        QVERIFY(waitUntil([&] { return zoomServer.meetings().size() == 1; }));
        // The meeting exists on the Zoom side first and the event gets its URL in a later step, so
        // the two are waited for in turn.
        QVERIFY(waitUntil([&] { return w.event(u"朝会"_s) && w.event(u"朝会"_s)->meetingURL.has_value(); }));
        w.bed->settle();
        QTest::qWait(50);
        FOCUS_STEP(truth, u"the meeting made"_s);
        // The keyboard stays with the event's detail, on what the meeting
        // brought.
        QCOMPARE(w.detail()->eventDetail(), detail);
        QCOMPARE(QApplication::focusWidget(), meeting->joinButton());
        QCOMPARE(FocusTruth::nameOf(FocusTruth::focusedLeaf()), u"Zoom に参加する"_s);
        return;
    }
    EventDetail* detail = w.onAllDaySwitch(u"朝会"_s);
    QVERIFY(detail);
    FOCUS_STEP(truth, u"Tab to 終日"_s);
    // Whichever widget holds the focus now must still hold it after the event has been moved and
    // the move undone.
    QWidget* const keyboard = QApplication::focusWidget();
    if (action == u"move"_s || action == u"undo"_s) {
        // Alt+↓ moves the selected event by a quarter of an hour, from 9:00 to 9:15. The model
        // shows this before the move is written.
        pressKey(Qt::Key_Down, Qt::AltModifier);
        QVERIFY(waitUntil([&] { return w.event(u"朝会"_s) && w.event(u"朝会"_s)->start == at(wednesday, 9, 15); }));
        FOCUS_STEP(truth, u"Alt+↓"_s);
        // The write waits for a pause on the fake clock. The undo stack fills once it is through,
        // so Ctrl+Z would have nothing to undo before this point.
        w.bed->clock.advance(std::chrono::milliseconds(700));
        QVERIFY(waitUntil([&] { return !w.model().undoStack().isEmpty(); }));
        w.bed->settle();
        FOCUS_STEP(truth, u"the move written"_s);
        if (action == u"undo"_s) {
            pressKey(Qt::Key_Z, Qt::ControlModifier);
            QVERIFY(waitUntil([&] { return w.event(u"朝会"_s) && w.event(u"朝会"_s)->start == at(wednesday, 9); }));
            w.bed->settle();
            FOCUS_STEP(truth, u"Ctrl+Z"_s);
        }
        QCOMPARE(QApplication::focusWidget(), keyboard);
        return;
    }
    // The end time chip: its field, ↓ into the times, ↓, Return.
    TimeChip* chip = detail->whenPicker()->endTimeChip();
    QVERIFY(tabTo(chip));
    FOCUS_STEP(truth, u"Tab to the end time"_s);
    pressKey(Qt::Key_Space);
    QVERIFY(waitUntil([&] { return chip->list() && QApplication::focusWidget(); }));
    FOCUS_STEP(truth, u"Space: the field"_s);
    pressKey(Qt::Key_Down);
    // The first ↓ leaves the field and enters the list, which must then have a current item; the
    // second moves on from that item.
    QVERIFY(waitUntil([&] { return QApplication::focusWidget() == chip->list() && chip->list()->currentItem(); }));
    FOCUS_STEP(truth, u"↓ into the times"_s);
    pressKey(Qt::Key_Down);
    FOCUS_STEP(truth, u"↓"_s);
    pressKey(Qt::Key_Return);
    QVERIFY(waitUntil([&] { return QApplication::focusWidget() == chip; }));
    FOCUS_STEP(truth, u"Return: the time chosen"_s);
    // The change goes out after its pause and renames the week's block.
    w.bed->clock.advance(std::chrono::seconds(1));
    // Any end other than the original 9:30 will do, so the test does not depend on which time the
    // list offers there.
    QVERIFY(waitUntil([&] { return w.event(u"朝会"_s) && w.event(u"朝会"_s)->end != at(wednesday, 9, 30); }));
    w.bed->settle();
    FOCUS_STEP(truth, u"the time written"_s);
    QCOMPARE(QApplication::focusWidget(), chip);
}

void ScreenReaderTruthTest::aClosedListLeavesOneObjectFocused()
{
    WholeAppScene a;
    SettingsView* settings = a.settings();
    QVERIFY(settings);
    FocusTruth truth;
    QComboBox* minutes = settings->minutesPicker();
    QVERIFY(tabTo(minutes));
    FOCUS_STEP(truth, u"Tab to いつもの通知"_s);
    // Named by what it sets, its value read as its value.
    QCOMPARE(FocusTruth::nameOf(QAccessible::queryAccessibleInterface(minutes)), u"いつもの通知"_s);
    pressKey(Qt::Key_Space);
    QAbstractItemView* list = minutes->view();
    QVERIFY(waitUntil([&] { return list->isVisible(); }));
    FOCUS_STEP(truth, u"Space: the list"_s);
    pressKey(Qt::Key_Down);
    FOCUS_STEP(truth, u"↓"_s);
    pressKey(Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return !list->isVisible(); }));
    QTest::qWait(50);
    FOCUS_STEP(truth, u"Escape"_s);
    QCOMPARE(QApplication::focusWidget(), minutes);
    pressKey(Qt::Key_W, Qt::ControlModifier);
    QVERIFY(waitUntil([&] { return !settings->isVisible(); }));
    QTest::qWait(50);
    FOCUS_STEP(truth, u"Ctrl+W"_s);
    // Nothing of the closed window is focused or showing.
    const QStringList focused = FocusTruth::focusedObjects();
    // At most one and not exactly one, since no object need have the focus once the window is
    // closed. The joined names show what was left over when this fails.
    QVERIFY2(focused.size() <= 1, qPrintable(focused.join(u" | ")));
    QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(minutes);
    // Goes two levels down, from the combo box to its parts and from those to their entries,
    // because the list's items hang there and could keep a focused state after the popup has
    // closed. A null child is passed over.
    for (int i = 0; i < combo->childCount(); ++i) {
        QAccessibleInterface* child = combo->child(i);
        for (int j = 0; child && j < child->childCount(); ++j)
            QVERIFY2(!child->child(j)->state().focused, qPrintable(child->child(j)->text(QAccessible::Name)));
    }
}

void ScreenReaderTruthTest::controlsAreNamedByWhatTheyAre()
{
    ReaderWeek w;
    // Opened through the base to have an event with a meeting, which the usual three lack, and
    // with GitHub ready, since the milestones further down come from it.
    QVERIFY(w.MainWindowScene::open(
        MainTab::calendar(),
        [](ModelTestBed& events) {
            events.addMeeting(ModelTestBed::Primary, u"定例"_s, at(wednesday, 11), at(wednesday, 12));
        },
        true));
    const auto nameOf = [](QWidget* widget) { return FocusTruth::nameOf(QAccessible::queryAccessibleInterface(widget)); };

    // The meeting's invitation text and the button that changes its URL.
    w.model().setSelected(Selected(*w.event(u"定例"_s)));
    QVERIFY(waitUntil([&] { return w.detail() && w.detail()->eventDetail(); }));
    MeetingSection* meeting = w.detail()->eventDetail()->meetingSection();
    QVERIFY(meeting && meeting->inviteBox());
    QCOMPARE(nameOf(meeting->inviteBox()->editor()), u"参加者に送るメッセージ"_s);
    QCOMPARE(nameOf(meeting->menuButton()), u"会議の URL を変える"_s);

    // A new event's calendar: by what it sets, the calendar as its value.
    QTest::keyClick(&w.window, Qt::Key_N, Qt::ControlModifier);
    auto* panel = qobject_cast<RightPanel*>(w.view->rightPanel());
    QVERIFY(waitUntil([&] { return panel && panel->editor(); }));
    QComboBox* calendar = panel->editor()->calendarPicker();
    QCOMPARE(nameOf(calendar), u"カレンダー"_s);
    // Name and value are separate: the name says what the control sets, while the value is the
    // calendar chosen at the moment.
    QCOMPARE(QAccessible::queryAccessibleInterface(calendar)->text(QAccessible::Value), calendar->currentText());
    QCOMPARE(QAccessible::queryAccessibleInterface(calendar)->role(), QAccessible::ComboBox);
    panel->editor()->cancel();

    // A milestone's due chip says it is a milestone.
    QStringList milestones;
    for (int day = 0; day < 7; ++day)
        for (DueChip* chip : w.grid()->dueBand()->chips(day))
            if (chip->deadline().milestone())
                milestones << nameOf(chip);
    QVERIFY(!milestones.isEmpty());
    // And so does its row in the deadlines beside the week.
    const qsizetype inTheWeek = milestones.size();
    auto* deadlines = w.view->findChild<DeadlinesSection*>();
    QVERIFY(deadlines && deadlines->duesList());
    for (DueChip* row : deadlines->duesList()->chips())
        if (row->deadline().milestone())
            milestones << nameOf(row);
    // More names than the week alone gave proves that the deadlines list held a milestone row too;
    // otherwise its part would go unchecked.
    QVERIFY(milestones.size() > inTheWeek);
    for (const QString& name : milestones)
        QVERIFY2(name.contains(u"マイルストーン"_s), qPrintable(name));

    // The close sheet is a dialog, named by its title.
    GitHubIssue open;
    // An issue without a closed flag counts as open, and the last open one found is used. Without
    // any, the sheet would get an empty issue.
    for (const GitHubIssue& i : w.github->issues())
        if (!i.closed.value_or(false))
            open = i;
    CloseIssueSheet sheet(*w.github, open);
    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(&sheet);
    QCOMPARE(dialog->role(), QAccessible::Dialog);
    QCOMPARE(dialog->text(QAccessible::Name), u"イシューを閉じる"_s);
}

void ScreenReaderTruthTest::aNoticeIsRenamedBeforeItShows()
{
    ReaderWeek w;
    QVERIFY(w.open());
    FocusTruth truth;
    w.model().setChangeNotice(u"「朝会」を動かしました"_s);
    QVERIFY(waitUntil([&] { return w.view->changeNotice() != nullptr; }));
    w.model().setChangeNotice(std::nullopt);
    QVERIFY(waitUntil([&] { return w.view->changeNotice() == nullptr; }));
    // Drops what the first notice caused. Otherwise its ObjectShow would be found below and come
    // before the new name.
    truth.forget();

    // The same bar, shown again with another text: renamed first, then
    // shown (a screen reader keeps the name it read).
    const QString second = u"「レビュー」を消しました"_s;
    w.model().setChangeNotice(second);
    QVERIFY(waitUntil([&] { return w.view->changeNotice() != nullptr; }));
    auto* bar = w.view->findChild<ChangeNoticeBar*>();
    QVERIFY(bar);
    // Both stay at -1 until found, and the loop keeps the first match of each. A log with the new
    // name at 0 and the bar shown at 1 passes; the reverse order fails, since a reader would have
    // read the old text.
    qsizetype renamed = -1;
    qsizetype shown = -1;
    const QList<FocusTruth::Told>& told = truth.told();
    for (qsizetype i = 0; i < told.size(); ++i) {
        if (told[i].type == QAccessible::NameChanged && told[i].name == second && renamed < 0)
            renamed = i;
        if (told[i].type == QAccessible::ObjectShow && told[i].role == QAccessible::AlertMessage && shown < 0)
            shown = i;
    }
    QVERIFY(renamed >= 0);
    QVERIFY(shown >= 0);
    QVERIFY2(renamed < shown, qPrintable(QString::number(renamed) + u" "_s + QString::number(shown)));
    QCOMPARE(told[shown].name, second);
}

void ScreenReaderTruthTest::theGitHubListsAreTabStops()
{
    ReaderWeek w;
    QVERIFY(w.open(true, MainTab::github()));
    auto* sidebar = qobject_cast<GitHubSidebar*>(w.view->sidebar());
    auto* list = qobject_cast<IssueListView*>(w.view->centre());
    QVERIFY(sidebar && list);
    // Keeps track of the column in use. Tab must move it as well, so that it agrees with the
    // widget that has the focus.
    auto* nav = w.view->findChild<GitHubNavigator*>();
    FocusTruth truth;
    // Tab reaches the scopes, then the list (after its search field).
    QVERIFY(tabTo(sidebar->content()));
    FOCUS_STEP(truth, u"Tab to the scopes"_s);
    QCOMPARE(nav->column(), GitHubNavigator::Column::Sidebar);
    QVERIFY(FocusRing::shown(sidebar->content()));
    QVERIFY(tabTo(list->searchField()));
    FOCUS_STEP(truth, u"Tab to the search field"_s);
    QVERIFY(tabTo(list->rows()));
    FOCUS_STEP(truth, u"Tab to the issues"_s);
    QCOMPARE(nav->column(), GitHubNavigator::Column::List);
    // ↓ walks them from there.
    pressKey(Qt::Key_Down);
    FOCUS_STEP(truth, u"↓"_s);
    // ↓ chooses a row but the focus stays on the list as a whole, so the choice is read from
    // selectionID and not from the focus widget.
    QVERIFY(list->rows()->selectionID().has_value());
    QCOMPARE(QApplication::focusWidget(), list->rows());
    // The chosen row's due chip comes next, and opens the due editor.
    QAbstractButton* chip = list->rows()->chipButton();
    QVERIFY(chip);
    // One plain key press instead of tabTo: the chip has to be the very next stop after the list.
    pressKey(Qt::Key_Tab);
    FOCUS_STEP(truth, u"Tab to the due chip"_s);
    QCOMPARE(QApplication::focusWidget(), chip);
    QVERIFY(!FocusTruth::nameOf(QAccessible::queryAccessibleInterface(chip)).isEmpty());
    pressKey(Qt::Key_Space);
    QVERIFY(waitUntil([&] { return w.github->editing().has_value(); }));
    QVERIFY(w.github->editing()->issue);
    QCOMPARE(w.github->editing()->issue->id, *list->rows()->selectionID());
    w.github->setEditing(std::nullopt);
}

void ScreenReaderTruthTest::shiftF10OpensTheContextMenu_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("an event in the week") << u"event"_s;
    QTest::newRow("an all-day event") << u"all-day"_s;
    QTest::newRow("a due row beside the week") << u"due"_s;
}

void ScreenReaderTruthTest::shiftF10OpensTheContextMenu()
{
    QFETCH(QString, where);
    ReaderWeek w;
    // The all-day event is added as raw calendar data, with dates instead of times. An end date is
    // exclusive in Google Calendar, so Wednesday to Thursday is one day. The last argument makes
    // GitHub ready for the due row, whose item comes from there.
    QVERIFY(w.MainWindowScene::open(
        MainTab::calendar(),
        [&](ModelTestBed& events) {
            // (Only an event with a meeting has a menu.)
            if (where == u"all-day"_s)
                events.google.calendar().addEvent(
                    ModelTestBed::Primary,
                    {{u"summary"_s, u"棚卸し"_s},
                     {u"start"_s, QJsonObject{{u"date"_s, wednesday.toString(Qt::ISODate)}}},
                     {u"end"_s, QJsonObject{{u"date"_s, wednesday.addDays(1).toString(Qt::ISODate)}}},
                     {u"hangoutLink"_s, u"https://meet.google.com/abc-defg-hij"_s}});
            else
                events.addMeeting(ModelTestBed::Primary, u"定例"_s, at(wednesday, 11), at(wednesday, 12));
        },
        where == u"due"_s));
    if (where == u"due"_s) {
        auto* deadlines = w.view->findChild<DeadlinesSection*>();
        QVERIFY(deadlines && deadlines->duesList());
        QVERIFY(tabUntil([&](QWidget* f) { return qobject_cast<DueChip*>(f) && deadlines->isAncestorOf(f); }));
    } else {
        // The casts give both branches one type, as the conditional operator finds none for
        // pointers to two different widget classes.
        QWidget* owner = where == u"event"_s ? static_cast<QWidget*>(w.grid()->hourArea())
                                             : static_cast<QWidget*>(w.grid()->allDayBand());
        QVERIFY(tabUntil([&](QWidget* f) { return f == owner; }));
        // The hour area and the all-day band take the focus as whole widgets. Which event the keys
        // act on is held by keyPlace, so it is checked before the menu key is pressed.
        QVERIFY(w.grid()->keyPlace());
        QCOMPARE(w.grid()->keyPlace()->id, w.event(where == u"event"_s ? u"定例"_s : u"棚卸し"_s)->id);
    }
    pressKey(Qt::Key_F10, Qt::ShiftModifier);
    QMenu* menu = nullptr;
    // The assignment inside the condition keeps the popup that ended the wait. The cast leaves it
    // null while no popup is open or the open one is not a menu.
    QVERIFY(waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
    QVERIFY(!menu->actions().isEmpty());
    menu->close();
}

void ScreenReaderTruthTest::aClickOnAnEventIsOneFocusEvent()
{
    ReaderWeek w;
    QVERIFY(w.open());
    // The keyboard somewhere else first.
    QVERIFY(tabTo(w.toolbar()->newEventButton()));
    // The list of names compared below must be complete, so recording starts after Tab has done
    // its work and before the click.
    FocusTruth truth;
    HourArea* area = w.grid()->hourArea();
    const auto& days = area->days();
    // Stays -1 when Wednesday has no column in the area; otherwise it is the column that
    // blockFrame needs.
    int day = -1;
    for (int d = 0; d < days.size(); ++d)
        if (days[d].start.date() == wednesday)
            day = d;
    QVERIFY(day >= 0);
    const std::optional<QRectF> block = area->blockFrame(day, w.event(u"朝会"_s)->id);
    QVERIFY(block);
    QTest::mouseClick(area, Qt::LeftButton, {}, block->center().toPoint());
    QVERIFY(waitUntil([&] { return w.model().selected().has_value(); }));
    QTest::qWait(50);
    // Qt tells of the week that takes the keyboard, then the event, once.
    const QString event = FocusTruth::nameOf(FocusTruth::focusedLeaf());
    // The 、 after the title rules out 朝会の準備, which begins with the same word.
    QVERIFY(event.startsWith(u"朝会、"_s));
    // Compared as a whole list: an event told twice, or told before the week, fails.
    QCOMPARE(truth.focusNames(), (QStringList{u"週の予定"_s, event}));
    FOCUS_STEP(truth, u"a click on 朝会"_s);
}

TESSALY_TEST_MAIN(ScreenReaderTruthTest)
#include "ScreenReaderTruthTest.moc"
