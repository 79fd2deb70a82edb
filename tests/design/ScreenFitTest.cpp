// The size and place a window takes on a screen: never past the work area
// with its frame (a panel, a title bar), never below its minimum; moved
// onto the work area with its top-left corner first.

#include "design/ScreenFit.h"
#include "support/TestHome.h"

#include <QtTest>

using namespace tessaly;

namespace {

// A title bar of 37 pixels, as GNOME's window manager draws it.
const QMargins titled{0, 37, 0, 0};

} // namespace

class ScreenFitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void limited_data();
    void limited();
    void placed_data();
    void placed();
};

void ScreenFitTest::limited_data()
{
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QMargins>("decoration");
    QTest::addColumn<QSize>("size");

    // The main window's first size on the small screens of the report.
    QTest::newRow("main, 1080 × 600, no frame known yet")
        << QSize(1180, 760) << QSize(1080, 600) << QRect(0, 0, 1080, 600) << ScreenFit::unframed << QSize(1080, 600);
    QTest::newRow("main, 1366 × 768 laptop with a top panel")
        << QSize(1180, 760) << QSize(1080, 600) << QRect(0, 32, 1366, 736) << titled << QSize(1180, 699);
    QTest::newRow("main, room enough")
        << QSize(1180, 760) << QSize(1080, 600) << QRect(0, 0, 1920, 1080) << titled << QSize(1180, 760);
    // The settings page, 560 × 720, on a 600-pixel screen: it scrolls.
    QTest::newRow("settings, 1080 × 600")
        << QSize(560, 720) << QSize(560, 320) << QRect(0, 0, 1080, 600) << titled << QSize(560, 563);
    QTest::newRow("settings, screen with a bottom panel and a side dock")
        << QSize(560, 720) << QSize(560, 320) << QRect(64, 0, 960, 552) << titled << QSize(560, 515);
    // A window cannot be smaller than its minimum, whatever the screen.
    QTest::newRow("minimum larger than the area")
        << QSize(1180, 760) << QSize(1080, 600) << QRect(0, 0, 800, 480) << titled << QSize(1080, 600);
    QTest::newRow("a frame on every side")
        << QSize(640, 480) << QSize(100, 100) << QRect(0, 0, 640, 480) << QMargins(4, 30, 4, 4) << QSize(632, 446);
}

void ScreenFitTest::limited()
{
    QFETCH(QSize, wanted);
    QFETCH(QSize, minimum);
    QFETCH(QRect, area);
    QFETCH(QMargins, decoration);
    QFETCH(QSize, size);
    QCOMPARE(ScreenFit::limited(wanted, minimum, area, decoration), size);
}

void ScreenFitTest::placed_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("at");

    const QRect small(0, 0, 1080, 600);
    QTest::newRow("inside stays") << QRect(100, 50, 400, 300) << small << QPoint(100, 50);
    QTest::newRow("past the right and bottom") << QRect(900, 500, 400, 300) << small << QPoint(680, 300);
    QTest::newRow("above and left of it") << QRect(-50, -20, 400, 300) << small << QPoint(0, 0);
    // A frame remembered from a larger screen to the right.
    QTest::newRow("on another screen") << QRect(1500, 100, 600, 400) << small << QPoint(480, 100);
    // Larger than the area: its title bar stays on it.
    QTest::newRow("larger than the area") << QRect(300, 200, 1200, 800) << small << QPoint(0, 0);
    QTest::newRow("under a top panel") << QRect(200, 0, 400, 300) << QRect(0, 32, 1366, 736) << QPoint(200, 32);
}

void ScreenFitTest::placed()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, area);
    QFETCH(QPoint, at);
    QCOMPARE(ScreenFit::placed(frame, area), at);
}

TESSALY_TEST_MAIN(ScreenFitTest)
#include "ScreenFitTest.moc"
