#pragma once

// GNOME's interface settings (the GSettings schema
// org.gnome.desktop.interface), reached through the GIO that libsecret
// already brings.

typedef struct _GSettings GSettings;

namespace tessaly::GnomeInterface {

// A new reference to the interface settings when their schema is installed
// and holds `key`, else null: asking GSettings for a schema or a key it does
// not know aborts the process. The caller releases it (g_object_unref).
GSettings* settingsWith(const char* key);

} // namespace tessaly::GnomeInterface
