#include "meetings/MeetingJoin.h"

#include "core/IsoDate.h"
#include "platform/UrlOpener.h"

// GLib's headers use "signals" as a field name, which Qt's keyword macro
// would rewrite.
#undef signals
#include <gio/gio.h>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// The desktop as GIO sees it (the freedesktop MIME associations and the
// installed desktop entries); the URL itself goes out through UrlOpener.
class GioDesktop final : public MeetingJoin::Desktop {
public:
    bool hasSchemeHandler(const QString& scheme) override
    {
        GAppInfo* info = g_app_info_get_default_for_uri_scheme(scheme.toUtf8().constData());
        if (!info)
            return false;
        g_object_unref(info);
        return true;
    }

    void open(const QUrl& url) override { UrlOpener::open(url); }

    bool launch(const QString& desktopID) override
    {
        const QByteArray id = desktopID.toUtf8();
        GList* all = g_app_info_get_all();
        GAppInfo* found = nullptr;
        for (GList* item = all; item; item = item->next) {
            auto* info = static_cast<GAppInfo*>(item->data);
            const char* itemID = g_app_info_get_id(info);
            if (!found && itemID && id == itemID)
                found = static_cast<GAppInfo*>(g_object_ref(info));
        }
        g_list_free_full(all, g_object_unref);
        if (!found)
            return false;
        GError* error = nullptr;
        const bool launched = g_app_info_launch(found, nullptr, nullptr, &error);
        if (error)
            g_error_free(error);
        g_object_unref(found);
        return launched;
    }
};

MeetingJoin::Desktop*& current()
{
    static MeetingJoin::Desktop* desktop = nullptr;
    return desktop;
}

MeetingJoin::Desktop& desktop()
{
    static GioDesktop gio;
    return current() ? *current() : gio;
}

} // namespace

QUrl MeetingJoin::nurrelUrl(const QString& title, const QDateTime& start, const QDateTime& end)
{
    const QByteArray encoded = "nurrel://prepare?title=" + title.toUtf8().toPercentEncoding()
        + "&start=" + IsoDate::format(start).toLatin1() + "&end=" + IsoDate::format(end).toLatin1();
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

void MeetingJoin::openNurrel(const QString& title, const QDateTime& start, const QDateTime& end)
{
    const QUrl url = nurrelUrl(title, start, end);
    Desktop& d = desktop();
    if (url.isValid() && d.hasSchemeHandler(QString::fromLatin1(NurrelScheme))) {
        d.open(url);
        return;
    }
    d.launch(QString::fromLatin1(NurrelDesktopID));
}

void MeetingJoin::setDesktop(Desktop* desktop)
{
    current() = desktop;
}

} // namespace tessaly
