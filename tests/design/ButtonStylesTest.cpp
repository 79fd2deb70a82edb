/*
 * Draws styled buttons into images and compares single pixels with the colours the design gives,
 * blended over a known ground. shot() makes the picture, over() works out the expected blend and
 * near() compares the two with a small tolerance. Tests that look at colours force the light or
 * dark appearance first; that setting is shared by the whole process, so it is released again
 * after each test. Sizes are checked against font metrics instead, and the disabled look by
 * comparing two pictures of the same control.
 */
#include "design/DestructiveButtonStyle.h"
#include "design/IconButton.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PrimaryButtonStyle.h"
#include "design/SecondaryButtonStyle.h"
#include "design/SegmentedPicker.h"
#include "design/SwitchToggle.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace tessaly;
using namespace Qt::StringLiterals;

using Mode = OrbanaAppearance::Mode;

namespace {

// The button drawn over an opaque ground (white unless told).
QImage shot(QPushButton& button, const QColor& ground = Qt::white)
{
    // The ground is filled in first so that it shows wherever the button paints nothing or
    // something translucent. Passing DrawChildren alone leaves out the window background, which
    // would otherwise cover that ground.
    QImage image(button.size(), QImage::Format_ARGB32);
    image.fill(ground);
    button.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// Blends each channel by the top colour's alpha and takes the ground as opaque. At alpha 0.75 a
// red of 56 over white becomes 56 * 0.75 + 255 * 0.25, about 106.
QColor over(const QColor& top, const QColor& ground)
{
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + ground.redF() * (1 - a)),
                            float(top.greenF() * a + ground.greenF() * (1 - a)),
                            float(top.blueF() * a + ground.blueF() * (1 - a)));
}

// Each channel may differ by the tolerance on its own, which absorbs rounding in the painting and
// in over(). Alpha is not compared.
bool near(const QColor& a, const QColor& b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class ButtonStylesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this after every test function and every data row, also when a check has failed
    // and the function returned early, so a forced appearance cannot leak into the next one.
    void cleanup() { OrbanaAppearance::instance()->setForced(std::nullopt); }
    void primaryFillLetsTheGroundThroughWhilePressed_data();
    void primaryFillLetsTheGroundThroughWhilePressed();
    void secondaryFillDoublesWhilePressedOutlineStays();
    void destructiveIsWhiteOnRed_data();
    void destructiveIsWhiteOnRed();
    void paddingAndFont();
    void disabledShowsItsState_data();
    void disabledShowsItsState();
    void appearanceFlipRecolours();
};

void ButtonStylesTest::primaryFillLetsTheGroundThroughWhilePressed_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void ButtonStylesTest::primaryFillLetsTheGroundThroughWhilePressed()
{
    QFETCH(bool, dark);
    OrbanaAppearance::instance()->setForced(dark ? Mode::Dark : Mode::Light);
    QPushButton button(u"Google カレンダーに接続"_s);
    PrimaryButtonStyle::apply(&button);
    button.resize(button.sizeHint());
    const QPoint inside(3, button.height() / 2); // fill, clear of the label
    QVERIFY(near(shot(button).pixelColor(inside), OrbanaToolsDesign::accent()));
    button.setDown(true);
    // While pressed the accent is expected at three quarters opacity, so a quarter of the white
    // ground comes through.
    QColor pressed = OrbanaToolsDesign::accent();
    pressed.setAlphaF(0.75f);
    QVERIFY(near(shot(button).pixelColor(inside), over(pressed, Qt::white)));
    button.setDown(false);
    QVERIFY(near(shot(button).pixelColor(inside), OrbanaToolsDesign::accent()));
    // The corners are rounded: the very corner pixel stays the ground.
    QCOMPARE(shot(button).pixelColor(0, 0), QColor(Qt::white));
}

void ButtonStylesTest::secondaryFillDoublesWhilePressedOutlineStays()
{
    OrbanaAppearance::instance()->setForced(Mode::Dark);
    QPushButton button(u"やめる"_s);
    SecondaryButtonStyle::apply(&button);
    button.resize(button.sizeHint());
    const QPoint inside(4, button.height() / 2);
    // The middle of the top row of pixels lies on the outline and well away from the rounded
    // corners.
    const QPoint edge(button.width() / 2, 0);
    const QColor ground = OrbanaToolsDesign::background();
    const QImage up = shot(button, ground);
    button.setDown(true);
    const QImage down = shot(button, ground);

    QColor fill = OrbanaToolsDesign::surface();
    // The surface colour is used with its own alpha for the resting fill, and with 0.09 for the
    // pressed one. Faint fills differ by few levels, so the tolerance is cut to 1 and the two
    // pixels must also differ from each other; otherwise a style that ignores the press might
    // pass.
    QVERIFY(near(up.pixelColor(inside), over(fill, ground), 1));
    fill.setAlphaF(0.09f);
    QVERIFY(near(down.pixelColor(inside), over(fill, ground), 1));
    QVERIFY(up.pixelColor(inside) != down.pixelColor(inside));
    // The outline is the same divider line over either fill.
    QColor upFill = OrbanaToolsDesign::surface();
    // The blends are nested in painting order: the fill over the ground, then the divider over
    // that result. The edge pixel therefore changes with the fill although the line's own colour
    // does not.
    QVERIFY(near(up.pixelColor(edge), over(OrbanaToolsDesign::divider(), over(upFill, ground)), 1));
    QVERIFY(near(down.pixelColor(edge), over(OrbanaToolsDesign::divider(), over(fill, ground)), 1));
}

void ButtonStylesTest::destructiveIsWhiteOnRed_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("red"); // the desktop's red of the appearance
    // The reds are written out as numbers, so a change of the style's red in either appearance
    // fails here.
    QTest::newRow("light") << false << QColor(255, 59, 48);
    QTest::newRow("dark") << true << QColor(255, 69, 58);
}

void ButtonStylesTest::destructiveIsWhiteOnRed()
{
    QFETCH(bool, dark);
    QFETCH(QColor, red);
    OrbanaAppearance::instance()->setForced(dark ? Mode::Dark : Mode::Light);
    QPushButton button(u"削除する"_s);
    DestructiveButtonStyle::apply(&button);
    button.resize(200, button.sizeHint().height());
    const QPoint inside(3, button.height() / 2);
    const QImage up = shot(button);
    QVERIFY2(near(up.pixelColor(inside), red), qPrintable(up.pixelColor(inside).name()));
    // The label is white: the brightest pixels of the box.
    int white = 0;
    // Each match adds one to the count. The ground is white too and shows at the rounded corners,
    // so a margin is left out on every side; without it the corners would be counted as label.
    for (int x = 0; x < up.width(); ++x)
        for (int y = 0; y < up.height(); ++y)
            white += near(up.pixelColor(x, y), Qt::white, 8) && x > 4 && x < up.width() - 4 && y > 2
                     && y < up.height() - 2;
    // A low bar is enough, since smoothed glyph edges mix with the red and only the cores of the
    // strokes come within 8 of white.
    QVERIFY(white > 10);
    button.setDown(true);
    QColor pressed = red;
    pressed.setAlphaF(0.75f);
    QVERIFY(near(shot(button).pixelColor(inside), over(pressed, Qt::white)));
    QCOMPARE(shot(button).pixelColor(0, 0), QColor(Qt::white));

    // The primary button's size and font.
    QPushButton primary(u"削除する"_s);
    PrimaryButtonStyle::apply(&primary);
    QPushButton destructive(u"削除する"_s);
    DestructiveButtonStyle::apply(&destructive);
    QCOMPARE(destructive.sizeHint(), primary.sizeHint());
    QCOMPARE(destructive.font(), primary.font());
}

// The size hint must be the text's size rounded up plus a fixed padding: 28 by 14 pixels for the
// primary style, 20 by 10 for the secondary. A label 26 pixels wide would give hints of 54 and 46.
// Each style is measured with its own font, as the weights differ and with them the widths.
void ButtonStylesTest::paddingAndFont()
{
    QPushButton primary(u"接続"_s);
    PrimaryButtonStyle::apply(&primary);
    QPushButton secondary(u"接続"_s);
    SecondaryButtonStyle::apply(&secondary);
    QCOMPARE(primary.font().weight(), QFont::DemiBold);
    QCOMPARE(secondary.font().weight(), QFont::Normal);
    QCOMPARE(QFontInfo(primary.font()).pixelSize(), 13);
    const QFontMetricsF fm(primary.font());
    const int text = int(std::ceil(fm.horizontalAdvance(u"接続"_s)));
    QCOMPARE(primary.sizeHint().width(), text + 28);
    QCOMPARE(primary.sizeHint().height(), int(std::ceil(fm.height())) + 14);
    const QFontMetricsF fs(secondary.font());
    QCOMPARE(secondary.sizeHint().width(), int(std::ceil(fs.horizontalAdvance(u"接続"_s))) + 20);
    QCOMPARE(secondary.sizeHint().height(), int(std::ceil(fs.height())) + 10);
}

void ButtonStylesTest::disabledShowsItsState_data()
{
    QTest::addColumn<QString>("look");
    QTest::addColumn<bool>("dark");
    for (const bool dark : {false, true}) {
        // Eight looks in two appearances make sixteen rows. The look's text also steers how the
        // test builds its control, so a new name here needs a branch there.
        for (const QString& look : {u"primary"_s, u"secondary"_s, u"destructive"_s, u"icon"_s, u"switch"_s,
                                    u"switch on"_s, u"segment"_s, u"segment chosen"_s}) {
            const QString row = look + (dark ? u", dark"_s : u", light"_s);
            QTest::newRow(qPrintable(row)) << look << dark;
        }
    }
}

void ButtonStylesTest::disabledShowsItsState()
{
    QFETCH(QString, look);
    QFETCH(bool, dark);
    OrbanaAppearance::instance()->setForced(dark ? Mode::Dark : Mode::Light);
    // The control as the user meets it: on the window's background.
    std::unique_ptr<QWidget> control;
    // The control is what gets drawn and owned, the button is what gets disabled. They are the
    // same widget except for the picker, where the button is one segment owned by the picker.
    QAbstractButton* button = nullptr;
    if (look == u"primary"_s || look == u"secondary"_s || look == u"destructive"_s) {
        auto* push = new QPushButton(u"送る"_s);
        if (look == u"primary"_s)
            PrimaryButtonStyle::apply(push);
        else if (look == u"secondary"_s)
            SecondaryButtonStyle::apply(push);
        else
            DestructiveButtonStyle::apply(push);
        // Nothing is shown or laid out in this test, so the size has to be set by hand before
        // drawing.
        push->resize(push->sizeHint());
        control.reset(push);
        button = push;
    } else if (look == u"icon"_s) {
        auto* icon = new IconButton(u"chevron.left"_s, u"前の週"_s, {});
        control.reset(icon);
        button = icon;
    } else if (look.startsWith(u"switch"_s)) {
        auto* toggle = new SwitchToggle;
        // The leading space matters only for reading the row's name: "switch on" is checked, plain
        // "switch" is not.
        toggle->setChecked(look.endsWith(u" on"_s));
        control.reset(toggle);
        button = toggle;
    } else {
        auto* picker = new SegmentedPicker({{u"日曜"_s, 1}, {u"月曜"_s, 2}});
        // The segment under test is the one with value 1. Choosing 1 makes it the chosen segment,
        // choosing 2 leaves it as the one not chosen.
        picker->setValue(look.endsWith(u"chosen"_s) ? 1 : 2);
        picker->resize(picker->sizeHint());
        control.reset(picker);
        button = picker->segment(0);
    }
    const QColor ground = OrbanaToolsDesign::background();
    // Draws the control in whatever state it has at the call, so the same lambda serves before,
    // during and after disabling.
    const auto render = [&] {
        QImage image(control->size(), QImage::Format_ARGB32);
        image.fill(ground);
        control->render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    };
    const QImage enabled = render();
    button->setEnabled(false);
    const QImage disabled = render();
    // Differently drawn, and nearer the ground: faded, not recoloured.
    int changed = 0;
    qint64 fromGround = 0;
    qint64 fromGroundEnabled = 0;
    // The sum of the three channel differences: a pixel off by 10, 0 and 5 counts 15.
    const auto distance = [&](const QColor& c) {
        return std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green())
             + std::abs(c.blue() - ground.blue());
    };
    for (int y = 0; y < enabled.height(); ++y) {
        for (int x = 0; x < enabled.width(); ++x) {
            changed += enabled.pixel(x, y) != disabled.pixel(x, y);
            fromGround += distance(disabled.pixelColor(x, y));
            fromGroundEnabled += distance(enabled.pixelColor(x, y));
        }
    }
    // More than a twentieth of the pixels must change: for a 60 by 30 control, more than 90 of its
    // 1800. For the picker the whole picker is counted, though only one segment is disabled.
    QVERIFY2(changed > enabled.width() * enabled.height() / 20, qPrintable(QString::number(changed)));
    // Summed over the whole picture, fading brings the total closer to the ground. A mere change
    // of hue at the same strength would not lower it.
    QVERIFY(fromGround < fromGroundEnabled);
    // Enabled again, the button looks as before.
    button->setEnabled(true);
    // Compared exactly, pixel for pixel, so any trace the disabled state leaves behind fails the
    // test.
    QCOMPARE(render(), enabled);
}

void ButtonStylesTest::appearanceFlipRecolours()
{
    OrbanaAppearance::instance()->setForced(Mode::Light);
    QPushButton button(u"保存"_s);
    PrimaryButtonStyle::apply(&button);
    button.resize(button.sizeHint());
    const QPoint inside(3, button.height() / 2);
    QVERIFY(near(shot(button).pixelColor(inside), QColor(56, 99, 68)));
    // The style is not applied again after the flip: the same button has to draw in the new
    // appearance by itself. The dark fill is about (171, 232, 168), far outside the tolerance
    // around the light one.
    OrbanaAppearance::instance()->setForced(Mode::Dark);
    QVERIFY(near(shot(button).pixelColor(inside), QColor::fromRgbF(0.67f, 0.91f, 0.66f)));
}

TESSALY_TEST_MAIN(ButtonStylesTest)
#include "ButtonStylesTest.moc"
