// The window host of the tool family's small windows: one window, made at
// the first show, kept when closed with its content and state, centred once,
// titled and closable only, as large as its content asks.

#include "family/views/MorvikFeedbackWindow.h"
#include "support/TestHome.h"
#include "support/Typing.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

// Content that counts how often it is built and can grow.
struct Built {
    int count = 0;
    // QPointer members turn null when Qt deletes the widget, so a test can still look at them
    // after the window has gone. A second build overwrites all three, so they name the newest
    // widgets.
    QPointer<QWidget> widget;
    QPointer<QLineEdit> field;
    QPointer<QWidget> extra;
};

// The returned builder keeps a reference to the caller's Built, so that object must outlive the
// window host. The tests declare it before the host for this reason: locals are destroyed in
// reverse order.
std::function<QWidget*()> content(Built& built)
{
    return [&built] {
        ++built.count;
        auto* widget = new QWidget;
        auto* column = new QVBoxLayout(widget);
        built.field = new QLineEdit;
        column->addWidget(built.field);
        built.extra = new QWidget;
        // Hidden widgets take no room in a layout, so this one adds nothing to the size hint until
        // a test shows it. The fixed size then forces at least 300 by 200 more content into the
        // column.
        built.extra->setFixedSize(300, 200);
        built.extra->hide();
        column->addWidget(built.extra);
        built.widget = widget;
        return widget;
    };
}

} // namespace

// QtTest runs the private slots in the order they are declared. Each builds its own Built and
// host, so no window or count passes from one test to the next.
class MorvikFeedbackWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noWindowBeforeTheFirstShow();
    void twoShowsMakeOneWindow();
    void closingKeepsWindowAndState();
    void centredOnceThenWhereTheUserLeftIt();
    void titledAndClosableOnly();
    void sizeFollowsTheContent();
    void windowGoesWithTheHost();
};

void MorvikFeedbackWindowTest::noWindowBeforeTheFirstShow()
{
    Built built;
    MorvikFeedbackWindow host(u"送った要望"_s, content(built));
    QCOMPARE(host.window(), nullptr);
    QCOMPARE(built.count, 0);
}

void MorvikFeedbackWindowTest::twoShowsMakeOneWindow()
{
    Built built;
    MorvikFeedbackWindow host(u"要望・不具合を送る"_s, content(built));
    // The list also holds hidden top-level widgets and those of the application itself, so the
    // count is taken before the first show and compared as a difference.
    const int windowsBefore = int(QApplication::topLevelWidgets().size());
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(host.window()));
    QWidget* first = host.window();
    host.show();
    QCOMPARE(host.window(), first);
    QCOMPARE(built.count, 1);
    QCOMPARE(int(QApplication::topLevelWidgets().size()), windowsBefore + 1);
    QVERIFY(first->isVisible());
    QCOMPARE(first->windowTitle(), u"要望・不具合を送る"_s);
    QCOMPARE(first, built.widget.data());
    QVERIFY(QTest::qWaitForWindowActive(first));
}

void MorvikFeedbackWindowTest::closingKeepsWindowAndState()
{
    Built built;
    MorvikFeedbackWindow host(u"要望・不具合を送る"_s, content(built));
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(host.window()));
    tessaly::test::commitText(built.field, u"途中まで書いた"_s);
    QPointer<QWidget> window = host.window();

    // close() returns true when the widget accepts the close event. The window must then be hidden
    // but alive, which the QPointer taken above tells apart from deleted.
    QVERIFY(window->close());
    QCoreApplication::processEvents();
    QVERIFY(window);
    QVERIFY(!window->isVisible());

    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(host.window(), window.data());
    QCOMPARE(built.count, 1);
    QCOMPARE(built.field->text(), u"途中まで書いた"_s);
}

void MorvikFeedbackWindowTest::centredOnceThenWhereTheUserLeftIt()
{
    Built built;
    MorvikFeedbackWindow host(u"送った要望"_s, content(built));
    host.show();
    QWidget* window = host.window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QRect screen = window->screen()->availableGeometry();
    // Within what the window frame, unknown before the first showing, adds.
    const QRect frame = window->frameGeometry();
    // Half of the larger frame excess, plus 1 for rounding, serves both axes. A frame 2 wider and
    // 40 taller than the window gives 40 / 2 + 1 = 21 pixels.
    const int slack = std::max(frame.width() - window->width(), frame.height() - window->height()) / 2 + 1;
    QVERIFY2(qAbs(frame.center().x() - screen.center().x()) <= slack, qPrintable(QString::number(frame.x())));
    QVERIFY2(qAbs(frame.center().y() - screen.center().y()) <= slack, qPrintable(QString::number(frame.y())));

    // The user moves it, closes it, and asks for it again.
    const QPoint moved = window->pos() + QPoint(-70, 40);
    window->move(moved);
    window->close();
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Both positions come from pos(), which counts the frame, so they compare directly. A show
    // that centred again would undo the shift of 70 left and 40 down.
    QCOMPARE(window->pos(), moved);
}

void MorvikFeedbackWindowTest::titledAndClosableOnly()
{
    Built built;
    MorvikFeedbackWindow host(u"送った要望"_s, content(built));
    host.show();
    const Qt::WindowFlags flags = host.window()->windowFlags();
    QVERIFY(flags & Qt::Window);
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    // With this attribute Qt would delete the window when it closes, and the typed text would go
    // with it.
    QVERIFY(!host.window()->testAttribute(Qt::WA_DeleteOnClose));
    // Not resizable: its smallest and largest sizes are its size.
    QCOMPARE(host.window()->minimumSize(), host.window()->size());
    QCOMPARE(host.window()->maximumSize(), host.window()->size());
}

void MorvikFeedbackWindowTest::sizeFollowsTheContent()
{
    Built built;
    MorvikFeedbackWindow host(u"要望・不具合を送る"_s, content(built));
    host.show();
    QWidget* window = host.window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QSize before = window->size();
    QCOMPARE(before, window->sizeHint());

    built.extra->show();
    // The window follows its content only once the layout request has been handled, so the check
    // polls. The maximum size has to move along with the size, or the old limit would hold the
    // window small.
    QTRY_VERIFY(window->height() >= before.height() + 200);
    QVERIFY(window->width() >= 300);
    QCOMPARE(window->maximumSize(), window->size());

    built.extra->hide();
    QTRY_COMPARE(window->size(), before);
}

void MorvikFeedbackWindowTest::windowGoesWithTheHost()
{
    Built built;
    // Declared outside the inner block so that it outlives the host, whose destructor runs at the
    // closing brace.
    QPointer<QWidget> window;
    {
        MorvikFeedbackWindow host(u"送った要望"_s, content(built));
        host.show();
        window = host.window();
        QVERIFY(window);
    }
    QVERIFY(!window);
}

// The include below brings in the meta-object code for the Q_OBJECT class declared in this .cpp;
// without it the test does not link.
TESSALY_TEST_MAIN(MorvikFeedbackWindowTest)
#include "MorvikFeedbackWindowTest.moc"
