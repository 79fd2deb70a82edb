/*
 * Asks GIO which application the desktop has chosen for a URL scheme, and describes or starts it;
 * an installed application can also be started by its desktop entry. The scheme is looked up anew
 * on each call, so nothing is kept here between find() and launch(). AppInfoRef owns the reference
 * GIO hands out, so each early return releases it. A launch that GIO reports as failed is logged
 * and returned as false.
 */
#include "platform/SchemeHandler.h"

// GLib's headers use "signals" as a field name, which Qt's keyword macro
// would rewrite.
#undef signals
#include <gio/gio.h>

namespace tessaly {

namespace {

QString fromUtf8(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Holds one GObject reference.
struct AppInfoRef {
    GAppInfo* info = nullptr;
    explicit AppInfoRef(GAppInfo* i) : info(i) {}
    ~AppInfoRef()
    {
        if (info)
            g_object_unref(info);
    }
    // A copy would release the same reference a second time.
    AppInfoRef(const AppInfoRef&) = delete;
    AppInfoRef& operator=(const AppInfoRef&) = delete;
};

} // namespace

std::optional<SchemeHandler::App> SchemeHandler::find(const QString& scheme)
{
    if (scheme.isEmpty())
        return std::nullopt;
    const AppInfoRef ref(g_app_info_get_default_for_uri_scheme(scheme.toUtf8().constData()));
    if (!ref.info)
        return std::nullopt;
    App app;
    app.id = fromUtf8(g_app_info_get_id(ref.info));
    app.name = fromUtf8(g_app_info_get_name(ref.info));
    if (GIcon* icon = g_app_info_get_icon(ref.info)) { // not a new reference
        if (G_IS_THEMED_ICON(icon)) {
            const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
            if (names && names[0])
                app.iconName = fromUtf8(names[0]);
        } else if (G_IS_FILE_ICON(icon)) {
            // The path is a new string that must be freed, or null when the icon file has no local
            // path; iconPath then stays empty.
            if (char* path = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)))) {
                app.iconPath = fromUtf8(path);
                g_free(path);
            }
        }
    }
    return app;
}

bool SchemeHandler::launch(const QUrl& url)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    const AppInfoRef ref(g_app_info_get_default_for_uri_scheme(url.scheme().toUtf8().constData()));
    if (!ref.info)
        return false;
    const QByteArray uri = url.toEncoded();
    // A list of one item on the stack: its next and prev are null, so no node needs freeing. It
    // only borrows the bytes of `uri`, which must outlive the launch call.
    GList uris{};
    uris.data = const_cast<char*>(uri.constData());
    GError* error = nullptr;
    const bool launched = g_app_info_launch_uris(ref.info, &uris, nullptr, &error);
    if (error) {
        qWarning("tessaly: could not start the handler of \"%s\": %s", qPrintable(url.scheme()), error->message);
        g_error_free(error);
    }
    return launched;
}

bool SchemeHandler::launchEntry(const QString& desktopID)
{
    const QByteArray id = desktopID.toUtf8();
    GList* all = g_app_info_get_all();
    GAppInfo* found = nullptr;
    for (GList* item = all; item && !found; item = item->next) {
        auto* info = static_cast<GAppInfo*>(item->data);
        const char* itemID = g_app_info_get_id(info);
        // An entry may have no id. The match takes its own reference, since freeing the list below
        // drops the one the list holds.
        if (itemID && id == itemID)
            found = static_cast<GAppInfo*>(g_object_ref(info));
    }
    g_list_free_full(all, g_object_unref);
    if (!found)
        return false;
    const AppInfoRef ref(found);
    GError* error = nullptr;
    const bool launched = g_app_info_launch(ref.info, nullptr, nullptr, &error);
    if (error) {
        qWarning("tessaly: could not start %s: %s", id.constData(), error->message);
        g_error_free(error);
    }
    return launched;
}

} // namespace tessaly
