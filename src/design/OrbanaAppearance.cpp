#include "design/OrbanaAppearance.h"

#include "platform/DesktopColorScheme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>

namespace tessaly {

OrbanaAppearance* OrbanaAppearance::instance()
{
    // Lives as long as the application object; made on first use.
    static OrbanaAppearance* const s = new OrbanaAppearance;
    return s;
}

OrbanaAppearance::OrbanaAppearance()
    : QObject(QCoreApplication::instance())
{
    if (auto* app = QCoreApplication::instance())
        app->installEventFilter(this);
    connect(DesktopColorScheme::instance(), &DesktopColorScheme::changed, this, &OrbanaAppearance::update);
    update();
}

OrbanaAppearance::Mode OrbanaAppearance::modeOfPalette(const QPalette& palette)
{
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    // Only a palette that is clearly light counts as light; anything else,
    // an invalid colour included, is drawn dark.
    return window.isValid() && window.lightness() >= 128 ? Mode::Light : Mode::Dark;
}

void OrbanaAppearance::setForced(std::optional<Mode> mode)
{
    m_forced = mode;
    update();
}

void OrbanaAppearance::setApplicationPalette(std::function<QPalette(Mode)> palette)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (palette && !m_applicationPalette)
        m_desktopPalette = QGuiApplication::palette();
    m_applicationPalette = std::move(palette);
    if (!m_applicationPalette) {
        m_desktopPalette.reset();
        return;
    }
    installPalette();
}

QPalette OrbanaAppearance::desktopPalette() const
{
    return m_desktopPalette ? *m_desktopPalette : QGuiApplication::palette();
}

void OrbanaAppearance::installPalette()
{
    if (!m_applicationPalette)
        return;
    m_installing = true;
    QGuiApplication::setPalette(m_applicationPalette(m_mode));
    m_installing = false;
}

void OrbanaAppearance::rereadDesktopPalette()
{
    m_rereadPending = false;
    if (!m_applicationPalette)
        return;
    // A palette that sets no role is resolved entirely from the desktop's
    // theme; the application's own goes back on top before anything paints.
    m_installing = true;
    QPalette none = QGuiApplication::palette();
    none.setResolveMask(0);
    QGuiApplication::setPalette(none);
    m_desktopPalette = QGuiApplication::palette();
    m_installing = false;
    const Mode before = m_mode;
    update();
    if (m_mode == before)
        installPalette();
}

bool OrbanaAppearance::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance()
        && !m_installing) {
        if (m_applicationPalette) {
            // Someone else's palette: the desktop's from now on, covered again by ours.
            m_desktopPalette = QGuiApplication::palette();
            const Mode before = m_mode;
            update();
            if (m_mode == before)
                installPalette();
        } else {
            update();
        }
    } else if (event->type() == QEvent::ThemeChange && m_applicationPalette && !m_rereadPending) {
        // Every window hears of a theme change; the palette is read once.
        m_rereadPending = true;
        QTimer::singleShot(0, this, &OrbanaAppearance::rereadDesktopPalette);
    }
    return QObject::eventFilter(watched, event);
}

void OrbanaAppearance::update()
{
    const DesktopColorScheme::Preference desktop = DesktopColorScheme::instance()->preference();
    Mode next = Mode::Dark;
    if (m_forced)
        next = *m_forced;
    else if (desktop == DesktopColorScheme::Preference::Dark)
        next = Mode::Dark;
    else if (desktop == DesktopColorScheme::Preference::Light)
        next = Mode::Light;
    else if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        next = modeOfPalette(desktopPalette());
    if (next == m_mode)
        return;
    m_mode = next;
    installPalette();
    Q_EMIT changed();
}

} // namespace tessaly
