#pragma once

// GNOME's style key (org.gnome.desktop.interface color-scheme) for tests,
// which keep GSettings in memory (TestHome): whether it is installed here,
// and setting it as the desktop would.

#undef signals
#include <gio/gio.h>

namespace tessaly::test {

inline bool gnomeColourSchemeInstalled()
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE) : nullptr;
    if (!schema)
        return false;
    const bool has = g_settings_schema_has_key(schema, "color-scheme");
    g_settings_schema_unref(schema);
    return has;
}

// "prefer-dark", "prefer-light" or "default".
inline void setGnomeColourScheme(const char* value)
{
    GSettings* settings = g_settings_new("org.gnome.desktop.interface");
    g_settings_set_string(settings, "color-scheme", value);
    g_object_unref(settings);
}

} // namespace tessaly::test
