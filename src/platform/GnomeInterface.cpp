#include "platform/GnomeInterface.h"

// GLib's headers use "signals" as a field name, which Qt's keyword macro
// would rewrite.
#undef signals
#include <gio/gio.h>

namespace tessaly::GnomeInterface {

GSettings* settingsWith(const char* key)
{
    static constexpr const char* schemaId = "org.gnome.desktop.interface";
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return nullptr;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaId, TRUE);
    if (!schema)
        return nullptr;
    const bool hasKey = g_settings_schema_has_key(schema, key);
    g_settings_schema_unref(schema);
    return hasKey ? g_settings_new(schemaId) : nullptr;
}

} // namespace tessaly::GnomeInterface
