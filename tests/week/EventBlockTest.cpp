/*
 * Checks how one calendar event is shown as a block in a day column: which text rows fit a height,
 * which colours land on which pixels, and whether paint(), which may reuse kept images, gives the
 * same picture as draw(). The pixel tests render into an off-screen QImage over white and compare
 * it with colours worked out by over(), or with another rendering, and blockNear() allows for
 * rounding. The row tests ask the block for its strings and need no painter. initTestCase() forces
 * the light appearance on the shared OrbanaAppearance instance, and the expected white card
 * depends on it, so a test that switches the appearance has to switch it back. The last test takes
 * its frames from DayColumn instead of making them up.
 */
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "support/TestHome.h"
#include "week/DayColumn.h"
#include "week/EventBlock.h"

#include <QApplication>
#include <QPainter>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

// A one-hour event with no location, rooms or meeting address. Tests that need one of those add it
// themselves, so the rows and tooltip lines it brings can be told from the basic ones.
CalendarEvent sample()
{
    CalendarEvent e;
    e.id = u"primary/e1"_s;
    e.title = u"設計レビュー"_s;
    e.calendarName = u"仕事"_s;
    e.start = QDateTime(QDate(2026, 3, 10), QTime(9, 0));
    e.end = QDateTime(QDate(2026, 3, 10), QTime(10, 0));
    e.colorHex = u"#4285F4"_s;
    return e;
}

// A block drawn over white into a 200 × 80 frame at (20, 20).
QImage draw(const EventBlock& block)
{
    // The image leaves a 20-pixel margin on each side of the frame, so that what is painted
    // outside the block, such as the selection ring, can be sampled too.
    QImage image(240, 120, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    block.paint(painter, QRectF(20, 20, 200, 80));
    return image;
}

QColor over(const QColor& top, qreal alpha, const QColor& ground)
{
    return QColor::fromRgbF(float(top.redF() * alpha + ground.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + ground.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + ground.blueF() * (1 - alpha)));
}

// Each channel may be off by two steps, which absorbs the rounding of several blends done in 8
// bits. Alpha is not compared.
bool blockNear(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
        && std::abs(a.blue() - b.blue()) <= 2;
}

} // namespace

class EventBlockTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }
    void rowsByHeight_data();
    void rowsByHeight();
    void meetingOnTheTimeLine_data();
    void meetingOnTheTimeLine();
    void previewRowWhileDragged();
    void colourFallsBackToAccent_data();
    void colourFallsBackToAccent();
    void toolTipLines();
    void titleIsPlainText();
    void tintBarAndOpacity_data();
    void tintBarAndOpacity();
    void selectionRingOnlyWhenSelected();
    void shadowOnlyWhenAsked();
    void imageMatchesDirectDrawing_data();
    void imageMatchesDirectDrawing();
    void imageFollowsStateAndAppearance();
    void textFollowsThePaintersOpacity();
    void blocksOfOneLookAtEveryHeight_data();
    void blocksOfOneLookAtEveryHeight();
    void narrowColumnsShowTheTitle_data();
    void narrowColumnsShowTheTitle();
};

// The heights sit in pairs on either side of each limit: 34 and 35 for the time line, 48 and 49
// for the second title line, 52 and 53 for the place. The last row shows that height alone brings
// no place row when the event has no location.
void EventBlockTest::rowsByHeight_data()
{
    QTest::addColumn<qreal>("height");
    QTest::addColumn<bool>("withPlace");
    QTest::addColumn<int>("titleLines");
    QTest::addColumn<bool>("time");
    QTest::addColumn<bool>("place");
    QTest::newRow("20: title only") << 20.0 << true << 1 << false << false;
    QTest::newRow("34: title only") << 34.0 << true << 1 << false << false;
    QTest::newRow("35: title and time") << 35.0 << true << 1 << true << false;
    QTest::newRow("48: one title line") << 48.0 << true << 1 << true << false;
    QTest::newRow("49: two title lines") << 49.0 << true << 2 << true << false;
    QTest::newRow("52: an hour, no place") << 52.0 << true << 2 << true << false;
    QTest::newRow("53: place") << 53.0 << true << 2 << true << true;
    QTest::newRow("53 without a place") << 53.0 << false << 2 << true << false;
}

void EventBlockTest::rowsByHeight()
{
    QFETCH(qreal, height);
    QFETCH(bool, withPlace);
    QFETCH(int, titleLines);
    QFETCH(bool, time);
    QFETCH(bool, place);
    CalendarEvent e = sample();
    e.title = u"とても長いタイトルの予定がここに続いていて一行には収まりません"_s;
    // The spaces around the place are deliberate: the row is expected without them below.
    if (withPlace)
        e.location = u" 本社 3F "_s;
    // The two flags are past and selected, in that order. The height is that of the event's slot
    // in the column, not of the painted frame.
    const EventBlock block(e, height, false, false);
    QCOMPARE(block.titleLineLimit(), titleLines);
    QCOMPARE(block.showsTimeLine(), time);
    QCOMPARE(block.showsPlace(), place);

    // The frame is two pixels shorter than the slot but at least 18 high: a slot of 53 gives 51, a
    // slot of 20 gives 18. The width of 120 is too narrow for the long title, so it has to wrap or
    // be elided.
    const QStringList rows = block.rows(QSizeF(120, std::max(height - 2, 18.0)));
    // Each wrapped title line counts as a row of its own. At 53 with a place that makes 2 + 1 + 1
    // = 4.
    QCOMPARE(rows.size(), titleLines + (time ? 1 : 0) + (place ? 1 : 0));
    QVERIFY(rows.first().startsWith(u"とても"_s));
    if (titleLines == 1)
        QVERIFY(rows.first().endsWith(QChar(0x2026))); // elided
    // The time comes straight after the title's lines, so its index equals their number.
    if (time)
        QCOMPARE(rows[titleLines], u"9:00–10:00"_s);
    if (place)
        QCOMPARE(rows.last(), u"本社 3F"_s);
}

void EventBlockTest::meetingOnTheTimeLine_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("line");
    // The Zoom address is named on the line, while the Meet address and an unknown host both get
    // the general word for a meeting.
    QTest::newRow("zoom") << u"https://us02web.zoom.us/j/9"_s << u"9:00–10:00・Zoom"_s;
    QTest::newRow("meet") << u"https://meet.google.com/abc"_s << u"9:00–10:00・会議"_s;
    QTest::newRow("other") << u"https://example.com/room"_s << u"9:00–10:00・会議"_s;
    QTest::newRow("none") << QString() << u"9:00–10:00"_s;
}

void EventBlockTest::meetingOnTheTimeLine()
{
    QFETCH(QString, url);
    QFETCH(QString, line);
    CalendarEvent e = sample();
    if (!url.isEmpty())
        e.meetingURL = QUrl(url);
    QCOMPARE(EventBlock(e, 52, false, false).timeLine(), line);
}

// The preview is an extra row put in front of the title, not a replacement for a row: the count
// goes from 2 to 3. Clearing it brings the title back to the top.
void EventBlockTest::previewRowWhileDragged()
{
    QCOMPARE(EventBlock::previewText(QDateTime(QDate(2026, 12, 9), QTime(9, 30))), u"12/9(水) 9:30"_s);
    EventBlock block(sample(), 52, false, false);
    const QSizeF frame(160, 50);
    QCOMPARE(block.rows(frame).size(), 2);
    block.setPreview(QDateTime(QDate(2026, 3, 11), QTime(10, 15)));
    QCOMPARE(block.rows(frame).first(), u"3/11(水) 10:15"_s);
    QCOMPARE(block.rows(frame).size(), 3);
    block.setPreview(std::nullopt);
    QCOMPARE(block.rows(frame).first(), u"設計レビュー"_s);
}

void EventBlockTest::colourFallsBackToAccent_data()
{
    QTest::addColumn<std::optional<QString>>("hex");
    QTest::addColumn<bool>("own");
    QTest::newRow("own colour") << std::optional<QString>(u"#4285F4"_s) << true;
    // Five hex digits do not make an RGB colour, so this has to end up the same as having no
    // colour at all.
    QTest::newRow("malformed") << std::optional<QString>(u"#4285F"_s) << false;
    QTest::newRow("none") << std::optional<QString>() << false;
}

void EventBlockTest::colourFallsBackToAccent()
{
    QFETCH(std::optional<QString>, hex);
    QFETCH(bool, own);
    CalendarEvent e = sample();
    e.colorHex = hex;
    const EventBlock block(e, 52, false, false);
    // #4285F4 read as hex pairs is 66, 133, 244.
    QCOMPARE(block.colour(), own ? QColor(66, 133, 244) : OrbanaToolsDesign::accent());
    // The bar at the leading edge carries that colour.
    QVERIFY(blockNear(draw(block).pixelColor(21, 60), block.colour()));
}

// The lines run title, time, rooms, calendar. The rooms share one line, which is left out entirely
// when there are none, so no blank line appears in the first case.
void EventBlockTest::toolTipLines()
{
    CalendarEvent e = sample();
    QCOMPARE(EventBlock(e, 52, false, false).toolTip(), u"設計レビュー\n9:00–10:00\n仕事"_s);
    e.rooms = QStringList{u"A"_s, u"B"_s};
    QCOMPARE(EventBlock(e, 52, false, false).toolTip(), u"設計レビュー\n9:00–10:00\nA・B\n仕事"_s);
}

// Were the title read as rich text, the tags would vanish and `&amp;` would turn into a bare
// ampersand. The width of 400 keeps the title on one row, so the comparison is with the whole
// string.
void EventBlockTest::titleIsPlainText()
{
    CalendarEvent e = sample();
    e.title = u"<b>太字</b> &amp;"_s;
    const EventBlock block(e, 80, false, false);
    QCOMPARE(block.rows(QSizeF(400, 78)).first(), u"<b>太字</b> &amp;"_s);
}

// Being past halves the tint and the bar and fades the whole block to 0.6. Being selected sets the
// tint to 0.4 and lifts the fade, but leaves a past event's bar at 0.5, as the last row shows.
void EventBlockTest::tintBarAndOpacity_data()
{
    QTest::addColumn<bool>("past");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<qreal>("tint");
    QTest::addColumn<qreal>("bar");
    QTest::addColumn<qreal>("opacity");
    QTest::newRow("upcoming") << false << false << 0.18 << 1.0 << 1.0;
    QTest::newRow("past") << true << false << 0.09 << 0.5 << 0.6;
    QTest::newRow("selected") << false << true << 0.4 << 1.0 << 1.0;
    QTest::newRow("past and selected") << true << true << 0.4 << 0.5 << 1.0;
}

void EventBlockTest::tintBarAndOpacity()
{
    QFETCH(bool, past);
    QFETCH(bool, selected);
    QFETCH(qreal, tint);
    QFETCH(qreal, bar);
    QFETCH(qreal, opacity);
    const EventBlock block(sample(), 80, past, selected);
    const QImage image = draw(block);
    const QColor c = block.colour();
    const QColor white(Qt::white);
    // The card: the white background token, tinted; the whole at `opacity`.
    const QColor card = over(c, tint, white);
    // Sampled low on the right, away from the bar and the text. For the past case, red goes 66 ×
    // 0.09 + 255 × 0.91 = 238 for the card, then 238 × 0.6 + 255 × 0.4 = 245 once the whole is
    // faded.
    QVERIFY2(blockNear(image.pixelColor(200, 90), over(card, opacity, white)),
             qPrintable(image.pixelColor(200, 90).name()));
    // The bar over the card.
    const QColor barColour = over(c, bar, card);
    // The bar is blended with the tinted card first and faded with it afterwards. In the past
    // case, red is 66 × 0.5 + 238 × 0.5 = 152, then 152 × 0.6 + 102 = 193.
    QVERIFY2(blockNear(image.pixelColor(21, 60), over(barColour, opacity, white)),
             qPrintable(image.pixelColor(21, 60).name()));
}

void EventBlockTest::selectionRingOnlyWhenSelected()
{
    const QImage plain = draw(EventBlock(sample(), 80, false, false));
    const QImage chosen = draw(EventBlock(sample(), 80, false, true));
    // 1.5 pixels outside the bottom edge, away from the corners.
    QCOMPARE(plain.pixelColor(120, 101), QColor(Qt::white));
    QVERIFY(blockNear(chosen.pixelColor(120, 101), OrbanaToolsDesign::accent()));
    // The frame ends at y = 100, so this pixel's centre lies 4.5 below it, where the ring must
    // already have ended.
    QCOMPARE(chosen.pixelColor(120, 104), QColor(Qt::white));
}

void EventBlockTest::shadowOnlyWhenAsked()
{
    const QRectF frame(20, 20, 200, 80);
    // Paints the shadow alone, without its block, so that any change to the white ground comes
    // from the shadow.
    const auto shadow = [&](qreal opacity) {
        QImage image(240, 120, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        EventBlock::paintShadow(painter, frame, opacity);
        return image;
    };
    // At opacity 0 not one pixel may change, hence the exact comparison with a blank image.
    QImage none = shadow(0);
    QImage blank(240, 120, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    QCOMPARE(none, blank);

    const QImage soft = shadow(0.18);
    // Below the block (the shadow falls 2 pixels down) it darkens the
    // ground a little; beyond its reach it leaves it alone.
    const QColor under = soft.pixelColor(120, 102);
    // The upper bound proves that there is a shadow at all, the lower one that it stays faint.
    QVERIFY(under.red() < 255 && under.red() > 200);
    QCOMPARE(soft.pixelColor(120, 110), QColor(Qt::white));
    // The bounds have to take in the 2-pixel drop and at least 3 pixels of blur around it: for
    // this frame, x from 17 to 223 and y from 19 to 105.
    QVERIFY(EventBlock::shadowBounds(frame).contains(QRectF(frame).translated(0, 2).adjusted(-3, -3, 3, 3)));
}

// Two scales, four frames, selected or not, with and without shadow: 32 rows. Fractional positions
// and sizes make the edges fall between device pixels, where an image placed slightly off would
// show.
void EventBlockTest::imageMatchesDirectDrawing_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QRectF>("frame");
    QTest::addColumn<qreal>("shadow");
    QTest::addColumn<bool>("selected");
    // Short blocks are drawn whole; tall ones from a short copy stretched.
    for (const qreal scale : {1.0, 2.0}) {
        for (const QRectF& frame : {QRectF(20.3, 20.6, 150.57, 48), QRectF(20.7, 20.25, 75.3, 200.4),
                                    QRectF(20, 20, 60, 18), QRectF(20.5, 20.5, 100, 36.7)}) {
            for (const bool selected : {false, true}) {
                for (const qreal shadow : {0.0, 0.18}) {
                    QTest::addRow("%gx %gx%g at %g,%g%s%s", scale, frame.width(), frame.height(), frame.x(),
                                  frame.y(), selected ? " selected" : "", shadow > 0 ? " shadow" : "")
                        << scale << frame << shadow << selected;
                }
            }
        }
    }
}

void EventBlockTest::imageMatchesDirectDrawing()
{
    QFETCH(qreal, scale);
    QFETCH(QRectF, frame);
    QFETCH(qreal, shadow);
    QFETCH(bool, selected);
    CalendarEvent e = sample();
    e.location = u"会議室A"_s;
    // The block is told the slot's height, two more than the frame's, as in rowsByHeight(). It
    // decides which rows are shown.
    const EventBlock block(e, frame.height() + 2, false, selected);
    const auto render = [&](bool direct) {
        // The size is in device pixels while the painter works in logical ones: at scale 2 the
        // image is 400 × 520, but the frame's coordinates stay the same.
        QImage image(QSize(200, 260) * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::white);
        QPainter painter(&image);
        // draw() leaves out the shadow, so the direct way paints it first and the block on top.
        // paint() takes the shadow's opacity and does both.
        if (direct) {
            EventBlock::paintShadow(painter, frame, shadow);
            block.draw(painter, frame);
        } else {
            block.paint(painter, frame, shadow);
        }
        return image;
    };
    const QImage direct = render(true);
    // Blocks drawn before it that look alike but for their text, colour or
    // time: none of them may lend it anything that is not its own.
    CalendarEvent twin = e;
    // The twin differs from the event in id and title alone, so its card looks the same and only
    // its text may not be borrowed.
    twin.id = u"primary/e2"_s;
    twin.title = u"別の予定"_s;
    CalendarEvent otherColour = e;
    otherColour.colorHex = u"#0B8043"_s;
    for (const EventBlock& before : {EventBlock(e, frame.height() + 2, true, false),
                                     EventBlock(otherColour, frame.height() + 2, false, false),
                                     EventBlock(twin, frame.height() + 2, false, false)}) {
        // Not filled, because its pixels are never read: painting here serves only to have other
        // blocks go before the one under test.
        QImage scratch(QSize(200, 260) * scale, QImage::Format_ARGB32_Premultiplied);
        scratch.setDevicePixelRatio(scale);
        QPainter painter(&scratch);
        before.paint(painter, frame, 0);
    }
    const QImage cached = render(false);
    const QImage again = render(false); // from the kept image
    int differing = 0;
    for (int y = 0; y < direct.height(); ++y)
        for (int x = 0; x < direct.width(); ++x)
            if (!blockNear(direct.pixelColor(x, y), cached.pixelColor(x, y)))
                ++differing;
    // Direct and kept drawing may differ by rounding, so pixels are counted with blockNear(). The
    // repeated paint() has no such excuse and must match exactly.
    QCOMPARE(differing, 0);
    QCOMPARE(again, cached);
}

// Each change of state has to alter the picture, and undoing it has to bring back exactly the
// first one. An image kept for the wrong state would fail one or the other.
void EventBlockTest::imageFollowsStateAndAppearance()
{
    EventBlock block(sample(), 80, false, false);
    const QImage plain = draw(block);
    block.setSelected(true);
    QVERIFY(draw(block) != plain);
    block.setSelected(false);
    QCOMPARE(draw(block), plain);
    block.setPreview(QDateTime(QDate(2026, 3, 11), QTime(10, 15)));
    QVERIFY(draw(block) != plain);
    block.setPreview(std::nullopt);
    OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Dark);
    const QImage dark = draw(block);
    // Set back before the checks, because a failing QVERIFY leaves the function at once and the
    // tests after it would run in the dark appearance.
    OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light);
    QVERIFY(dark != plain);
    QCOMPARE(draw(block), plain);
}

// Under a half-transparent painter the whole block, its text too, is half
// transparent: nowhere darker than half-way to the title's colour.
void EventBlockTest::textFollowsThePaintersOpacity()
{
    const EventBlock block(sample(), 80, false, false);
    QImage image(240, 120, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the image's pixels are read.
        QPainter painter(&image);
        painter.setOpacity(0.5);
        block.paint(painter, QRectF(20, 20, 200, 80));
    }
    // The darkest a half-transparent title can get on white. If the title's colour were black this
    // would be about grey 128, and the 20 steps allowed for the card would put the limit near 108.
    const QColor halfway = over(OrbanaToolsDesign::primary(), 0.5, Qt::white);
    int darkest = 255;
    // Starting at x = 30 leaves out the bar, which is not text and could be the darkest thing in
    // the block.
    for (int y = 20; y < 100; ++y)
        for (int x = 30; x < 215; ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    // (The card under the text is a little darker than the white.)
    QVERIFY2(darkest >= qGray(halfway.rgb()) - 20, qPrintable(QString::number(darkest)));
    // And the title is there.
    QVERIFY(darkest < 230);
}

void EventBlockTest::blocksOfOneLookAtEveryHeight_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<bool>("selected");
    for (const qreal scale : {1.0, 2.0}) {
        for (const bool selected : {false, true})
            QTest::addRow("%gx%s", scale, selected ? " selected" : "") << scale << selected;
    }
}

// Blocks of the same colour, width and state but of many heights, one
// after the other in one column (as a week of meetings): each is drawn as
// it is drawn alone, whatever was drawn before it.
void EventBlockTest::blocksOfOneLookAtEveryHeight()
{
    QFETCH(qreal, scale);
    QFETCH(bool, selected);
    // From the smallest card to one of 700, with fractional heights among them, so that a card
    // kept for one height is of no direct use for the next.
    const QList<qreal> heights{18, 24.5, 48, 61.3, 120, 200.4, 333.3, 700};
    const auto render = [&](bool direct, const QList<qreal>& order) {
        // The eight blocks with their gaps end at about y = 1574, so 1700 holds them all.
        QImage image(QSize(180, 1700) * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::white);
        QPainter painter(&image);
        qreal y = 10.25;
        for (const qreal h : order) {
            CalendarEvent e = sample();
            // All the blocks keep the sample's id, so the title and the height are what tell them
            // apart.
            e.title = u"ブロック %1"_s.arg(h);
            const EventBlock block(e, h + 2, false, selected);
            const QRectF frame(20.5, y, 150.57, h);
            if (direct) {
                block.draw(painter, frame);
            } else {
                block.paint(painter, frame);
            }
            // Rounding the height up keeps the fraction .25 in every block's top edge, while the
            // fractional heights still move the bottom edges.
            y += std::ceil(h) + 8;
        }
        return image;
    };
    const QImage direct = render(true, heights);
    // Twice: the second time every card comes from the first.
    for (int pass = 0; pass < 2; ++pass) {
        const QImage painted = render(false, heights);
        int differing = 0;
        for (int y = 0; y < direct.height(); ++y)
            for (int x = 0; x < direct.width(); ++x)
                if (!blockNear(direct.pixelColor(x, y), painted.pixelColor(x, y)))
                    ++differing;
        QCOMPARE(differing, 0);
    }
}

// Two widths, one or two events, three lengths and two titles: 24 rows. The Japanese title has no
// spaces to break at, the English one has a single space.
void EventBlockTest::narrowColumnsShowTheTitle_data()
{
    QTest::addColumn<qreal>("columnWidth");
    QTest::addColumn<int>("sideBySide"); // events at the same time
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("title");

    // A day column of a week on a 1024-wide screen, and one a little wider.
    for (const qreal width : {55.0, 64.0})
        for (const int count : {1, 2})
            for (const int minutes : {15, 30, 60})
                for (const QString& title : {u"顧客との打ち合わせ"_s, u"Design review"_s})
                    QTest::addRow("%g wide, %d side by side, %d min, %s", width, count, minutes, qPrintable(title))
                        << width << count << minutes << title;
}

void EventBlockTest::narrowColumnsShowTheTitle()
{
    QFETCH(qreal, columnWidth);
    QFETCH(int, sideBySide);
    QFETCH(int, minutes);
    QFETCH(QString, title);

    const QDateTime day(QDate(2026, 3, 10), QTime(0, 0));
    QList<CalendarEvent> events;
    for (int i = 0; i < sideBySide; ++i) {
        CalendarEvent e = sample();
        e.id = u"primary/e"_s + QString::number(i);
        e.title = title;
        // The events share the same start and end, so the layout has to place them side by side,
        // which narrows each frame further.
        e.start = day.addSecs(10 * 3600);
        e.end = e.start.addSecs(minutes * 60);
        events << e;
    }
    DayColumn column;
    column.day = day;
    column.width = columnWidth;
    const QList<DayColumn::Placed> placed = DayColumn::layout(events, day);
    const QList<DayColumn::Block> blocks = column.arrange(placed);
    // The loop below pairs placed[i] with blocks[i], so both lists must be equally long and in the
    // same order.
    QCOMPARE(blocks.size(), placed.size());
    for (qsizetype i = 0; i < placed.size(); ++i) {
        // The block gets the placed height to choose its rows, while the rows and their boxes are
        // then worked out from the arranged frame.
        const EventBlock block(placed[i].event, placed[i].height, false, false);
        const QRectF frame = blocks[i].frame;
        const QStringList rows = block.rows(frame.size());
        const QList<QRectF> boxes = block.rowBoxes(frame);
        QVERIFY(!rows.isEmpty() && !boxes.isEmpty());
        // Something of the title to read: its first characters, not an
        // ellipsis alone, whole within the card.
        const QString first = rows.first();
        // Comparing one character is enough: the row may be cut or wrapped anywhere after it, but
        // must start as the title does.
        QVERIFY2(!first.isEmpty() && first != QString(QChar(0x2026)) && title.startsWith(first.left(1)),
                 qPrintable(first + u" in "_s + QDebug::toString(frame)));
        const QRectF box = boxes.first();
        const QString describe = QDebug::toString(box) + u" in "_s + QDebug::toString(frame);
        // (The line's box, the CJK face's leading included, may reach a
        // pixel past the card.)
        QVERIFY2(box.left() > frame.left() + EventBlock::barWidth && box.top() >= frame.top() - 1
                     && box.bottom() <= frame.bottom() + 1,
                 qPrintable(describe));
        // At least one character shows whole.
        const QFont font = OrbanaToolsDesign::font(12.5, QFont::DemiBold);
        // The box may be wider than what is readable, so the first character is measured from the
        // box's left edge. The font has to be the one the block uses for its title, or the
        // measured width would say nothing.
        QVERIFY2(box.left() + QFontMetricsF(font).horizontalAdvance(title.left(1)) <= frame.right(), qPrintable(describe));
    }
}

TESSALY_TEST_MAIN(EventBlockTest)
#include "EventBlockTest.moc"
