/*
 * Builds the failures of the Zoom side and their user texts. A factory fills in the kind, a number
 * and the carried text, and the constructor passes the finished message() to the base class.
 * detail() gives the longer, copyable text for the two kinds that have one.
 */
#include "meetings/ZoomError.h"

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {
// What the problem banner lets the user copy of a reply body: enough to
// tell what went wrong, never a whole page.
constexpr qsizetype MaxDetail = 4000;
} // namespace

ZoomError::ZoomError(Kind kind, int status, QString text)
    : m_kind(kind)
    , m_status(status)
    , m_text(std::move(text))
{
    // Comes after the members are set, because message() reads them. The call reaches this class's
    // message() even from the constructor.
    setWhat(message());
}

ZoomError ZoomError::denied(const QString& text) { return {Kind::Denied, 0, text}; }
ZoomError ZoomError::http(int status, const QString& body, const QUrl& server)
{
    ZoomError error(Kind::Http, status, body);
    error.m_server = server;
    // The constructor made its text while m_server was still empty, so it is made again once the
    // server is known.
    error.setWhat(error.message());
    return error;
}
ZoomError ZoomError::notConfigured() { return {Kind::NotConfigured, 0, {}}; }
ZoomError ZoomError::badRedirect() { return {Kind::BadRedirect, 0, {}}; }
ZoomError ZoomError::notSignedIn() { return {Kind::NotSignedIn, 0, {}}; }
ZoomError ZoomError::tokenNotStored() { return {Kind::TokenNotStored, 0, {}}; }
ZoomError ZoomError::portBusy(quint16 port, const QString& reason) { return {Kind::PortBusy, port, reason}; }

QString ZoomError::message() const
{
    switch (m_kind) {
    case Kind::Denied:
        return signInDeniedMessage(u"Zoom"_s, m_text);
    case Kind::Http:
        return failedReplyMessage({u"Zoom"_s, m_server}, m_status);
    case Kind::NotConfigured:
        return notConfiguredMessage(u"Zoom"_s, u"Public Client ID"_s, u"docs/zoom-setup.md"_s);
    case Kind::BadRedirect:
        return badRedirectMessage();
    case Kind::NotSignedIn:
        return notSignedInMessage(u"Zoom"_s);
    case Kind::TokenNotStored:
        return tokenNotStoredMessage(u"Zoom"_s);
    case Kind::PortBusy:
        // For this kind m_status holds the port, not an HTTP status.
        return u"Zoom のログインに使うポート "_s + QString::number(m_status)
            + u" を開けませんでした。ほかのプログラムが使っていないか確かめてから、もう一度接続してください。"_s;
    }
    return {};
}

std::optional<QString> ZoomError::detail() const
{
    switch (m_kind) {
    case Kind::Http: {
        QString text = u"HTTP "_s + QString::number(m_status);
        // An empty body leaves just the status line, such as "HTTP 500", so this kind has a detail
        // either way.
        if (!m_text.isEmpty())
            text += u'\n' + m_text.left(MaxDetail);
        return text;
    }
    case Kind::PortBusy:
        return m_text.left(MaxDetail);
    default:
        return std::nullopt;
    }
}

} // namespace tessaly
