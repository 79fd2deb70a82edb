/*
 * Decides between the light and dark look and announces changes. update() takes the first answer
 * it finds: the forced mode, the desktop's preference, the application palette, else dark. It runs
 * at construction, on setForced(), when the desktop scheme changes and when the application
 * palette changes.
 */
#include "app/design/OrbanaAppearance.h"

#include "platform/DesktopColorScheme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace tessaly {

// Call this only while the application object exists, since that object becomes the parent and
// owner.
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
    // An empty value hands the decision back to the desktop and the palette.
    m_forced = mode;
    update();
}

bool OrbanaAppearance::eventFilter(QObject* watched, QEvent* event)
{
    // A filter on the application object sees the events of other objects too, hence the test of
    // `watched`.
    if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance())
        update();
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
        next = modeOfPalette(QGuiApplication::palette());
    // Listeners hear of real changes only, and the mode is stored before the signal so that they
    // find the new one.
    if (next == m_mode)
        return;
    m_mode = next;
    Q_EMIT changed();
}

} // namespace tessaly
