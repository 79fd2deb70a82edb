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
    setWhat(message());
}

ZoomError ZoomError::denied(const QString& text) { return {Kind::Denied, 0, text}; }
ZoomError ZoomError::http(int status, const QString& body) { return {Kind::Http, status, body}; }
ZoomError ZoomError::notConfigured() { return {Kind::NotConfigured, 0, {}}; }
ZoomError ZoomError::badRedirect() { return {Kind::BadRedirect, 0, {}}; }
ZoomError ZoomError::notSignedIn() { return {Kind::NotSignedIn, 0, {}}; }
ZoomError ZoomError::tokenNotStored() { return {Kind::TokenNotStored, 0, {}}; }
ZoomError ZoomError::portBusy(quint16 port, const QString& reason) { return {Kind::PortBusy, port, reason}; }

QString ZoomError::message() const
{
    switch (m_kind) {
    case Kind::Denied:
        return u"Zoom でのログインが取り消されました（"_s + m_text + u"）。"_s;
    case Kind::Http:
        return u"Zoom から失敗が返りました（"_s + QString::number(m_status)
            + u"）。「詳細をコピー」を押して、中身を送ってください。"_s;
    case Kind::NotConfigured:
        return u"Zoom の設定（Public Client ID）がまだです。docs/zoom-setup.md の手順で作ってください。"_s;
    case Kind::BadRedirect:
        return u"ブラウザからの戻りが正しくありませんでした。もう一度接続してください。"_s;
    case Kind::NotSignedIn:
        return u"Zoom への接続が切れています。もう一度接続してください。"_s;
    case Kind::TokenNotStored:
        return u"Zoom のログインの鍵を保存できませんでした。キーリング（パスワードの保管場所）が使えるか確かめてから、"
               u"もう一度接続してください。"_s;
    case Kind::PortBusy:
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
