/*
 * Keeps a cached dark or light preference in step with one GSettings key. The constructor
 * subscribes and reads once; later notices pass through gnomeChanged() to the same read(), which
 * maps the string with fromGnome() and emits changed() only when the result differs.
 */
#include "platform/DesktopColorScheme.h"

#include "platform/GnomeInterface.h"

#include <QCoreApplication>

#include <cstring>

// GLib's headers use "signals" as a field name, which Qt's keyword macro
// would rewrite.
#undef signals
#include <gio/gio.h>

namespace tessaly {

namespace {
constexpr const char* gnomeKey = "color-scheme";
}

DesktopColorScheme* DesktopColorScheme::instance()
{
    // The first call must come after the application object exists, since that object becomes the
    // parent that deletes this one.
    static DesktopColorScheme* const s = new DesktopColorScheme;
    return s;
}

DesktopColorScheme::DesktopColorScheme()
    : QObject(QCoreApplication::instance())
    , m_settings(GnomeInterface::settingsWith(gnomeKey))
{
    // Connected before the first read(): GSettings promises the notice only for a key read while a
    // handler was connected.
    if (m_settings)
        m_handler = g_signal_connect(m_settings, "changed::color-scheme", G_CALLBACK(&DesktopColorScheme::gnomeChanged),
                                     this);
    read();
}

DesktopColorScheme::~DesktopColorScheme()
{
    if (m_settings) {
        g_signal_handler_disconnect(m_settings, m_handler);
        g_object_unref(m_settings);
    }
}

DesktopColorScheme::Preference DesktopColorScheme::fromGnome(const char* value)
{
    if (!value)
        return Preference::None;
    if (std::strcmp(value, "prefer-dark") == 0)
        return Preference::Dark;
    if (std::strcmp(value, "prefer-light") == 0)
        return Preference::Light;
    return Preference::None;
}

void DesktopColorScheme::gnomeChanged(GSettings*, const char*, void* self)
{
    static_cast<DesktopColorScheme*>(self)->read();
}

void DesktopColorScheme::read()
{
    Preference next = Preference::None;
    if (m_settings) {
        gchar* value = g_settings_get_string(m_settings, gnomeKey);
        next = fromGnome(value);
        g_free(value);
    }
    // "default" and an unknown value both map to None, so moving between them emits nothing.
    if (next == m_preference)
        return;
    m_preference = next;
    Q_EMIT changed();
}

} // namespace tessaly
