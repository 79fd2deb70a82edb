/*
 * Checks the look shared by the application's widgets: the colour tokens, the choice between light
 * and dark, the fonts, the small panels drawn with them, and the website link with the addresses
 * that may be opened. A forced mode decides the appearance first, then GNOME's colour scheme, then
 * the window colour of the desktop's palette. The tokens follow that appearance, and
 * TessalyApp::configure() carries them on to stock Qt controls. Much of this state belongs to the
 * whole process, such as the appearance singleton, the URL handler, the AppInfo values and the
 * application's palette, so what one test leaves behind can reach the next.
 */
#include "app/OrbanaStatusBar.h"
#include "app/OrbanaToolsFooter.h"
#include "app/TessalyApp.h"
#include "app/WebsiteLink.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaPanelDivider.h"
#include "design/OrbanaToolsDesign.h"
#include "design/WrapLabel.h"
#include "platform/AppInfo.h"
#include "platform/UrlOpener.h"
#include "support/GnomeColourScheme.h"
#include "support/TestHome.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolTip>
#include <QtTest>

#include <memory>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

using Mode = OrbanaAppearance::Mode;

// Qt Test runs the slots in the order declared here. TessalyApp::configure() works on the one
// qApp, so in a full run the tests after oneFontForTheWholeApplication() meet an application that
// is already configured.
class OrbanaToolsDesignTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void tokens_data();
    void tokens();
    void followsThePaletteOfTheDesktop_data();
    void followsThePaletteOfTheDesktop();
    void forcedAppearanceWinsAndSignals();
    void dividerIsOnePixelThick();
    void statusBarKeepsItsHeightAndTopLine();
    void websiteLinkOpensTheSite_data();
    void websiteLinkOpensTheSite();
    void footerTaglineWrapsWithinItsColumn();
    void onlySafeSchemesOpen_data();
    void onlySafeSchemesOpen();
    void fontSizeIsInPixels();
    void oneFontForTheWholeApplication();
    void gnomeDarkStyleWinsOverThePalette();
    void stockControlsFollowTheAppearance_data();
    void stockControlsFollowTheAppearance();
    void desktopPaletteStillDecidesUnderTheApplications();
};

// Qt Test calls this after each test and each data row, failed ones too. Without it a forced mode
// would leak into the next test, and a URL handler would keep references to locals that are gone.
void OrbanaToolsDesignTest::cleanup()
{
    OrbanaAppearance::instance()->setForced(std::nullopt);
    UrlOpener::setHandlerForTesting({});
}

void OrbanaToolsDesignTest::tokens_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QColor>("expected");
    // Takes the channels as fractions from 0 to 1; the alpha defaults to opaque.
    const auto f = [](double r, double g, double b, double a = 1) {
        return QColor::fromRgbF(float(r), float(g), float(b), float(a));
    };
    // Takes the channels as 0 to 255 but the alpha still as a fraction: 56 becomes 56 / 255, about
    // 0.22.
    const auto n = [&](int r, int g, int b, double a = 1) { return f(r / 255.0, g / 255.0, b / 255.0, a); };
    QTest::newRow("dark accent") << true << u"accent"_s << f(0.67, 0.91, 0.66);
    QTest::newRow("dark background") << true << u"background"_s << f(0.075, 0.085, 0.085);
    // Some tokens are translucent and depend on what lies beneath them. The dark muted and divider
    // colours are such, while their light counterparts are opaque.
    QTest::newRow("dark surface") << true << u"surface"_s << f(1, 1, 1, 0.045);
    QTest::newRow("dark primary") << true << u"primary"_s << f(1, 1, 1);
    QTest::newRow("dark muted") << true << u"muted"_s << f(1, 1, 1, 0.48);
    QTest::newRow("dark divider") << true << u"divider"_s << f(1, 1, 1, 0.08);
    QTest::newRow("light accent") << false << u"accent"_s << n(56, 99, 68);
    QTest::newRow("light background") << false << u"background"_s << n(255, 255, 255);
    QTest::newRow("light surface") << false << u"surface"_s << n(32, 38, 33, 0.045);
    QTest::newRow("light primary") << false << u"primary"_s << n(32, 38, 33);
    QTest::newRow("light muted") << false << u"muted"_s << n(108, 115, 108);
    QTest::newRow("light divider") << false << u"divider"_s << n(221, 223, 215);
    QTest::newRow("dark red") << true << u"red"_s << n(255, 69, 58);
    QTest::newRow("light red") << false << u"red"_s << n(255, 59, 48);
}

void OrbanaToolsDesignTest::tokens()
{
    QFETCH(bool, dark);
    QFETCH(QString, token);
    QFETCH(QColor, expected);
    // Forcing the mode keeps the desktop of the test machine out of the result.
    OrbanaAppearance::instance()->setForced(dark ? Mode::Dark : Mode::Light);
    // The table is filled after the mode is forced, because the functions answer for the
    // appearance of the moment. A token name missing here would yield an invalid colour, not an
    // error.
    const QHash<QString, QColor> current{
        {u"accent"_s, OrbanaToolsDesign::accent()},   {u"background"_s, OrbanaToolsDesign::background()},
        {u"surface"_s, OrbanaToolsDesign::surface()}, {u"primary"_s, OrbanaToolsDesign::primary()},
        {u"muted"_s, OrbanaToolsDesign::muted()},     {u"divider"_s, OrbanaToolsDesign::divider()},
        {u"red"_s, OrbanaToolsDesign::red()},
    };
    const QColor got = current.value(token);
    // QColor keeps 16 bits a channel, so a fraction comes back rounded by less than 0.00002. The
    // tolerance of 0.0001 lets that pass and still catches a single step of an 8-bit channel,
    // about 0.004.
    QVERIFY2(std::abs(got.redF() - expected.redF()) < 1e-4 && std::abs(got.greenF() - expected.greenF()) < 1e-4
                 && std::abs(got.blueF() - expected.blueF()) < 1e-4
                 && std::abs(got.alphaF() - expected.alphaF()) < 1e-4,
             qPrintable(got.name(QColor::HexArgb) + u" != "_s + expected.name(QColor::HexArgb)));
    // The fixed palette for the same appearance agrees.
    const auto p = OrbanaToolsDesign::palette(dark);
    QCOMPARE(p.accent, OrbanaToolsDesign::accent());
    QCOMPARE(p.divider, OrbanaToolsDesign::divider());
}

void OrbanaToolsDesignTest::followsThePaletteOfTheDesktop_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<bool>("dark");
    // The greys matter beside pure white and black: the decision has to rest on how light the
    // window colour is, not on an exact value.
    QTest::newRow("light grey") << QColor(239, 239, 239) << false;
    QTest::newRow("white") << QColor(Qt::white) << false;
    QTest::newRow("dark grey") << QColor(53, 53, 53) << true;
    QTest::newRow("black") << QColor(Qt::black) << true;
}

void OrbanaToolsDesignTest::followsThePaletteOfTheDesktop()
{
    QFETCH(QColor, window);
    QFETCH(bool, dark);
    const QPalette saved = QApplication::palette();
    // A copy of the current palette, so the window colour is the one role that differs.
    QPalette p = saved;
    p.setColor(QPalette::Window, window);
    QApplication::setPalette(p);
    // Asked with no turn of the event loop in between, so the new palette has to count at once.
    QCOMPARE(OrbanaAppearance::instance()->isDark(), dark);
    QCOMPARE(OrbanaToolsDesign::background(), dark ? QColor::fromRgbF(0.075f, 0.085f, 0.085f) : QColor(Qt::white));
    QApplication::setPalette(saved);
}

void OrbanaToolsDesignTest::forcedAppearanceWinsAndSignals()
{
    auto* appearance = OrbanaAppearance::instance();
    // Starting from a light palette makes the first forced mode a real flip.
    QPalette light = QApplication::palette();
    light.setColor(QPalette::Window, Qt::white);
    QApplication::setPalette(light);
    QVERIFY(!appearance->isDark());

    // The signal reports flips, not calls. Forcing dark gives 1, forcing light gives 2, letting go
    // over the black palette gives 3, and the white palette gives 4.
    QSignalSpy spy(appearance, &OrbanaAppearance::changed);
    appearance->setForced(Mode::Dark);
    QCOMPARE(spy.count(), 1);
    QVERIFY(appearance->isDark());
    appearance->setForced(Mode::Dark);
    QCOMPARE(spy.count(), 1); // no flip, no signal

    QPalette dark = light;
    dark.setColor(QPalette::Window, Qt::black);
    QApplication::setPalette(dark);
    // The desktop turned black while dark was forced, so the appearance stayed as it was and
    // nothing is signalled.
    QCOMPARE(spy.count(), 1);
    appearance->setForced(Mode::Light);
    QCOMPARE(spy.count(), 2);

    appearance->setForced(std::nullopt); // follows the (dark) desktop again
    QCOMPARE(spy.count(), 3);
    QVERIFY(appearance->isDark());
    QApplication::setPalette(light);
    QCOMPARE(spy.count(), 4);
    QVERIFY(!appearance->isDark());
}

void OrbanaToolsDesignTest::dividerIsOnePixelThick()
{
    QWidget box;
    auto* row = new QHBoxLayout(&box);
    // Without margins the divider's long side can be compared with the full 90 pixels of the box.
    row->setContentsMargins(0, 0, 0, 0);
    auto* vertical = new OrbanaPanelDivider(true);
    row->addWidget(vertical);
    // The stretching neighbour takes the spare width, so the divider has no need to grow beyond
    // its one pixel.
    row->addWidget(new QWidget, 1);
    box.resize(200, 90);
    box.show();
    // The layout has settled the sizes by the time the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(vertical->width(), 1);
    QCOMPARE(vertical->height(), 90);

    QWidget column;
    auto* stack = new QVBoxLayout(&column);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* horizontal = new OrbanaPanelDivider(false);
    stack->addWidget(horizontal);
    // The stretch takes the spare height, as the neighbouring widget takes the spare width above.
    stack->addStretch(1);
    column.resize(150, 60);
    column.show();
    QVERIFY(QTest::qWaitForWindowExposed(&column));
    QCOMPARE(horizontal->height(), 1);
    QCOMPARE(horizontal->width(), 150);
}

void OrbanaToolsDesignTest::statusBarKeepsItsHeightAndTopLine()
{
    OrbanaAppearance::instance()->setForced(Mode::Light);
    // With an address set the link is shown, and its place beside the trailing slot can be
    // checked.
    AppInfo::setForTesting({{u"TessalyWebsite"_s, u"https://tools.example.jp/"_s}});
    // A failing check returns from the function at once; the guard takes the value back in that
    // case too.
    const auto restore = qScopeGuard([] { AppInfo::setForTesting({}); });
    // Four lines of text want more height than the bar has, so this slot would stretch a bar that
    // followed its contents.
    auto* tall = new QLabel(u"1\n2\n3\n4"_s);
    auto* trailing = new QLabel(u"読み込み済み"_s);
    OrbanaStatusBar bar(tall, trailing);
    // Asks for 100 pixels of height on purpose: the bar has to hold on to its 24.
    bar.resize(600, 100);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QCOMPARE(bar.height(), 24);
    QCOMPARE(bar.sizeHint().height(), 24);

    // The slots get the muted colour; the link sits after the trailing slot.
    QCOMPARE(trailing->palette().color(QPalette::WindowText), QColor(108, 115, 108));
    // Both are compared in geometry(), which is relative to the parent widget.
    QVERIFY(bar.link()->geometry().left() > trailing->geometry().right());

    QImage image(bar.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    // Drawing without the window background leaves the white of the image as the ground, so the
    // bar's own translucent fill shows against a known colour.
    bar.render(&image, {}, {}, QWidget::DrawChildren);
    // Row 0 carries the hairline over the surface fill; below it the faint fill.
    const QColor line = image.pixelColor(300, 0);
    // The light divider is opaque, so its exact colour appears whatever fill lies under it.
    QCOMPARE(line, QColor(221, 223, 215));
    const QColor fill = image.pixelColor(300, 12);
    // The light surface is 32 red at 0.045 alpha. Over white that gives 255 - 223 * 0.045, about
    // 245, which lies within the range.
    QVERIFY(fill.red() < 255 && fill.red() > 240);

    // A flip of the appearance recolours the slots.
    OrbanaAppearance::instance()->setForced(Mode::Dark);
    // The bar has to pass the new muted colour on to a label it was handed from outside, without
    // the label being replaced.
    QCOMPARE(trailing->palette().color(QPalette::WindowText), QColor::fromRgbF(1, 1, 1, 0.48f));
}

void OrbanaToolsDesignTest::websiteLinkOpensTheSite_data()
{
    QTest::addColumn<QJsonValue>("configured");
    QTest::addColumn<QString>("host"); // empty: no link
    QTest::newRow("configured") << QJsonValue(u"https://tools.example.jp/"_s) << u"tools.example.jp"_s;
    QTest::newRow("not set") << QJsonValue() << QString();
    QTest::newRow("empty") << QJsonValue(u""_s) << QString();
    // Plain http is refused for the website, although UrlOpener::open() accepts it for other
    // links.
    QTest::newRow("not https") << QJsonValue(u"http://tools.example.jp/"_s) << QString();
    QTest::newRow("not an address") << QJsonValue(u"tools example"_s) << QString();
}

void OrbanaToolsDesignTest::websiteLinkOpensTheSite()
{
    QFETCH(QJsonValue, configured);
    QFETCH(QString, host);
    QJsonObject info;
    if (!configured.isUndefined())
        info.insert(u"TessalyWebsite"_s, configured);
    AppInfo::setForTesting(info);
    const auto restore = qScopeGuard([] { AppInfo::setForTesting({}); });
    QList<QUrl> opened;
    // The handler takes the place of really opening the address and reports success. It refers to
    // the list above, and cleanup() removes it after the row.
    UrlOpener::setHandlerForTesting([&](const QUrl& url) {
        opened << url;
        return true;
    });
    OrbanaToolsFooter footer;
    footer.resize(500, 80);
    footer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&footer));
    // Both slots may be null; the bar then has to manage with its link alone.
    OrbanaStatusBar bar(nullptr, nullptr);
    bar.resize(600, 26);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    if (host.isEmpty()) {
        // No dead link: neither the footer nor the status bar shows one.
        QVERIFY(!footer.link()->isVisible());
        QVERIFY(!bar.link()->isVisible());
        QVERIFY(!OrbanaToolsDesign::website());
        // Ends this data row; the checks below need a link to click.
        return;
    }
    QVERIFY(footer.link()->isVisible());
    QVERIFY(bar.link()->isVisible());
    QCOMPARE(footer.link()->text(), host);
    QTest::mouseClick(footer.link(), Qt::LeftButton);
    // One click opens one address, and it is the whole configured one, not the shortened text on
    // the link.
    QCOMPARE(opened, QList<QUrl>{QUrl(configured.toString())});
}

void OrbanaToolsDesignTest::footerTaglineWrapsWithinItsColumn()
{
    AppInfo::setForTesting({{u"TessalyWebsite"_s, u"https://tools.example.jp/"_s}});
    const auto restore = qScopeGuard([] { AppInfo::setForTesting({}); });
    OrbanaToolsFooter footer;
    // At 900 pixels there is far more room than the tagline may use, so the limit of 300 comes
    // from its column and not from the window.
    footer.resize(900, 200);
    footer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&footer));
    QVERIFY(footer.tagline()->width() <= 300);
    // Trailing alignment: the column hugs the right edge.
    const QPoint right = footer.link()->mapTo(&footer, QPoint(footer.link()->width(), 0));
    // The mapped point lies one past the link's last pixel, so a flush link gives the full width
    // of 900, not 899.
    QCOMPARE(right.x(), footer.width());
}

void OrbanaToolsDesignTest::onlySafeSchemesOpen_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << u"https://example.com/a"_s << true;
    QTest::newRow("http") << u"http://example.com"_s << true;
    QTest::newRow("mailto") << u"mailto:a@example.com"_s << true;
    // A custom scheme is accepted beside the usual web and mail ones.
    QTest::newRow("scrivel") << u"scrivel://chat?repo=a/b"_s << true;
    QTest::newRow("file") << u"file:///etc/passwd"_s << false;
    QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
    // The scheme alone is not enough: three slashes leave the host empty, and a web address needs
    // one. A mailto address has no host and still passes.
    QTest::newRow("https without host") << u"https:///x"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void OrbanaToolsDesignTest::onlySafeSchemesOpen()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    int calls = 0;
    UrlOpener::setHandlerForTesting([&](const QUrl&) {
        ++calls;
        return true;
    });
    // The handler answers true, so a false here means that open() refused the address itself. The
    // count then confirms that a refused address did not reach the handler.
    QCOMPARE(UrlOpener::open(QUrl(url)), allowed);
    QCOMPARE(calls, allowed ? 1 : 0);
}

void OrbanaToolsDesignTest::fontSizeIsInPixels()
{
    QImage image(10, 10, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setFont(OrbanaToolsDesign::font(16, QFont::DemiBold));
    // QFontInfo describes the font that was really matched, not the one asked for. A size in
    // points would depend on the resolution of the image.
    QCOMPARE(QFontInfo(painter.font()).pixelSize(), 16);
    QCOMPARE(painter.font().weight(), QFont::DemiBold);
}

void OrbanaToolsDesignTest::oneFontForTheWholeApplication()
{
    // What the application does at start.
    TessalyApp::configure(*qApp);
    // The size does not matter here, since just the families are compared.
    const QStringList families = OrbanaToolsDesign::font(13).families();
    QVERIFY(families.contains(u"Noto Sans CJK JP"_s));

    QLineEdit field;
    // The caller owns the menu that QLineEdit creates. It is declared after the field, so it is
    // destroyed before it.
    std::unique_ptr<QMenu> contextMenu(field.createStandardContextMenu());
    QMenu menu;
    QMenuBar menuBar;
    QSpinBox spin;
    QComboBox combo;
    QLabel label;
    // Qt can hold separate fonts for classes such as menus and menu bars, which take precedence
    // over the application's font. Setting that font alone might not reach them, so the kinds are
    // checked one by one.
    for (QWidget* w : std::initializer_list<QWidget*>{contextMenu.get(), &menu, &menuBar, &spin, &combo, &label})
        QCOMPARE(w->font().families(), families);
    // Tooltips have a static font of their own, apart from any widget.
    QCOMPARE(QToolTip::font().families(), families);
}

void OrbanaToolsDesignTest::gnomeDarkStyleWinsOverThePalette()
{
    // The test writes a real desktop setting, so it is skipped where the setting does not exist.
    if (!gnomeColourSchemeInstalled())
        QSKIP("GNOME's interface settings with color-scheme are not installed here");
    auto* appearance = OrbanaAppearance::instance();
    const QPalette saved = QApplication::palette();
    // Both palettes differ from the saved one in the window colour alone, which is what the
    // appearance judges by.
    QPalette light = saved;
    light.setColor(QPalette::Window, Qt::white);
    QPalette dark = saved;
    dark.setColor(QPalette::Window, Qt::black);
    QApplication::setPalette(light);
    // The palette decides as long as GNOME states no preference; this is the starting point for
    // the flips below.
    QVERIFY(!appearance->isDark());

    // GNOME's dark style on a light palette, followed while running.
    QSignalSpy spy(appearance, &OrbanaAppearance::changed);
    // The change reaches the application through a notification, hence the retrying check after
    // it.
    setGnomeColourScheme("prefer-dark");
    QTRY_VERIFY(appearance->isDark());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(OrbanaToolsDesign::background(), OrbanaToolsDesign::palette(true).background);

    // Its light style on a dark palette.
    QApplication::setPalette(dark);
    // Palette and setting agree on dark here, so the light style below is the one thing that can
    // flip the appearance.
    QVERIFY(appearance->isDark());
    setGnomeColourScheme("prefer-light");
    QTRY_VERIFY(!appearance->isDark());

    // No preference: the palette decides again.
    setGnomeColourScheme("default");
    // The palette is still the black one from above, so falling back to it gives dark.
    QTRY_VERIFY(appearance->isDark());
    QApplication::setPalette(light);
    QVERIFY(!appearance->isDark());

    // A forced appearance still wins.
    setGnomeColourScheme("prefer-dark");
    QTRY_VERIFY(appearance->isDark());
    appearance->setForced(Mode::Light);
    QVERIFY(!appearance->isDark());

    // The setting lies outside the appearance object, so cleanup() does not reset it; it has to go
    // back by hand, like the palette.
    setGnomeColourScheme("default");
    QApplication::setPalette(saved);
}

namespace {

// Mixes a translucent colour with an opaque ground and returns an opaque one. White at 0.48 over a
// red channel of 0.075 gives 0.48 + 0.075 * 0.52 = 0.519.
QColor laidOver(const QColor& top, const QColor& ground)
{
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + ground.redF() * (1 - a)),
                            float(top.greenF() * a + ground.greenF() * (1 - a)),
                            float(top.blueF() * a + ground.blueF() * (1 - a)));
}

// Whether `widget`'s palette is the tokens' of the appearance; the first
// difference otherwise.
QString paletteDifference(const QWidget& widget, bool dark)
{
    // The tokens are taken for the appearance asked about, not the current one, so a widget that
    // lags behind a flip is reported.
    const OrbanaToolsDesign::Palette t = OrbanaToolsDesign::palette(dark);
    const QPalette& p = widget.palette();
    const QString who = QString::fromLatin1(widget.metaObject()->className());
    // The text colours are compared as they look on the background: a palette role is expected to
    // hold the blended, opaque colour and not the translucent token.
    const QList<std::pair<QPalette::ColorRole, QColor>> expected{
        {QPalette::Window, t.background},
        {QPalette::WindowText, laidOver(t.primary, t.background)},
        {QPalette::Text, laidOver(t.primary, t.background)},
        {QPalette::ButtonText, laidOver(t.primary, t.background)},
        {QPalette::PlaceholderText, laidOver(t.muted, t.background)},
        {QPalette::Highlight, t.accent},
        {QPalette::HighlightedText, t.background},
    };
    for (const auto& [role, colour] : expected) {
        const QColor got = p.color(QPalette::Active, role);
        // name() gives #rrggbb, which compares 8-bit channels and leaves the alpha out, so tiny
        // rounding differences do not count.
        if (got.name() != colour.name())
            return who + u" role "_s + QString::number(int(role)) + u": "_s + got.name() + u" != "_s
                 + colour.name();
    }
    // Text fields, lists and buttons stand on the appearance's ground.
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::AlternateBase}) {
        // These roles have no exact token to match, so bounds have to do: at most 60 in dark and
        // at least 230 in light, on a scale of 0 to 255.
        const int lightness = p.color(QPalette::Active, role).lightness();
        if (dark ? lightness > 60 : lightness < 230)
            return who + u" role "_s + QString::number(int(role)) + u" lightness "_s + QString::number(lightness);
    }
    // Disabled text is faded towards the ground.
    const QColor disabled = p.color(QPalette::Disabled, QPalette::Text);
    const QColor text = p.color(QPalette::Active, QPalette::Text);
    // Measuring the distance to the ground works for both appearances. In light the text has a
    // lightness of 35 on 255, a distance of 220, so disabled text must be less than 220 away.
    if (std::abs(disabled.lightness() - t.background.lightness()) >= std::abs(text.lightness() - t.background.lightness()))
        return who + u" disabled text "_s + disabled.name();
    // An empty string means no difference; callers test for that and print the text otherwise.
    return {};
}

} // namespace

void OrbanaToolsDesignTest::stockControlsFollowTheAppearance_data()
{
    QTest::addColumn<bool>("darkFirst");
    // Both directions are run, because a control could keep the colours it was created with and
    // pass in just one of them.
    QTest::newRow("light at start, then dark") << false;
    QTest::newRow("dark at start, then light") << true;
}

void OrbanaToolsDesignTest::stockControlsFollowTheAppearance()
{
    QFETCH(bool, darkFirst);
    auto* appearance = OrbanaAppearance::instance();
    // The mode is set before configure(), so the application starts up in it and not through a
    // flip.
    appearance->setForced(darkFirst ? Mode::Dark : Mode::Light);
    // What the application does at start, before its window is made.
    TessalyApp::configure(*qApp);

    QMainWindow window;
    TessalyApp::buildMenus(window.menuBar());
    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    auto* search = new QLineEdit;
    search->setPlaceholderText(u"題名・リポジトリ・番号で探す"_s);
    auto* combo = new QComboBox;
    combo->addItems({u"5分前"_s, u"10分前"_s});
    auto* time = new QTimeEdit;
    auto* scroll = new QScrollArea;
    auto* tall = new QWidget;
    // Far taller than the window of 300 pixels, so the scroll area has something to scroll and
    // shows its vertical bar.
    tall->setMinimumSize(100, 2000);
    scroll->setWidget(tall);
    for (QWidget* w : std::initializer_list<QWidget*>{search, combo, time, scroll})
        column->addWidget(w);
    window.setCentralWidget(central);
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The first menu found stands for them all; buildMenus() has to create at least one.
    QMenu* menu = window.menuBar()->findChild<QMenu*>();
    QVERIFY(menu);
    // The list includes parts that controls create for themselves, such as the combo box's popup
    // list and the viewport of the scroll area. Those could miss a palette set on the outer
    // widget.
    const QList<QWidget*> stock{window.menuBar(), menu,   search, combo, combo->view(), time,
                                scroll->verticalScrollBar(), scroll->viewport()};

    // The first round checks the colours from the start, since forcing the same mode again changes
    // nothing. The second flips the appearance under living widgets.
    for (const bool dark : {darkFirst, !darkFirst}) {
        appearance->setForced(dark ? Mode::Dark : Mode::Light);
        // (Qt hands a new application palette to the widgets through events.)
        for (QWidget* w : stock)
            QTRY_VERIFY2(paletteDifference(*w, dark).isEmpty(), qPrintable(paletteDifference(*w, dark)));
    }

    // A window made later starts in the appearance of the moment.
    QWidget later;
    // The loop ended in !darkFirst. A new widget takes the application's palette as it is
    // constructed, so this check needs no retry.
    QVERIFY2(paletteDifference(later, !darkFirst).isEmpty(), qPrintable(paletteDifference(later, !darkFirst)));
}

void OrbanaToolsDesignTest::desktopPaletteStillDecidesUnderTheApplications()
{
    auto* appearance = OrbanaAppearance::instance();
    appearance->setForced(std::nullopt);
    TessalyApp::configure(*qApp);
    // Made before the palettes change, so it has to be updated and cannot just start out right.
    QLineEdit field;
    // A desktop palette comes (a light grey one, then a dark one): the
    // appearance follows it, while the controls keep the tokens' colours.
    QPalette desktop = QApplication::palette();
    desktop.setColor(QPalette::Window, QColor(239, 239, 239));
    QApplication::setPalette(desktop);
    QVERIFY(!appearance->isDark());
    QTRY_VERIFY2(paletteDifference(field, false).isEmpty(), qPrintable(paletteDifference(field, false)));
    // The palette was set with 239 grey and reads back as white: the tokens' palette has been laid
    // over the desktop's. The appearance still has to follow the colour the desktop brought.
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(Qt::white));

    desktop.setColor(QPalette::Window, QColor(53, 53, 53));
    QApplication::setPalette(desktop);
    // Checked before the event loop runs, while the field below may get its colours later through
    // events.
    QVERIFY(appearance->isDark());
    QTRY_VERIFY2(paletteDifference(field, true).isEmpty(), qPrintable(paletteDifference(field, true)));

    // The desktop's theme changes: its palette is read anew (here the test
    // platform's own, which is light), and the tokens' palette stays on top.
    QSignalSpy flips(appearance, &OrbanaAppearance::changed);
    // sendEvent() delivers at once and does not take ownership, so the event can live on the
    // stack.
    QEvent themeChange(QEvent::ThemeChange);
    QCoreApplication::sendEvent(&field, &themeChange);
    QTRY_VERIFY(!appearance->isDark());
    // A single flip: putting the tokens' palette back on top must not be taken for another change
    // of the desktop.
    QCOMPARE(flips.count(), 1);
    QTRY_VERIFY2(paletteDifference(field, false).isEmpty(), qPrintable(paletteDifference(field, false)));
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(Qt::white));
}

TESSALY_TEST_MAIN(OrbanaToolsDesignTest)
#include "OrbanaToolsDesignTest.moc"
