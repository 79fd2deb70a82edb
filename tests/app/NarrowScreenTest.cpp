// The application on a 1024 × 600 screen, with the pointer resting where
// the user left it: a change notice that comes up moves nothing under the
// pointer and a press right after it presses nothing of it. The screen is
// the offscreen platform's own, of that size.

#include "app/ChangeNoticeBar.h"
#include "app/MainWindowScene.h"
#include "app/SettingsView.h"
#include "app/TessalyApp.h"
#include "family/ConsentGate.h"
#include "family/views/MorvikUpdateWindow.h"
#include "design/OrbanaToolsDesign.h"
#include "design/ScreenFit.h"
#include "design/WrapLabel.h"
#include "family/FeedbackWorld.h"
#include "family/views/MorvikFeedbackForm.h"
#include "family/views/MorvikFeedbackSettings.h"
#include "family/views/MorvikFeedbackWindow.h"
#include "family/views/MorvikFeedbackWindows.h"
#include "family/views/MorvikUpdateSettings.h"
#include "github/GitHubModel.h"
#include "github_ui/GitHubNavigator.h"
#include "github_ui/IssueListView.h"
#include "github_ui/IssueRows.h"
#include "issues/views/ScrivelButton.h"
#include "panels/GitHubLinkButton.h"
#include "support/Await.h"
#include "support/TestHome.h"
#include "update/UpdateWorld.h"
#include "platform/UserDefaults.h"
#include "week/EventEditor.h"
#include "week/HourArea.h"
#include "week/WeekGrid.h"
#include "week/WeekHeader.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScreen>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <optional>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// The screen's work area less a title bar: the main window's room.
QSize windowRoom()
{
    return QGuiApplication::primaryScreen()->availableGeometry().size() - QSize(0, 40);
}

QRect globalRect(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// A press and release at a point of the screen, delivered as the window
// system delivers it: to whatever part of `window` lies there.
void clickAt(QWidget* window, const QPoint& global)
{
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, window->mapFromGlobal(global));
}

void restPointerAt(QWidget* window, const QPoint& global)
{
    QTest::mouseMove(window->windowHandle(), window->mapFromGlobal(global));
}

qsizetype deletes(ModelTestBed& bed)
{
    qsizetype count = 0;
    for (const FakeRequest& r : bed.google.requests())
        count += r.method == "DELETE";
    return count;
}

// Saves a new event as the editor does: a change notice with its undo.
void createEvent(CalendarModel& model, ModelTestBed& bed)
{
    model.newEvent(QDateTime(wednesday, QTime(15, 0)), QDateTime(wednesday, QTime(16, 0)));
    EventDraft draft = *model.draft();
    draft.title = u"企画会議"_s;
    test::await(model.save(draft));
    bed.settle();
}

struct NarrowWindow : MainWindowScene {
    bool open(const QString& tab)
    {
        return MainWindowScene::open(tab, [](ModelTestBed&) {}, true, windowRoom());
    }
    void switchTab(int key)
    {
        QTest::keyClick(&window, Qt::Key(key), Qt::ControlModifier);
    }
    WeekGrid* week() const { return qobject_cast<WeekGrid*>(view->centre()); }
    IssueListView* issues() const { return qobject_cast<IssueListView*>(view->centre()); }
    ChangeNoticeBar* noticeBar() const
    {
        QWidget* row = view->changeNotice();
        return row ? row->findChild<ChangeNoticeBar*>() : nullptr;
    }
};

// The narrow window on the calendar and, in front of it, the feedback form
// with a report typed into it.
struct TypedFeedback {
    FeedbackWorld feedback;
    NarrowWindow w;
    std::optional<MorvikFeedbackWindows> windows;
    QWidget* window = nullptr;
    MorvikFeedbackForm* form = nullptr;

    void open()
    {
        QVERIFY(feedback.listening);
        QVERIFY(w.open(u"calendar"_s));
        windows.emplace(feedback.client());
        feedback.client().showForm();
        window = windows->form().window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        form = qobject_cast<MorvikFeedbackForm*>(window);
        QVERIFY(form);
        form->textEditor()->setFocus();
        QTest::keyClicks(form->textEditor(), u"The week freezes after a drag"_s);
    }
};

// The application as it starts for a user who gave consent, with its
// feedback client and updater on their fakes.
struct AppWorld {
    FeedbackWorld feedback;
    UpdateWorld update;
    std::unique_ptr<ConsentGate> gate;
    TessalyApp app;

    AppWorld()
    {
        QProcessEnvironment environment;
        environment.insert(u"TESSALY_SKIP_ONBOARDING"_s, u"1"_s);
        gate = std::make_unique<ConsentGate>(UserDefaults::standard(), environment);
        app.start(gate.get(), &feedback.client(), &update.updater());
    }
    ~AppWorld()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != app.mainWindow())
                w->hide();
    }
};

// The second click of a double click: `ms` after the first.
void soonAfter(int ms)
{
    QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval - ms;
}

} // namespace

class NarrowScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void noticeLeavesTheGitHubSearchFieldInPlace();
    void noticeLeavesTheWeekInPlace();
    void noticeButtonsTakeNoPressAsTheyAppear();
    void bannerThatPushesTheListTakesNoPressAsItComes();

    void selectedIssueKeepsItsTitleReadable();

    void sentFeedbackKeepsTheWindowUnderThePointer();
    void secondClickOfAClosingWindowPressesNothing();
    void updateSectionKeepsTheButtonsBelowInPlace();

    void updateWindowOpenedByItselfStaysReachable();

    void editorsSaveButtonIsOnScreen();
    void everyWindowFitsTheWorkArea();
};

void NarrowScreenTest::initTestCase()
{
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(1024, 600));
    TessalyApp::configure(*qApp);
}

void NarrowScreenTest::noticeLeavesTheGitHubSearchFieldInPlace()
{
    NarrowWindow w;
    QVERIFY(w.open(u"github"_s));
    QTRY_VERIFY(w.issues());
    QLineEdit* search = w.issues()->searchField();
    QTRY_VERIFY(search->isVisible());
    const QRect field = globalRect(search);

    // An event made on the calendar tab, then straight to the GitHub tab,
    // where the pointer rests on the search field.
    w.switchTab(Qt::Key_1);
    QTRY_VERIFY(w.week());
    createEvent(w.model(), *w.bed);
    QVERIFY(w.model().changeNotice());
    QCOMPARE(w.model().undoStack().size(), 1);
    restPointerAt(&w.window, field.center());
    w.switchTab(Qt::Key_2);
    QTRY_VERIFY(w.issues());
    QTRY_VERIFY(search->isVisible());

    // A press where the field stood takes the field and undoes nothing.
    clickAt(&w.window, field.center());
    w.bed->settle();
    QCOMPARE(deletes(*w.bed), 0);
    QCOMPARE(w.model().undoStack().size(), 1);
    QVERIFY(search->hasFocus());
    // The field has not moved, and the calendar's notice is not on this tab.
    QCOMPARE(globalRect(search), field);
    QVERIFY(!w.view->changeNotice());

    // Back on the calendar, the notice is there while it lasts.
    w.switchTab(Qt::Key_1);
    QTRY_VERIFY(w.week());
    QVERIFY(w.view->changeNotice());
}

void NarrowScreenTest::noticeLeavesTheWeekInPlace()
{
    NarrowWindow w;
    QVERIFY(w.open(u"calendar"_s));
    QTRY_VERIFY(w.week());
    WeekGrid* week = w.week();
    QTRY_VERIFY(week->isVisible());
    const QRect header = globalRect(week->header());
    const QRect hours = globalRect(week->scrollArea()->viewport());
    const QPoint firstRow(hours.left() + HourArea::gutterWidth + 20, hours.top() + 10);
    restPointerAt(&w.window, firstRow);

    createEvent(w.model(), *w.bed);
    QVERIFY(w.view->changeNotice());
    // Nothing of the week moved for the notice.
    QCOMPARE(globalRect(week->header()), header);
    QCOMPARE(globalRect(week->scrollArea()->viewport()), hours);

    // Presses along the week's first rows, right as the notice appears,
    // undo nothing.
    for (const int y : {header.center().y(), hours.top() + 10})
        for (int x = header.left() + 4; x < header.right(); x += 24)
            clickAt(&w.window, QPoint(x, y));
    w.bed->settle();
    QCOMPARE(deletes(*w.bed), 0);
    QCOMPARE(w.model().undoStack().size(), 1);
}

void NarrowScreenTest::noticeButtonsTakeNoPressAsTheyAppear()
{
    NarrowWindow w;
    QVERIFY(w.open(u"calendar"_s));
    QTRY_VERIFY(w.week());
    createEvent(w.model(), *w.bed);
    ChangeNoticeBar* bar = w.noticeBar();
    QVERIFY(bar);
    QPushButton* undo = bar->undoButton();
    QVERIFY(undo->isVisible());
    const QPoint at = globalRect(undo).center();

    // Right as it appears, a press on its undo lands on nothing.
    clickAt(&w.window, at);
    w.bed->settle();
    QCOMPARE(deletes(*w.bed), 0);
    QCOMPARE(w.model().undoStack().size(), 1);
    QVERIFY(w.model().changeNotice());

    // A moment later it is the user's to press.
    w.bed->clock.advance(std::chrono::milliseconds(600));
    clickAt(&w.window, at);
    QTRY_COMPARE(deletes(*w.bed), 1);
    w.bed->settle();
    QVERIFY(w.model().undoStack().isEmpty());
}

// A problem banner stays until it is closed, so it cannot stand over the
// page; it pushes the page down as it comes. A press on the page in the
// moment it moved was aimed at what stood there before: it does nothing.
void NarrowScreenTest::bannerThatPushesTheListTakesNoPressAsItComes()
{
    NarrowWindow w;
    QVERIFY(w.open(u"github"_s));
    QTRY_VERIFY(w.issues());
    IssueRows* rows = w.issues()->rows();
    QTRY_VERIFY(rows->isVisible());
    // An issue below another: pushed down, the one above comes under the
    // pointer.
    qsizetype second = -1;
    for (qsizetype i = 1; i < rows->entries().size() && second < 0; ++i) {
        if (rows->entries()[i].issue && rows->entries()[i - 1].issue)
            second = i;
    }
    QVERIFY(second > 0);
    const QPoint aimed = rows->mapToGlobal(rows->entryRect(second).center());
    restPointerAt(&w.window, aimed);
    QTest::qWait(600);
    const std::optional<QString> before = GitHubNavigator::selectionID(w.model());

    w.github->setProblem(Problem{u"GitHub に接続できませんでした。"_s, std::nullopt, std::nullopt});
    QTRY_VERIFY(rows->mapToGlobal(rows->entryRect(second).center()) != aimed);
    clickAt(&w.window, aimed);
    QCOMPARE(GitHubNavigator::selectionID(w.model()), before);

    // Once the page has stood still a moment, a press goes where it lands.
    QTest::qWait(600);
    const QPoint now = rows->mapToGlobal(rows->entryRect(second).center());
    clickAt(&w.window, now);
    QCOMPARE(GitHubNavigator::selectionID(w.model()), rows->entries()[second].id());
}

void NarrowScreenTest::selectedIssueKeepsItsTitleReadable()
{
    NarrowWindow w;
    QVERIFY(w.open(u"github"_s));
    QTRY_VERIFY(w.issues());
    IssueRows* rows = w.issues()->rows();
    QTRY_VERIFY(!rows->entries().isEmpty());
    qsizetype index = -1;
    for (qsizetype i = 0; i < rows->entries().size() && index < 0; ++i)
        if (rows->entries()[i].issue && !rows->entries()[i].issue->closed.value_or(false))
            index = i;
    QVERIFY(index >= 0);
    const GitHubIssue issue = *rows->entries()[index].issue;

    // The user clicks the row; the right panel comes in beside the list.
    clickAt(&w.window, globalRect(rows).topLeft() + rows->titleRect(index).center());
    QTRY_VERIFY(rows->linkButton());
    QTRY_VERIFY(w.view->rightPanel());
    QTest::qWait(300); // the panel's slide
    // The list may have been made again: the row is found by its issue.
    for (qsizetype i = 0; i < rows->entries().size(); ++i)
        if (rows->entries()[i].id() == issue.id)
            index = i;
    const QRect row = rows->rowRect(issue.id);
    const QRect title = rows->titleRect(index);
    const QFont titleFont = OrbanaToolsDesign::font(14, QFont::DemiBold);
    // Four tenths of the row, and a dozen of its characters.
    QVERIFY2(title.width() >= 0.4 * row.width(), qPrintable(QDebug::toString(title) + u" in "_s + QDebug::toString(row)));
    QVERIFY(title.width() >= QFontMetrics(titleFont).horizontalAdvance(issue.title.left(12)));
    // The repository and number whole on the line under it.
    const QString repository = issue.repoName() + u'#' + QString::number(issue.number);
    QVERIFY(rows->secondaryRect(index).width() >= QFontMetrics(OrbanaToolsDesign::font(11.5)).horizontalAdvance(repository));
    // The buttons in the row, clear of the text.
    for (QWidget* button : {static_cast<QWidget*>(rows->linkButton()), static_cast<QWidget*>(rows->scrivelButton()),
                            static_cast<QWidget*>(rows->closeButton())}) {
        QVERIFY(button && button->isVisible());
        QVERIFY(row.contains(button->geometry()));
        QVERIFY(!button->geometry().intersects(title));
        QVERIFY(!button->geometry().intersects(rows->secondaryRect(index)));
    }
}

void NarrowScreenTest::sentFeedbackKeepsTheWindowUnderThePointer()
{
    TypedFeedback typed;
    typed.open();
    QVERIFY(!QTest::currentTestFailed());
    QWidget* window = typed.window;
    MorvikFeedbackForm* form = typed.form;
    QVERIFY(form->sendButton()->isEnabled());
    const QSize size = window->size();
    const QPoint send = globalRect(form->sendButton()).center();

    // "送る" pressed where the pointer rests; the thanks come while it
    // still rests there.
    restPointerAt(window, send);
    clickAt(window, send);
    QTRY_VERIFY(form->closeButton()->isVisible());
    // Laid out, as it is before the next input reaches it (the page that
    // came may not have its place yet in the moment it is shown).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCOMPARE(window->size(), size);
    QCOMPARE(globalRect(window).topLeft(), window->mapToGlobal(QPoint(0, 0)));
    QVERIFY(!qobject_cast<QAbstractButton*>(window->childAt(window->mapFromGlobal(send))));

    // The second click of a double click lands in the window: nothing of
    // it or of the window behind is pressed.
    soonAfter(80);
    clickAt(window, send);
    QVERIFY(window->isVisible());
    QVERIFY(form->closeButton()->isVisible());
    QVERIFY(!typed.w.model().draft());

    // Once the pointer has left, the window takes the thanks' size.
    restPointerAt(&typed.w.window, globalRect(typed.w.week()->scrollArea()->viewport()).bottomLeft() + QPoint(80, -20));
    QTRY_VERIFY(window->height() < size.height());
    QVERIFY(window->height() >= window->sizeHint().height());
}

void NarrowScreenTest::secondClickOfAClosingWindowPressesNothing()
{
    TypedFeedback typed;
    typed.open();
    QVERIFY(!QTest::currentTestFailed());
    QWidget* window = typed.window;
    MorvikFeedbackForm* form = typed.form;
    form->sendButton()->click();
    QTRY_VERIFY(form->closeButton()->isVisible());

    // "閉じる" over the week's hours, where a double click makes an event.
    const QPoint target = globalRect(typed.w.week()->scrollArea()->viewport()).center();
    // The window takes the sent state's size while the pointer is away
    // from it (a slow machine may lay it out only now): placed again until
    // the pointer rests on 閉じる, after which it keeps its size.
    QTRY_VERIFY([&] {
        const QPoint offset = globalRect(form->closeButton()).center() - window->pos();
        if (window->pos() != target - offset)
            window->move(target - offset);
        restPointerAt(window, target);
        return globalRect(form->closeButton()).center() == target && window->underMouse();
    }());

    // A double click on it: the first click closes the window, the second
    // lands on the week behind and makes nothing.
    clickAt(window, target);
    QVERIFY(!window->isVisible());
    soonAfter(80);
    clickAt(&typed.w.window, target);
    QVERIFY(!typed.w.model().draft());

    // A double click of its own there, later, does what it does.
    QTest::mouseDClick(typed.w.window.windowHandle(), Qt::LeftButton, {}, typed.w.window.mapFromGlobal(target));
    QTRY_VERIFY(typed.w.model().draft());
}

void NarrowScreenTest::updateSectionKeepsTheButtonsBelowInPlace()
{
    UpdateWorld updates;
    QVERIFY(updates.listening);
    updates.updater().start(u"tessaly"_s);
    FeedbackWorld feedback;
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    CalendarModel& model = bed.makeModel();
    SettingsView settings(model, &feedback.client(), &updates.updater());
    settings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    QVERIFY(settings.frameGeometry().height() <= 600);
    // The user scrolls down to the consent and rests the pointer on its button.
    auto* scroll = settings.findChild<QScrollArea*>();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QPushButton* revoke = settings.revokeButton();
    QTRY_VERIFY(settings.rect().contains(QRect(revoke->mapTo(&settings, QPoint(0, 0)), revoke->size())));
    const QRect before = globalRect(revoke);
    const QRect feedbackButtons = globalRect(settings.feedbackSection());
    restPointerAt(&settings, before.center());

    // The automatic check answers: the update section says when it looked.
    QVERIFY(!updates.updater().lastChecked());
    updates.updater().check(false);
    QTRY_VERIFY(updates.updater().lastChecked());
    QTest::qWait(50);
    QVERIFY(settings.updateSection()->lastCheckedLabel()->isVisible());
    QCOMPARE(globalRect(revoke), before);
    QCOMPARE(globalRect(settings.feedbackSection()), feedbackButtons);
}

void NarrowScreenTest::updateWindowOpenedByItselfStaysReachable()
{
    AppWorld w;
    QMainWindow* main = w.app.mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    main->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), main);

    // The automatic check finds a newer release: the window comes up by
    // itself, in front, the active one.
    w.update.publish(w.update.sign(w.update.release(11, w.update.archive(11).bytes())));
    QVERIFY(w.update.checkAndWait(false));
    QCOMPARE(w.update.updater().state().kind, UpdateState::Kind::Available);
    QWidget* update = w.app.updateWindow()->window();
    QVERIFY(update);
    QTRY_VERIFY(update->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), update);
    // It belongs to the main window, which the desktop keeps it above: on
    // X11 the owner reaches the window manager (WM_TRANSIENT_FOR) only for
    // a dialog's type, never for a plain window's.
    QVERIFY(update->windowHandle());
    QCOMPARE(update->windowHandle()->transientParent(), main->windowHandle());
    QCOMPARE(update->windowHandle()->type(), Qt::Dialog);

    // A click on the main window leaves it above and shown.
    clickAt(main, main->mapToGlobal(QPoint(main->width() - 20, main->height() / 2)));
    main->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), main);
    QVERIFY(update->isVisible());
    QCOMPARE(update->windowHandle()->transientParent(), main->windowHandle());

    // Closed, it is reached again from the main window's menu.
    update->close();
    QVERIFY(!update->isVisible());
    QAction* check = nullptr;
    for (QAction* action : main->menuBar()->findChildren<QAction*>())
        if (action->text() == u"アップデートを確認…"_s)
            check = action;
    QVERIFY(check && check->isEnabled());
    check->trigger();
    QTRY_VERIFY(update->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), update);
    QCOMPARE(update->windowHandle()->transientParent(), main->windowHandle());
}

void NarrowScreenTest::editorsSaveButtonIsOnScreen()
{
    NarrowWindow w;
    QVERIFY(w.open(u"calendar"_s));
    QTRY_VERIFY(w.week());
    // A new event, as a double click on the week opens it.
    w.model().newEvent(QDateTime(wednesday, QTime(15, 0)), QDateTime(wednesday, QTime(16, 0)));
    EventEditor* editor = nullptr;
    QTRY_VERIFY((editor = w.view->findChild<EventEditor*>()) && editor->isVisible());
    QTest::qWait(300); // the panel's slide
    QPushButton* save = editor->saveButton();
    QCOMPARE(save->text(), u"作る"_s);
    // Seen whole, on the screen, without scrolling.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(area.contains(globalRect(save)), qPrintable(QDebug::toString(globalRect(save))));
    QVERIFY(save->isVisible());
    QCOMPARE(save->visibleRegion().boundingRect(), save->rect());
    QVERIFY(globalRect(w.view).contains(globalRect(save)));
    QVERIFY(globalRect(w.view->rightPanel()).contains(globalRect(save)));
}

void NarrowScreenTest::everyWindowFitsTheWorkArea()
{
    AppWorld w;
    QMainWindow* main = w.app.mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(area.contains(main->frameGeometry()), qPrintable(QDebug::toString(main->frameGeometry())));
    // The mini window and back.
    for (int i = 0; i < 2; ++i) {
        w.app.calendar()->toggleMini();
        QTest::qWait(50);
        QVERIFY2(area.contains(main->frameGeometry()), qPrintable(QDebug::toString(main->frameGeometry())));
    }
    // The settings and the tool family's windows.
    w.app.showSettings();
    w.feedback.client().showForm();
    w.feedback.client().showList();
    w.app.updateWindow()->show();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !ScreenFit::isOwnWindow(window))
            continue;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY2(area.contains(window->frameGeometry()),
                 qPrintable(window->windowTitle() + u' ' + QDebug::toString(window->frameGeometry())));
    }
}

int main(int argc, char** argv)
{
    TestHome home;
    // The offscreen platform with one 1024 × 600 screen, frames drawn by
    // nobody (as on a desktop without a window manager).
    QJsonObject screen{{u"name"_s, u"1024x600"_s}, {u"x"_s, 0}, {u"y"_s, 0}, {u"width"_s, 1024},
                       {u"height"_s, 600}, {u"logicalDpi"_s, 96}, {u"logicalBaseDpi"_s, 96}, {u"dpr"_s, 1.0}};
    const QString config = home.path() + u"/screens.json"_s;
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(QJsonDocument(QJsonObject{{u"screens"_s, QJsonArray{screen}}, {u"windowFrameMargins"_s, false}})
                   .toJson());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));

    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    NarrowScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "NarrowScreenTest.moc"
