// The application on a 1024 × 600 screen, with the pointer resting where
// the user left it: a change notice that comes up moves nothing under the
// pointer and a press right after it presses nothing of it. The screen is
// the offscreen platform's own, of that size.

#include "app/ChangeNoticeBar.h"
#include "app/MainWindowScene.h"
#include "app/TessalyApp.h"
#include "design/OrbanaToolsDesign.h"
#include "github_ui/IssueListView.h"
#include "github_ui/IssueRows.h"
#include "issues/views/ScrivelButton.h"
#include "panels/GitHubLinkButton.h"
#include "support/Await.h"
#include "support/TestHome.h"
#include "week/HourArea.h"
#include "week/WeekGrid.h"
#include "week/WeekHeader.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QtTest>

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

} // namespace

class NarrowScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void noticeLeavesTheGitHubSearchFieldInPlace();
    void noticeLeavesTheWeekInPlace();
    void noticeButtonsTakeNoPressAsTheyAppear();

    void selectedIssueKeepsItsTitleReadable();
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
