/*
 * Asks the desktops' settings afresh at each call and caches nothing. reduced() tries KDE's file
 * first and turns to GNOME only when KDE does not ask for stillness.
 */
#include "platform/DesktopMotion.h"

#include "platform/GnomeInterface.h"

#include <QSettings>
#include <QStandardPaths>

// GLib's headers use "signals" as a field name, which Qt's keyword macro
// would rewrite.
#undef signals
#include <gio/gio.h>

namespace tessaly::DesktopMotion {

bool gnomeAnimationsOff()
{
    GSettings* settings = GnomeInterface::settingsWith("enable-animations");
    if (!settings)
        return false;
    const bool off = !g_settings_get_boolean(settings, "enable-animations");
    g_object_unref(settings);
    return off;
}

bool kdeAnimationsOff(const QString& kdeglobals)
{
    if (kdeglobals.isEmpty())
        return false;
    QSettings file(kdeglobals, QSettings::IniFormat);
    bool ok = false;
    const double factor = file.value(QStringLiteral("KDE/AnimationDurationFactor")).toString().toDouble(&ok);
    // A missing key gives an empty string, which fails to parse, so its 0 is not taken for
    // instant: "0" gives true, "0.5" false.
    return ok && factor <= 0;
}

bool reduced()
{
    const QString kde = QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("kdeglobals"));
    return kdeAnimationsOff(kde) || gnomeAnimationsOff();
}

} // namespace tessaly::DesktopMotion
