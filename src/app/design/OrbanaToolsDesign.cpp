/*
 * Supplies the interface's colours, its fonts and the address of its website. A colour getter asks
 * OrbanaAppearance which appearance holds at the moment of the call and reads one of two constant
 * palettes, so a colour kept in a variable does not follow a later flip. Both font functions go
 * through withJapanese().
 */
#include "app/design/OrbanaToolsDesign.h"

#include "app/design/OrbanaAppearance.h"
#include "platform/AppInfo.h"

#include <QApplication>

namespace tessaly {

namespace {

// The channels run from 0 to 255 but alpha from 0 to 1: rgb255(32, 38, 33, 0.045) has 4.5 %
// opacity.
QColor rgb255(int r, int g, int b, qreal alpha = 1.0)
{
    return QColor::fromRgbF(float(r / 255.0), float(g / 255.0), float(b / 255.0), float(alpha));
}

QColor white(qreal alpha)
{
    return QColor::fromRgbF(1.0f, 1.0f, 1.0f, float(alpha));
}

const OrbanaToolsDesign::Palette& darkPalette()
{
    // Built once, on first use, and handed out by reference. The values are matched by position,
    // so their order matters here and in lightPalette().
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

QColor OrbanaToolsDesign::warning()
{
    return dynamic(QColor::fromRgbF(1.0f, 0.624f, 0.039f), QColor::fromRgbF(1.0f, 0.584f, 0.0f));
}

QColor OrbanaToolsDesign::red()
{
    return dynamic(rgb255(255, 69, 58), rgb255(255, 59, 48));
}

std::optional<QUrl> OrbanaToolsDesign::website()
{
    const std::optional<QString> configured = AppInfo::string(QStringLiteral("TessalyWebsite"));
    if (!configured)
        return std::nullopt;
    const QUrl url(configured->trimmed(), QUrl::StrictMode);
    // An http address, one without a host or one carrying a user name or password counts as no
    // website at all.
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
    // families() can be empty; the single family then starts the list, or setFamilies() below
    // would lose it.
    QStringList families = f.families();
    if (families.isEmpty())
        families << f.family();
    const QString cjk = QStringLiteral("Noto Sans CJK JP");
    // font() may receive the application font that useInterfaceFont() has already extended, so the
    // family must not be added twice.
    if (!families.contains(cjk))
        families << cjk;
    f.setFamilies(families);
    return f;
}

} // namespace

QFont OrbanaToolsDesign::font(qreal pixels, QFont::Weight weight)
{
    QFont f = withJapanese(QGuiApplication::font());
    // Converts pixels at 96 to the inch into points at 72 to the inch: 13 pixels become 9.75
    // points, and the fraction is kept.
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
