/*
 * Builds the hand-off URL and asks a Desktop whether its scheme has a handler, then either opens
 * the URL or launches the desktop entry. desktop() picks that object on each call: the one given
 * to setDesktop(), or else the GIO one.
 */
#include "meetings/MeetingJoin.h"

#include "core/IsoDate.h"
#include "platform/SchemeHandler.h"
#include "platform/UrlOpener.h"

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// The desktop as GIO sees it (the freedesktop MIME associations and the
// installed desktop entries); the URL itself goes out through UrlOpener.
class GioDesktop final : public MeetingJoin::Desktop {
public:
    bool hasSchemeHandler(const QString& scheme) override { return SchemeHandler::find(scheme).has_value(); }

    void open(const QUrl& url) override { UrlOpener::open(url); }

    bool launch(const QString& desktopID) override { return SchemeHandler::launchEntry(desktopID); }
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
    // A title "A&B" goes in as "A%26B", so it cannot begin a parameter of its own.
    const QByteArray encoded = "nurrel://prepare?title=" + title.toUtf8().toPercentEncoding()
        + "&start=" + IsoDate::format(start).toLatin1() + "&end=" + IsoDate::format(end).toLatin1();
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

void MeetingJoin::openNurrel(const QString& title, const QDateTime& start, const QDateTime& end)
{
    const QUrl url = nurrelUrl(title, start, end);
    Desktop& d = desktop();
    // A URL that fails strict parsing takes the launch path too, as if there were no handler.
    if (url.isValid() && d.hasSchemeHandler(QString::fromLatin1(NurrelScheme))) {
        d.open(url);
        return;
    }
    d.launch(QString::fromLatin1(NurrelDesktopID));
}

void MeetingJoin::setDesktop(Desktop* desktop)
{
    // Only the pointer is kept, so a replacement must stay alive until another call here takes its
    // place.
    current() = desktop;
}

} // namespace tessaly
