#include "meetings/ZoomError.h"

namespace tessaly {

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

QString ZoomError::message() const
{
    switch (m_kind) {
    case Kind::Denied:
        return QStringLiteral("Zoom でのログインが取り消されました（") + m_text + QStringLiteral("）。");
    case Kind::Http:
        return QStringLiteral("Zoom から失敗が返りました（") + QString::number(m_status)
            + QStringLiteral("）。「詳細をコピー」を押して、中身を送ってください。");
    case Kind::NotConfigured:
        return QStringLiteral("Zoom の設定（Public Client ID）がまだです。docs/zoom-setup.md の手順で作ってください。");
    case Kind::BadRedirect:
        return QStringLiteral("ブラウザからの戻りが正しくありませんでした。もう一度接続してください。");
    case Kind::NotSignedIn:
        return QStringLiteral("Zoom への接続が切れています。もう一度接続してください。");
    }
    return {};
}

} // namespace tessaly
