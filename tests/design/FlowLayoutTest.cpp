// The wrapping row of chips: one line where it fits, further lines where it
// does not, an item kept with the next one moving with it, hidden items
// taking no room.

#include "design/FlowLayout.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;

namespace {

// A widget of a fixed preferred size.
class Box : public QWidget {
public:
    Box(int width, int height) : m_size(width, height) {}
    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return {10, m_size.height()}; }

private:
    QSize m_size;
};

} // namespace

class FlowLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wrapsAtTheWidth_data();
    void wrapsAtTheWidth();
    void keptItemsMoveTogether();
    void hiddenItemsTakeNoRoom();
};

void FlowLayoutTest::wrapsAtTheWidth_data()
{
    // Boxes 100, 60, 80 wide, 6 apart.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("middleY");
    QTest::newRow("all on one line") << 252 << 1 << 28 << 4;
    QTest::newRow("one pixel short") << 251 << 2 << 28 + 6 + 28 << 4;
    QTest::newRow("one a line") << 120 << 3 << 28 + 6 + 20 + 6 + 28 << 34;
}

void FlowLayoutTest::wrapsAtTheWidth()
{
    QFETCH(int, width);
    QFETCH(int, lines);
    QFETCH(int, height);
    QFETCH(int, middleY);
    QWidget host;
    auto* flow = new FlowLayout(6, 6, &host);
    auto* a = new Box(100, 28);
    auto* b = new Box(60, 20);
    auto* c = new Box(80, 28);
    flow->addWidget(a);
    flow->addWidget(b);
    flow->addWidget(c);
    QCOMPARE(flow->sizeHint(), QSize(252, 28));
    QCOMPARE(flow->lineCount(width), lines);
    QCOMPARE(host.heightForWidth(width), height);

    host.resize(width, host.heightForWidth(width));
    flow->activate();
    // Left-aligned, centred in their line, never wider than the host.
    QCOMPARE(a->geometry(), QRect(0, 0, 100, 28));
    QCOMPARE(b->y(), middleY);
    for (QWidget* w : {static_cast<QWidget*>(a), static_cast<QWidget*>(b), static_cast<QWidget*>(c)})
        QVERIFY(host.rect().contains(w->geometry()));
}

void FlowLayoutTest::keptItemsMoveTogether()
{
    QWidget host;
    auto* flow = new FlowLayout(6, 6, &host);
    auto* a = new Box(100, 28);
    auto* arrow = new Box(12, 12);
    auto* b = new Box(100, 28);
    flow->addWidget(a);
    flow->addWidgetKeptWithNext(arrow);
    flow->addWidget(b);
    // The arrow would fit after `a`, but not with `b`: both go down.
    host.resize(130, host.heightForWidth(130));
    flow->activate();
    QCOMPARE(flow->lineCount(130), 2);
    QCOMPARE(arrow->x(), 0);
    QCOMPARE(b->x(), 18);
    QVERIFY(arrow->y() > a->geometry().bottom());
}

void FlowLayoutTest::hiddenItemsTakeNoRoom()
{
    QWidget host;
    auto* flow = new FlowLayout(6, 6, &host);
    auto* a = new Box(100, 28);
    auto* hidden = new Box(100, 28);
    auto* b = new Box(100, 28);
    flow->addWidget(a);
    flow->addWidget(hidden);
    flow->addWidget(b);
    hidden->hide();
    QCOMPARE(flow->sizeHint(), QSize(206, 28));
    QCOMPARE(flow->lineCount(206), 1);
    host.resize(206, 28);
    flow->activate();
    QCOMPARE(b->x(), 106);
}

TESSALY_TEST_MAIN(FlowLayoutTest)
#include "FlowLayoutTest.moc"
