/*
 * Turns a kind of failure, with its status, reply text and server, into the Japanese sentence
 * shown to the user and an optional raw detail. Both are chosen by a switch on the kind. The
 * sentence is also stored through setWhat(), so it has to be set again when a field it is built
 * from changes after construction.
 */
#include "github/GitHubError.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly {

GitHubError::GitHubError(Kind kind, int status, QString text)
    : m_kind(kind)
    , m_status(status)
    , m_text(std::move(text))
{
    setWhat(message());
}

GitHubError GitHubError::rateLimited(int status, QString body, std::optional<int> retryAfter,
                                     std::optional<QDateTime> resetAt, QUrl server)
{
    GitHubError error(Kind::RateLimited, status, std::move(body));
    error.m_retryAfter = retryAfter;
    error.m_resetAt = std::move(resetAt);
    error.m_server = std::move(server);
    // The constructor stored the sentence before the server and the wait were known; without this
    // second call the stored text would lack them.
    error.setWhat(error.message());
    return error;
}

QString GitHubError::message() const
{
    switch (m_kind) {
    case Kind::Unauthorized:
        return u"GitHub の接続が使えなくなりました。「もう一度接続」を押してください（それまでは前に読んだイシューを出しておきます）。"_s;
    case Kind::Http:
        return failedReplyMessage({u"GitHub"_s, m_server}, m_status);
    case Kind::GraphQL:
        return AnswerOrigin{u"GitHub"_s, m_server}.before(u"から"_s)
            + u"読み込めないものがありました。「詳細をコピー」を押して、中身を送ってください。"_s;
    case Kind::NotConfigured:
        return notConfiguredMessage(u"GitHub"_s, u"OAuth アプリのクライアント ID"_s, u"docs/github-setup.md"_s);
    case Kind::Expired:
        return u"コードの期限が切れました。もう一度「GitHub に接続」を押してください。"_s;
    case Kind::Denied:
        return u"GitHub での許可が取り消されました。"_s;
    case Kind::NotSignedIn:
        return notSignedInMessage(u"GitHub"_s);
    case Kind::ChangedElsewhere:
        return u"直しているあいだに、ほかで本文が変わりました。上書きしないよう送るのをやめました。直した文はコピーしてあります。"_s;
    case Kind::RateLimited: {
        const QString busy = AnswerOrigin{u"GitHub"_s, m_server}.before(u"への"_s)
            + u"問い合わせが多すぎたため、しばらく受け付けてもらえません。"_s;
        if (m_retryAfter) {
            // Rounded up to whole minutes, at least one: 61 seconds give (61 + 59) / 60 = 2, and 0
            // gives 1.
            const int minutes = std::max(1, (*m_retryAfter + 59) / 60);
            return busy + u"約 "_s + QString::number(minutes) + u" 分待ってから読み直してください。"_s;
        }
        // Reached only without a retryAfter, which takes precedence when both are given.
        if (m_resetAt)
            return busy + m_resetAt->toLocalTime().toString(u"H:mm"_s) + u" を過ぎてから読み直してください。"_s;
        return busy + u"少し待ってから読み直してください。"_s;
    }
    case Kind::TokenNotStored:
        return u"GitHub の接続の鍵をキーリングにしまえませんでした。キーリングが使えるか確かめてから、もう一度「GitHub に接続」を押してください。"_s;
    }
    return {};
}

std::optional<QString> GitHubError::detail() const
{
    switch (m_kind) {
    case Kind::Unauthorized:
        return u"401 "_s + m_text;
    case Kind::Http:
    case Kind::GraphQL:
    case Kind::RateLimited:
        return m_text;
    default:
        return std::nullopt;
    }
}

} // namespace tessaly
