// Quitting with work not sent yet: text typed into the detail and not left,
// a move in its pause. Ctrl+Q, the menu's "TESSALY を終了" and the window's
// close send it at once and wait for Google's answers with "送っています…"
// in sight; a write that fails, or answers that do not come, are said, and
// the user may stay. The session's end (the session manager's request, or
// SIGTERM and SIGHUP as a session stops its processes) sends it the same way.

#include "app/MainView.h"
#include "app/QuitGuard.h"
#include "app/RootView.h"
#include "app/TessalyApp.h"
#include "design/ConfirmDialog.h"
#include "family/ConsentGate.h"
#include "github/GitHubModel.h"
#include "model/WriteHelpers.h"
#include "panels/DetailPanel.h"
#include "panels/EventDetail.h"
#include "panels/RightPanel.h"
#include "panels/TitleField.h"
#include "platform/UserDefaults.h"
#include "support/TestHome.h"
#include "support/Typing.h"
#include "week/HourArea.h"
#include "week/WeekGrid.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <csignal>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {


QProcessEnvironment withoutOnboarding()
{
    QProcessEnvironment environment;
    environment.insert(ConsentGate::skipVariable(), QString());
    return environment;
}

// The application against the fake Google, with "定例" today at 10:00 in
// the primary calendar, on the system's clock.
struct AppScene {
    ModelTestBed bed;
    ConsentGate gate{UserDefaults::standard(), withoutOnboarding()};
    std::unique_ptr<TessalyApp> app;
    QString id;
    QDate today = QDate::currentDate();

    AppScene()
    {
        const QJsonObject added
            = addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(today, 10), at(today, 11), {{u"description"_s, u"議題"_s}});
        id = ModelTestBed::Primary + u'/' + added.value(u"id"_s).toString();
        app = std::make_unique<TessalyApp>();
        app->start(&gate);
        QMainWindow* window = app->mainWindow();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QVERIFY(waitUntil([&] { return main() && !model().loading() && !event().id.isEmpty(); }));
    }
    ~AppScene() { app.reset(); }

    CalendarModel& model() { return *app->calendar(); }
    MainView* main() const { return qobject_cast<MainView*>(app->root()->content()); }
    CalendarEvent event()
    {
        for (const CalendarEvent& e : model().weekEvents())
            if (e.id == id)
                return e;
        return {};
    }
    QJsonObject atGoogle() { return stored(bed, event()); }
    HourArea* hours() const { return main()->findChild<WeekGrid*>()->hourArea(); }
    int day() const { return today.dayOfWeek() % 7; } // the week starts on Sunday
    EventDetail* detail() const
    {
        auto* right = qobject_cast<RightPanel*>(main()->rightPanel());
        auto* panel = right ? qobject_cast<DetailPanel*>(right->detailPanel()) : nullptr;
        return panel ? panel->eventDetail() : nullptr;
    }
    void select()
    {
        const std::optional<QRectF> frame = hours()->blockFrame(day(), id);
        QVERIFY(frame);
        QTest::mouseClick(hours(), Qt::LeftButton, {}, frame->center().toPoint());
        QVERIFY(detail());
    }
    // Text typed at the end of the selected event's notes, the field not left.
    void typeAtTheEndOfTheNotes(const QString& text)
    {
        QPlainTextEdit* notes = detail()->notesField();
        QTest::mouseClick(notes->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        QTest::keyClick(notes, Qt::Key_End, Qt::ControlModifier);
        commitText(notes, text);
    }
    void pressCtrlQ()
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : app->mainWindow(), Qt::Key_Q, Qt::ControlModifier);
    }
    // Waits until the window has gone.
    bool closed() { return waitUntil([&] { return !app->mainWindow()->isVisible(); }); }
};

// The main view in a window of its own with the guard, on the bed's manual clock.
struct GuardScene {
    ModelTestBed bed;
    GitHubModel github{bed.clock};
    QMainWindow window;
    MainView* view = nullptr;
    QuitGuard* guard = nullptr;
    QString id;

    GuardScene()
    {
        const QJsonObject added = addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
        id = ModelTestBed::Primary + u'/' + added.value(u"id"_s).toString();
        bed.makeModel();
        view = new MainView(*bed.model, github);
        window.setCentralWidget(view);
        window.resize(1180, 760);
        guard = new QuitGuard(*bed.model, &window);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    CalendarEvent event()
    {
        for (const CalendarEvent& e : bed.model->weekEvents())
            if (e.id == id)
                return e;
        return {};
    }
    EventDetail* detail() const
    {
        auto* right = qobject_cast<RightPanel*>(view->rightPanel());
        auto* panel = right ? qobject_cast<DetailPanel*>(right->detailPanel()) : nullptr;
        return panel ? panel->eventDetail() : nullptr;
    }
    void typeNotes(const QString& text)
    {
        bed.model->setSelected(Selected(event()));
        QVERIFY(detail());
        QPlainTextEdit* notes = detail()->notesField();
        QTest::mouseClick(notes->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(notes->hasFocus());
        commitText(notes, text);
    }
};

} // namespace

class QuitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typedNotesGoOutAtCtrlQ();
    void typedTitleGoesOutWhenTheWindowCloses();
    void moveInItsPauseGoesOutAtTheMenusQuit();
    void failedWriteIsSaidAndTheUserMayStay_data();
    void failedWriteIsSaidAndTheUserMayStay();
    void answersThatDoNotComeAreSaid();
    void endingWithoutTheAnswersWaitsNoMore();
    void sessionEndSendsWhatWaits();
    // Last: the application is told to quit.
    void terminationSignalSendsWhatWaits_data();
    void terminationSignalSendsWhatWaits();
};

void QuitTest::typedNotesGoOutAtCtrlQ()
{
    AppScene s;
    s.select();
    s.typeAtTheEndOfTheNotes(u"と持ち物"_s);
    s.pressCtrlQ();
    QVERIFY(s.closed());
    QCOMPARE(s.atGoogle().value(u"description"_s).toString(), u"議題と持ち物"_s);
}

void QuitTest::typedTitleGoesOutWhenTheWindowCloses()
{
    AppScene s;
    s.select();
    TitleField* title = s.detail()->titleField();
    QTest::mouseClick(title, Qt::LeftButton);
    QTest::keyClick(title, Qt::Key_End);
    commitText(title, u"（延長）"_s);
    s.app->mainWindow()->close(); // the window's close button
    QVERIFY(s.closed());
    QCOMPARE(s.atGoogle().value(u"summary"_s).toString(), u"定例（延長）"_s);
}

void QuitTest::moveInItsPauseGoesOutAtTheMenusQuit()
{
    AppScene s;
    // The block dragged an hour down, and at once the menu's quit.
    const std::optional<QRectF> frame = s.hours()->blockFrame(s.day(), s.id);
    QVERIFY(frame);
    const QPoint from = frame->center().toPoint();
    const QPoint to = from + QPoint(0, 52);
    QTest::mousePress(s.hours(), Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(s.hours(), from + (to - from) * i / 4);
    QTest::mouseRelease(s.hours(), Qt::LeftButton, {}, to);
    QAction* quit = nullptr;
    for (QAction* menu : s.app->mainWindow()->menuBar()->actions())
        for (QAction* item : menu->menu()->actions())
            if (item->text() == u"TESSALY を終了"_s)
                quit = item;
    QVERIFY(quit);
    QCOMPARE(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->trigger();
    QVERIFY(s.closed());
    const QString start = s.atGoogle().value(u"start"_s).toObject().value(u"dateTime"_s).toString();
    QCOMPARE(QDateTime::fromString(start, Qt::ISODate), at(s.today, 11));
}

void QuitTest::failedWriteIsSaidAndTheUserMayStay_data()
{
    QTest::addColumn<bool>("stay");
    QTest::newRow("stays") << true;
    QTest::newRow("quits") << false;
}

void QuitTest::failedWriteIsSaidAndTheUserMayStay()
{
    QFETCH(bool, stay);
    GuardScene s;
    s.bed.google.script(eventPath(s.event()), {.status = 500, .method = "PATCH"});
    s.typeNotes(u"議題"_s);
    s.window.close();
    QVERIFY(waitUntil([&] { return s.guard->answerDialog() != nullptr; }));
    ConfirmDialog* dialog = s.guard->answerDialog();
    QCOMPARE(dialog->title(), u"送れなかった変更があります"_s);
    QVERIFY2(dialog->message().contains(u"側で一時的な失敗がありました"_s), qPrintable(dialog->message()));
    QCOMPARE(dialog->buttonTexts(), (QStringList{u"終了する"_s, u"戻る"_s}));
    QVERIFY(s.window.isVisible());
    dialog->button(stay ? u"戻る"_s : u"終了する"_s)->click();
    if (stay) {
        QTest::qWait(50);
        QVERIFY(s.window.isVisible());
        // What was typed is still there, to be sent again.
        QCOMPARE(s.detail()->notesField()->toPlainText(), u"議題"_s);
    } else {
        QVERIFY(waitUntil([&] { return !s.window.isVisible(); }));
    }
}

void QuitTest::answersThatDoNotComeAreSaid()
{
    GuardScene s;
    s.bed.google.script(eventPath(s.event()), {.method = "PATCH", .hold = true});
    s.typeNotes(u"議題"_s);
    s.window.close();
    QVERIFY(waitUntil([&] { return s.bed.google.heldAnswers() == 1; }));
    // In sight while Google is asked.
    QVERIFY(s.guard->sendingNotice());
    QVERIFY(s.guard->sendingNotice()->isVisible());
    QCOMPARE(s.guard->sendingNotice()->title(), u"送っています…"_s);
    QVERIFY(s.window.isVisible());
    s.bed.clock.advance(QuitGuard::Limit - std::chrono::seconds(1));
    QTest::qWait(50);
    QVERIFY(!s.guard->answerDialog());
    s.bed.clock.advance(std::chrono::seconds(1));
    QVERIFY(waitUntil([&] { return s.guard->answerDialog() != nullptr; }));
    QCOMPARE(s.guard->answerDialog()->title(), u"まだ送り終わっていません"_s);
    s.guard->answerDialog()->button(u"戻る"_s)->click();
    QTest::qWait(50);
    QVERIFY(s.window.isVisible());
    s.bed.google.releaseAnswers();
    s.bed.settle();
    QCOMPARE(stored(s.bed, s.event()).value(u"description"_s).toString(), u"議題"_s);
}

void QuitTest::endingWithoutTheAnswersWaitsNoMore()
{
    GuardScene s;
    s.bed.google.script(eventPath(s.event()), {.method = "PATCH", .hold = true});
    s.typeNotes(u"議題"_s);
    s.window.close();
    QVERIFY(waitUntil([&] { return s.bed.google.heldAnswers() == 1; }));
    s.bed.clock.advance(QuitGuard::Limit);
    QVERIFY(waitUntil([&] { return s.guard->answerDialog() != nullptr; }));
    s.guard->answerDialog()->button(u"終了する"_s)->click();
    QVERIFY(waitUntil([&] { return !s.window.isVisible(); }));
    // The event loop ends (aboutToQuit): the user chose not to wait, so no
    // second wait of Limit, with no window left to say it in. (Should it
    // wait, the clock's Limit passes after two seconds.)
    QTimer::singleShot(2000, [&] { s.bed.clock.advance(QuitGuard::Limit); });
    QElapsedTimer took;
    took.start();
    QVERIFY(s.guard->sessionEnding(false));
    QVERIFY2(took.elapsed() < 1000, qPrintable(u"the end waited %1 ms"_s.arg(took.elapsed())));
    s.bed.google.releaseAnswers();
    s.bed.settle();
}

void QuitTest::sessionEndSendsWhatWaits()
{
    GuardScene s;
    s.typeNotes(u"議題"_s);
    // The session manager asks the application to save its work.
    QVERIFY(s.guard->sessionEnding(false));
    QCOMPARE(stored(s.bed, s.event()).value(u"description"_s).toString(), u"議題"_s);
}

void QuitTest::terminationSignalSendsWhatWaits_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void QuitTest::terminationSignalSendsWhatWaits()
{
    // The desktop session ends and stops its processes: the notes typed and
    // not left go out before the application ends.
    QFETCH(int, signal);
    AppScene s;
    s.select();
    s.typeAtTheEndOfTheNotes(u"と名札"_s);
    QCOMPARE(::raise(signal), 0);
    QVERIFY(waitUntil([&] { return s.atGoogle().value(u"description"_s).toString() == u"議題と名札"_s; }));
}

TESSALY_TEST_MAIN(QuitTest)
#include "QuitTest.moc"
