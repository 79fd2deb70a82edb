/*
 * Builds the exceptions of the Google side and turns each into a user text, an optional detail and
 * an optional button. The static factories wrap the private constructor and fill just the fields
 * their kind uses. message(), detail() and action() then choose by that kind, so a new kind needs
 * a case in message() and, if it carries a reply, in detail().
 */
#include "google/GoogleError.h"

using namespace Qt::StringLiterals;

namespace tessaly {

GoogleError::GoogleError(Kind kind, QString text, int status, GoogleAPIFailure failure)
    : m_kind(kind)
    , m_text(std::move(text))
    , m_status(status)
    , m_failure(std::move(failure))
{
    // Composed once from the members as they are now; a member set later needs another setWhat(),
    // as in http().
    setWhat(message());
}

GoogleError GoogleError::denied(const QString& value) { return GoogleError(Kind::Denied, value); }
GoogleError GoogleError::http(int status, const QString& body, const QUrl& server)
{
    GoogleError error(Kind::Http, body, status);
    error.m_server = server;
    // The constructor composed its text before m_server was set, so it is composed again to name
    // the server.
    error.setWhat(error.message());
    return error;
}
GoogleError GoogleError::api(const GoogleAPIFailure& failure)
{
    return GoogleError(Kind::Api, {}, failure.status, failure);
}
GoogleError GoogleError::badRedirect() { return GoogleError(Kind::BadRedirect); }
GoogleError GoogleError::noRefreshToken() { return GoogleError(Kind::NoRefreshToken); }
GoogleError GoogleError::notSignedIn() { return GoogleError(Kind::NotSignedIn); }
GoogleError GoogleError::tokenNotStored() { return GoogleError(Kind::TokenNotStored); }

GoogleError GoogleError::eventGone(const std::optional<GoogleAPIFailure>& reply)
{
    // With no reply the status is 0 and the failure is a default one, which detail() recognises by
    // its empty raw text.
    return GoogleError(Kind::EventGone, {}, reply ? reply->status : 0, reply.value_or(GoogleAPIFailure()));
}

QString GoogleError::message() const
{
    switch (m_kind) {
    case Kind::Denied:
        return signInDeniedMessage(u"Google"_s, m_text);
    case Kind::Http:
        return AnswerOrigin{u"Google"_s, m_server}.before(u"への"_s) + u"ログインで失敗しました（"_s
            + QString::number(m_status) + u"）。もう一度接続してください。"_s;
    case Kind::Api:
        return m_failure.message();
    case Kind::BadRedirect:
        return badRedirectMessage();
    case Kind::NoRefreshToken:
        return u"Google からログインの鍵を受け取れませんでした。もう一度接続してください。"_s;
    case Kind::NotSignedIn:
        return notSignedInMessage(u"Google カレンダー"_s);
    case Kind::TokenNotStored:
        return tokenNotStoredMessage(u"Google"_s);
    case Kind::EventGone:
        return u"この予定は Google カレンダーにもうありません（ほかの端末などで削除されています）。"
               "変更は保存されていません。"_s;
    }
    // Reached only by a value outside the enum; without a default case the compiler can warn about
    // a forgotten kind.
    return {};
}

std::optional<Problem::Action> GoogleError::action() const
{
    if (m_kind != Kind::Api || !m_failure.actionURL)
        return std::nullopt;
    // Only the label depends on the reason; the link is the same.
    const QString title = m_failure.serviceDisabled() ? u"有効にする画面を開く"_s : u"開く"_s;
    return Problem::Action{title, *m_failure.actionURL};
}

std::optional<QString> GoogleError::detail() const
{
    switch (m_kind) {
    case Kind::Http:
        return m_text;
    case Kind::Api:
        return m_failure.raw;
    case Kind::EventGone:
        if (m_failure.raw.isEmpty())
            return std::nullopt;
        return m_failure.raw;
    default:
        return std::nullopt;
    }
}

} // namespace tessaly
