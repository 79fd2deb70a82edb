// How the keyboard focus moves through a window: Tab in reading order
// (whatever order the controls were made in, scroll areas stepped into, not
// stopped at), nothing focused unseen when a window opens, Return on the
// ringed button before the window's default action, and the ring shown for
// the keyboard, never for a click.

#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/OrbanaAppearance.h"
#include "design/SecondaryButtonStyle.h"
#include "design/TextButton.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

QPushButton* named(const QString& name)
{
    QPushButton* b = textButton(name, ButtonLook::Secondary);
    b->setObjectName(name);
    return b;
}

// A window whose controls are made in an order other than the one they are
// seen in: a row "b a", a scroll area holding "c" over "d", a hidden "f",
// and "e" placed by hand at the bottom, outside any layout.
struct Scrambled {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QPushButton* a = named(u"a"_s);
    QPushButton* e = named(u"e"_s);
    QPushButton* d = named(u"d"_s);
    QPushButton* c = named(u"c"_s);
    QPushButton* f = named(u"f"_s);
    QPushButton* b = named(u"b"_s);
    QScrollArea* scroll = new QScrollArea;

    Scrambled()
    {
        window->resize(300, 300);
        auto* column = new QVBoxLayout(window.get());
        auto* row = new QHBoxLayout;
        row->addWidget(b);
        row->addWidget(a);
        column->addLayout(row);
        auto* content = new QWidget;
        auto* inside = new QVBoxLayout(content);
        inside->addWidget(c);
        inside->addWidget(d);
        scroll->setWidget(content);
        scroll->setWidgetResizable(true);
        column->addWidget(scroll);
        column->addWidget(f);
        f->hide();
        column->addSpacing(40);
        e->setParent(window.get());
        e->move(10, 260);
    }

    bool show()
    {
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }
};

QString focusName()
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QString();
}

QStringList walk(int steps, Qt::Key key)
{
    QStringList seen;
    for (int i = 0; i < steps; ++i) {
        QTest::keyClick(QApplication::focusWidget(), key);
        seen << focusName();
    }
    return seen;
}

} // namespace

class FocusWatchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        FocusWatch::install();
        OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light);
    }

    void tabFollowsTheReadingOrder();
    void controlsMadeLaterStandWhereTheyAreSeen();
    void scrollAreaIsNoStopOfItsOwn();
    void anOpenedWindowFocusesNothingUnseen();
    void returnPressesTheRingedButtonFirst();
    void ringForTheKeyboardNotForAClick();
};

void FocusWatchTest::tabFollowsTheReadingOrder()
{
    Scrambled s;
    QVERIFY(s.show());
    // Nothing is focused when the window opens: Tab starts at the first.
    QCOMPARE(QApplication::focusWidget(), s.window.get());
    QCOMPARE(walk(6, Qt::Key_Tab), (QStringList{u"b"_s, u"a"_s, u"c"_s, u"d"_s, u"e"_s, u"b"_s}));
    QCOMPARE(walk(5, Qt::Key_Backtab), (QStringList{u"e"_s, u"d"_s, u"c"_s, u"a"_s, u"b"_s}));
    // The hidden one takes its place once shown.
    s.f->show();
    QCOMPARE(walk(5, Qt::Key_Tab), (QStringList{u"a"_s, u"c"_s, u"d"_s, u"f"_s, u"e"_s}));
}

void FocusWatchTest::controlsMadeLaterStandWhereTheyAreSeen()
{
    Scrambled s;
    QVERIFY(s.show());
    // A control that comes later (with data, say) at the front of the row.
    QPushButton* first = named(u"first"_s);
    static_cast<QBoxLayout*>(s.window->layout()->itemAt(0)->layout())->insertWidget(0, first);
    QVERIFY(QTest::qWaitFor([&] { return first->isVisible(); }));
    QCOMPARE(walk(3, Qt::Key_Tab), (QStringList{u"first"_s, u"b"_s, u"a"_s}));
}

void FocusWatchTest::scrollAreaIsNoStopOfItsOwn()
{
    Scrambled s;
    // A scroll area takes the focus from Tab by default; unseen, it would
    // swallow a step of the walk.
    QVERIFY(s.scroll->focusPolicy() & Qt::TabFocus);
    QVERIFY(s.show());
    const QStringList seen = walk(10, Qt::Key_Tab);
    QVERIFY(!seen.contains(QString()));
    QCOMPARE(FocusWatch::readingOrder(s.window.get()),
             (QList<QWidget*>{s.b, s.a, s.c, s.d, s.f, s.e}));
}

void FocusWatchTest::anOpenedWindowFocusesNothingUnseen()
{
    Scrambled s;
    int clicks = 0;
    for (QPushButton* b : {s.a, s.b, s.c, s.d, s.e})
        connect(b, &QPushButton::clicked, this, [&clicks] { ++clicks; });
    QVERIFY(s.show());
    QCOMPARE(QApplication::focusWidget(), s.window.get());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(clicks, 0);

    // A window that names its first focus keeps it.
    QWidget other;
    auto* column = new QVBoxLayout(&other);
    column->addWidget(named(u"x"_s));
    auto* field = new QLineEdit;
    column->addWidget(field);
    field->setFocus();
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QCOMPARE(QApplication::focusWidget(), field);
}

void FocusWatchTest::returnPressesTheRingedButtonFirst()
{
    Scrambled s;
    int defaults = 0;
    auto* returnKey = new QShortcut(QKeySequence(Qt::Key_Return), s.window.get());
    returnKey->setContext(Qt::WindowShortcut);
    connect(returnKey, &QShortcut::activated, this, [&defaults] { ++defaults; });
    int pressedA = 0;
    connect(s.a, &QPushButton::clicked, this, [&pressedA] { ++pressedA; });
    QVERIFY(s.show());

    // Nothing ringed: the window's default action.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(defaults, 1);
    // The ringed button: Return and Space press it, the default waits.
    walk(2, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), s.a);
    QVERIFY(FocusRing::shown(s.a));
    QTest::keyClick(s.a, Qt::Key_Return);
    QTest::keyClick(s.a, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(s.a, Qt::Key_Space);
    QCOMPARE(pressedA, 3);
    QCOMPARE(defaults, 1);
}

void FocusWatchTest::ringForTheKeyboardNotForAClick()
{
    Scrambled s;
    // A button that takes the focus from a click too.
    s.c->setFocusPolicy(Qt::StrongFocus);
    QVERIFY(s.show());
    walk(3, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), s.c);
    QVERIFY(FocusRing::shown(s.c));

    // Clicked, it keeps the focus but shows no ring.
    QTest::mouseClick(s.c, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), s.c);
    QVERIFY(!FocusRing::shown(s.c));

    // Tab brings the ring back; a click elsewhere that takes the focus
    // ends it.
    QTest::keyClick(s.c, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), s.d);
    QVERIFY(FocusRing::shown(s.d));
    QTest::mouseClick(s.c, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), s.c);
    QVERIFY(!FocusRing::shown(s.c));
    QVERIFY(!FocusRing::shown(s.d));

    // A click on a control that takes no focus from the mouse leaves the
    // ring of the one that has it.
    QTest::keyClick(s.c, Qt::Key_Tab);
    QVERIFY(FocusRing::shown(s.d));
    QTest::mouseClick(s.a, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), s.d);
    QVERIFY(FocusRing::shown(s.d));
}

TESSALY_TEST_MAIN(FocusWatchTest)
#include "FocusWatchTest.moc"
