/*
 * Resolves the colour tokens for the current appearance and derives the stock controls' palette,
 * the fonts and the web link from one place. The token getters go through current(), which asks
 * OrbanaAppearance on each call, so a QColor kept by a caller stays with the appearance it was
 * read in. controlPalette() takes the appearance as an argument instead and flattens the
 * translucent tokens with the helpers above it. The font functions share one helper that adds the
 * Japanese fallback.
 */
#include "design/OrbanaToolsDesign.h"

#include "design/OrbanaAppearance.h"
#include "platform/AppInfo.h"

#include <QApplication>

namespace tessaly {

namespace {

// Channels run from 0 to 255 but alpha from 0 to 1: a channel of 56 becomes 56 / 255, about 0.22.
QColor rgb255(int r, int g, int b, qreal alpha = 1.0)
{
    return QColor::fromRgbF(float(r / 255.0), float(g / 255.0), float(b / 255.0), float(alpha));
}

QColor white(qreal alpha)
{
    return QColor::fromRgbF(1.0f, 1.0f, 1.0f, float(alpha));
}

// The values are matched to the members of Palette by position: accent, background, surface,
// primary, muted, divider. All are QColor, so a swapped pair would still compile.
const OrbanaToolsDesign::Palette& darkPalette()
{
    static const OrbanaToolsDesign::Palette p{
        QColor::fromRgbF(0.67f, 0.91f, 0.66f),
        QColor::fromRgbF(0.075f, 0.085f, 0.085f),
        white(0.045),
        white(1.0),
        white(0.48),
        white(0.08),
    };
    return p;
}

// Same member order as the dark palette. The surface is the primary colour at 4.5 % opacity, so
// the two should be changed together.
const OrbanaToolsDesign::Palette& lightPalette()
{
    static const OrbanaToolsDesign::Palette p{
        rgb255(56, 99, 68),
        rgb255(255, 255, 255),
        rgb255(32, 38, 33, 0.045),
        rgb255(32, 38, 33),
        rgb255(108, 115, 108),
        rgb255(221, 223, 215),
    };
    return p;
}

const OrbanaToolsDesign::Palette& current()
{
    return OrbanaAppearance::instance()->isDark() ? darkPalette() : lightPalette();
}

} // namespace

QColor OrbanaToolsDesign::accent() { return current().accent; }
QColor OrbanaToolsDesign::background() { return current().background; }
QColor OrbanaToolsDesign::surface() { return current().surface; }
QColor OrbanaToolsDesign::primary() { return current().primary; }
QColor OrbanaToolsDesign::muted() { return current().muted; }
QColor OrbanaToolsDesign::divider() { return current().divider; }

QColor OrbanaToolsDesign::dynamic(const QColor& dark, const QColor& light)
{
    return OrbanaAppearance::instance()->isDark() ? dark : light;
}

OrbanaToolsDesign::Palette OrbanaToolsDesign::palette(bool dark)
{
    return dark ? darkPalette() : lightPalette();
}

namespace {

// `top` laid over the opaque `ground`.
QColor paletteOver(const QColor& ground, const QColor& top)
{
    // Each channel is mixed by the alpha of `top`. The dark surface (white at 0.045) over the
    // background's red of 0.075 gives 0.045 + 0.075 * 0.955, about 0.117. The result is opaque,
    // and the alpha of `ground` is not looked at.
    const float a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + ground.redF() * (1 - a), top.greenF() * a + ground.greenF() * (1 - a),
                            top.blueF() * a + ground.blueF() * (1 - a));
}

QColor paletteFaded(QColor colour, float alpha)
{
    // Scales the alpha the colour already has instead of replacing it, so a translucent token gets
    // fainter in proportion. The colour is a copy; the shared palette stays as it is.
    colour.setAlphaF(colour.alphaF() * alpha);
    return colour;
}

} // namespace

QPalette OrbanaToolsDesign::controlPalette(bool dark)
{
    const Palette& t = dark ? darkPalette() : lightPalette();
    const QColor window = t.background;
    // Fields and buttons stand a shade off the window in the dark, where a
    // frame alone is hard to see; in the light they are white on white.
    const QColor field = dark ? paletteOver(window, t.surface) : window;
    const QColor button = paletteOver(window, t.surface);
    // A token that is already opaque comes through the mixing with its own colour.
    const QColor text = paletteOver(window, t.primary);
    const QColor muted = paletteOver(window, t.muted);
    const QColor line = paletteOver(window, t.divider);
    // Primary at 35 % over the window: in the dark, red becomes 0.35 + 0.075 * 0.65, about 0.40.
    const QColor faded = paletteOver(window, paletteFaded(t.primary, 0.35f));

    QPalette p;
    // All three groups first get the same colours. The exceptions for Disabled come after the
    // loop, which would otherwise overwrite them.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, field);
        // Laid over the field, not the window: in the dark the field already holds one layer of
        // surface, so alternate rows stand a second step off (red about 0.156 after 0.117).
        p.setColor(group, QPalette::AlternateBase, paletteOver(field, t.surface));
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::PlaceholderText, muted);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, dark ? QColor(Qt::white) : QColor(Qt::black));
        p.setColor(group, QPalette::Highlight, t.accent);
        p.setColor(group, QPalette::HighlightedText, window);
        p.setColor(group, QPalette::Link, t.accent);
        p.setColor(group, QPalette::LinkVisited, t.accent);
        p.setColor(group, QPalette::ToolTipBase, field);
        p.setColor(group, QPalette::ToolTipText, text);
        // The bevels and frames the style draws.
        p.setColor(group, QPalette::Light, dark ? paletteOver(button, paletteFaded(t.primary, 0.12f)) : window);
        p.setColor(group, QPalette::Midlight, paletteOver(button, paletteFaded(t.primary, dark ? 0.06f : 0.02f)));
        p.setColor(group, QPalette::Mid, line);
        p.setColor(group, QPalette::Dark, paletteOver(window, paletteFaded(t.muted, 0.6f)));
        p.setColor(group, QPalette::Shadow, dark ? QColor(Qt::black) : paletteOver(window, paletteFaded(t.primary, 0.5f)));
    }
    // Placeholders are not in this list and keep the muted colour when disabled.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, faded);
    p.setColor(QPalette::Disabled, QPalette::Highlight, paletteOver(window, paletteFaded(t.accent, 0.35f)));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, window);
    // Disabled fields lose their shade and merge with the window. This shows in the dark only, as
    // in the light the field already has the window's colour.
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    return p;
}

void OrbanaToolsDesign::useInterfacePalette()
{
    // The function uses the mode it is handed and never asks for the current one, so it gives the
    // right palette for whichever appearance is being installed.
    OrbanaAppearance::instance()->setApplicationPalette(
        [](OrbanaAppearance::Mode mode) { return controlPalette(mode == OrbanaAppearance::Mode::Dark); });
}

QColor OrbanaToolsDesign::warning()
{
    return dynamic(QColor::fromRgbF(1.0f, 0.624f, 0.039f), QColor::fromRgbF(1.0f, 0.584f, 0.0f));
}

QColor OrbanaToolsDesign::red()
{
    return dynamic(rgb255(255, 69, 58), rgb255(255, 59, 48));
}

// Blanks around the configured text are dropped before strict parsing. An address that carries a
// user name or password is refused like one without a host.
std::optional<QUrl> OrbanaToolsDesign::website()
{
    const std::optional<QString> configured = AppInfo::string(QStringLiteral("TessalyWebsite"));
    if (!configured)
        return std::nullopt;
    const QUrl url(configured->trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

QString OrbanaToolsDesign::websiteHost()
{
    const std::optional<QUrl> url = website();
    return url ? url->host() : QString();
}

namespace {

// `f` with Noto Sans CJK JP after its own families, so that kanji take their
// Japanese forms whatever the first family is.
QFont withJapanese(QFont f)
{
    // setFamilies() replaces the whole list, so a font that names only a single family has it put
    // first here; otherwise the fallback would become its main font.
    QStringList families = f.families();
    if (families.isEmpty())
        families << f.family();
    const QString cjk = QStringLiteral("Noto Sans CJK JP");
    // Keeps the step repeatable: after useInterfaceFont() the application's font already names
    // this family, and font() passes that font through here again.
    if (!families.contains(cjk))
        families << cjk;
    f.setFamilies(families);
    return f;
}

} // namespace

QFont OrbanaToolsDesign::font(qreal pixels, QFont::Weight weight)
{
    QFont f = withJapanese(QGuiApplication::font());
    // Points are 1/72 inch and pixels 1/96, so 13 pixels become 9.75 points.
    f.setPointSizeF(pixels * 72.0 / 96.0);
    f.setWeight(weight);
    return f;
}

void OrbanaToolsDesign::useInterfaceFont()
{
    // Without a class name this also drops the fonts a desktop theme gives
    // menus, tooltips and other classes, so every widget starts from it.
    QApplication::setFont(withJapanese(QApplication::font()));
}

} // namespace tessaly
