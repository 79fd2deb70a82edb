// Presses after a window changed under a click: a window in front of
// another is pressed, then closes, shrinks, moves, grows or stays; a second
// press follows on the window behind, soon (a double click) or later,
// where the front window stood or elsewhere. Only the soon press where the
// front window stood and no longer stands is dropped, with its click.

#include "design/PressGuard.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

// Counts what reaches it.
class PressTarget : public QWidget {
public:
    int presses = 0;
    int doubleClicks = 0;
    int releases = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseDoubleClickEvent(QMouseEvent*) override { ++doubleClicks; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
};

void clickOnScreenAt(QWidget* window, const QPoint& global)
{
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, window->mapFromGlobal(global));
}

} // namespace

class PressGuardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void secondPress_data();
    void secondPress();
    void pressOnTheSameWindowGoesThrough();
};

void PressGuardTest::initTestCase()
{
    PressGuard::install();
    PressGuard::install(); // once is enough
}

void PressGuardTest::secondPress_data()
{
    QTest::addColumn<QString>("change"); // what the front window does after the first press
    QTest::addColumn<int>("after");      // ms between the two presses
    QTest::addColumn<bool>("whereItStood");
    QTest::addColumn<bool>("dropped");

    QTest::newRow("closes, double click") << u"close"_s << 80 << true << true;
    QTest::newRow("shrinks, double click") << u"shrink"_s << 80 << true << true;
    QTest::newRow("moves, double click") << u"move"_s << 80 << true << true;
    QTest::newRow("closes, later") << u"close"_s << 700 << true << false;
    QTest::newRow("closes, elsewhere") << u"close"_s << 80 << false << false;
    QTest::newRow("grows") << u"grow"_s << 80 << true << false;
    QTest::newRow("stays") << u"stay"_s << 80 << true << false;
}

void PressGuardTest::secondPress()
{
    QFETCH(QString, change);
    QFETCH(int, after);
    QFETCH(bool, whereItStood);
    QFETCH(bool, dropped);

    PressTarget behind;
    behind.setGeometry(0, 0, 600, 400);
    behind.show();
    QVERIFY(QTest::qWaitForWindowExposed(&behind));
    QWidget front;
    front.setGeometry(100, 100, 200, 200);
    front.show();
    QVERIFY(QTest::qWaitForWindowExposed(&front));

    // Its lower part: given up when it shrinks (or moves).
    const QPoint at(200, 250);
    clickOnScreenAt(&front, at);
    if (change == u"close"_s)
        front.hide();
    else if (change == u"shrink"_s)
        front.resize(200, 100);
    else if (change == u"move"_s)
        front.move(350, 100);
    else if (change == u"grow"_s)
        front.resize(200, 260);
    QCoreApplication::processEvents();

    // The click on the window behind, `after` ms after the first.
    QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval - after;
    const QPoint second = whereItStood ? at : QPoint(500, 350);
    clickOnScreenAt(&behind, second);
    // (The second press of a double click reaches a widget as the double
    // click alone.)
    QCOMPARE(behind.presses + behind.doubleClicks, dropped ? 0 : 1);
    QCOMPARE(behind.releases, dropped ? 0 : 1);

    // The next click there is the user's.
    clickOnScreenAt(&behind, second);
    QCOMPARE(behind.presses + behind.doubleClicks, dropped ? 1 : 2);
}

void PressGuardTest::pressOnTheSameWindowGoesThrough()
{
    // A page that gives way to a shorter one: the second click of a double
    // click on what the window still holds goes to it.
    QWidget window;
    window.setGeometry(100, 100, 300, 300);
    auto* first = new QPushButton(u"送る"_s, &window);
    first->setGeometry(10, 10, 100, 30);
    auto* target = new PressTarget;
    target->setParent(&window);
    target->setGeometry(0, 0, 300, 150);
    target->hide();
    int clicked = 0;
    QObject::connect(first, &QPushButton::clicked, &window, [&] {
        ++clicked;
        first->hide();
        target->show();
        window.resize(300, 150);
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint at = first->mapToGlobal(first->rect().center());
    clickOnScreenAt(&window, at);
    QCOMPARE(clicked, 1);
    QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval - 80;
    clickOnScreenAt(&window, at);
    QCOMPARE(target->presses + target->doubleClicks, 1);
    QCOMPARE(target->releases, 1);
}

TESSALY_TEST_MAIN(PressGuardTest)
#include "PressGuardTest.moc"
