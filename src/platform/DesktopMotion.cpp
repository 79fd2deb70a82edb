#include "platform/DesktopMotion.h"

#include <QSettings>
#include <QStandardPaths>

// GLib's headers use "signals" as a field name, which Qt's keyword macro
// would rewrite.
#undef signals
#include <gio/gio.h>

namespace tessaly::DesktopMotion {

bool gnomeAnimationsOff()
{
    // Without the schema (no GNOME settings installed) there is nothing to
    // read, and asking GSettings for it would abort the process.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return false;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
    if (!schema)
        return false;
    const bool hasKey = g_settings_schema_has_key(schema, "enable-animations");
    g_settings_schema_unref(schema);
    if (!hasKey)
        return false;
    GSettings* settings = g_settings_new("org.gnome.desktop.interface");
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
    return ok && factor <= 0;
}

bool reduced()
{
    const QString kde = QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("kdeglobals"));
    return kdeAnimationsOff(kde) || gnomeAnimationsOff();
}

} // namespace tessaly::DesktopMotion
