#include "github/GitHubAuth.h"

#include "core/AnswerDecoder.h"
#include "core/BearerToken.h"
#include "core/Endpoints.h"
#include "core/Http.h"
#include "github/GitHubError.h"
#include "github/GitHubText.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tessaly {

const QString GitHubAuth::tokenAccount = u"github-token"_s;

namespace {
// How much of an answer that could not be read the detail shows.
constexpr qsizetype MaxShownAnswer = 2000;
// Polls never come closer than this, whatever GitHub's interval says.
constexpr qint64 minimumWait = 5;
// Nor further apart: a code lives 15 minutes, and longer sleeps would not
// fit the timer.
constexpr qint64 maximumWait = 3600;

qint64 boundedWait(qint64 seconds)
{
    return std::clamp(seconds, minimumWait, maximumWait);
}

// The clock's monotonic reading in whole microseconds.
qint64 microseconds(const Clock* clock)
{
    return std::llround(clock->monotonic() * 1e6);
}

// Sleeps until `seconds` have passed on the monotonic clock since `since`
// (microseconds). Timers are coarse and may end a sleep a little early;
// what is left is slept again.
QCoro::Task<> waitAtLeast(Clock* clock, qint64 since, qint64 seconds, CancelFlag cancel)
{
    const qint64 due = since + seconds * 1'000'000;
    for (qint64 left = due - microseconds(clock); left > 0; left = due - microseconds(clock))
        co_await clock->sleep(std::chrono::milliseconds((left + 999) / 1000), cancel);
}
} // namespace

std::optional<GitHubAuth> GitHubAuth::create(Clock& clock)
{
    // No fallback: an ID of somebody else's application would send the user
    // to approve an application this build does not own.
    const std::optional<QString> id = AppInfo::string(u"TessalyGitHubClientID"_s);
    if (!id || id->isEmpty())
        return std::nullopt;
    return GitHubAuth(*id, clock);
}

namespace {
// Who answers the sign-in, as a failure to read its answers names it.
AnswerOrigin signInOrigin()
{
    return {u"GitHub"_s, endpoints::github()};
}
} // namespace

QCoro::Task<GitHubDeviceCode> GitHubAuth::requestCode(CancelFlag cancel) const
{
    return answer::naming(signInOrigin(), requestCodeWith(*this, std::move(cancel)));
}

QCoro::Task<> GitHubAuth::waitForToken(GitHubDeviceCode code, CancelFlag cancel) const
{
    return answer::naming(signInOrigin(), waitForTokenWith(*this, std::move(code), std::move(cancel)));
}

QCoro::Task<GitHubAuth::Answer> GitHubAuth::post(QUrl address, Form form, CancelFlag cancel)
{
    QByteArray body;
    for (const auto& [name, value] : form) {
        if (!body.isEmpty())
            body += '&';
        // Only letters, digits and "-._~" stay as they are.
        body += name.toUtf8() + '=' + QUrl::toPercentEncoding(value);
    }
    QNetworkRequest request(address);
    request.setRawHeader("Accept", "application/json");
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded"_ba);
    HttpOptions options;
    options.service = u"GitHub"_s;
    const HttpResponse response = co_await httpSend(request, "POST"_ba, body, cancel, options);
    co_return Answer{response.body, response.status, response.url};
}

QCoro::Task<GitHubDeviceCode> GitHubAuth::requestCodeWith(GitHubAuth auth, CancelFlag cancel)
{
    Form form;
    form.append({u"client_id"_s, auth.m_clientID});
    form.append({u"scope"_s, u"repo read:org project"_s});
    const Answer answer = co_await post(endpoints::join(endpoints::github(), u"login/device/code"_s), form, cancel);
    if (answer.status != 200)
        throw GitHubError::http(answer.status, GitHubText::fromUtf8(answer.body), answer.url);
    co_return GitHubDeviceCode::fromJson(JsonObject::parse(answer.body));
}

QCoro::Task<> GitHubAuth::waitForTokenWith(GitHubAuth auth, GitHubDeviceCode code, CancelFlag cancel)
{
    Clock& clock = *auth.m_clock;
    // A code lives minutes; a lifetime of more than a day is no real one.
    qint64 lastAnswer = microseconds(&clock);
    const QDateTime deadline = clock.now().addSecs(std::min<qint64>(code.expires_in, 86400));
    const auto over = [&] { return !(clock.now() < deadline); };
    if (over())
        throw GitHubError::expired();
    qint64 wait = boundedWait(code.interval);
    const QUrl tokenUrl = endpoints::join(endpoints::github(), u"login/oauth/access_token"_s);
    Form form;
    form.append({u"client_id"_s, auth.m_clientID});
    form.append({u"device_code"_s, code.device_code});
    form.append({u"grant_type"_s, u"urn:ietf:params:oauth:grant-type:device_code"_s});
    for (;;) {
        co_await waitAtLeast(&clock, lastAnswer, wait, cancel);
        const Answer answer = co_await post(tokenUrl, form, cancel);
        lastAnswer = microseconds(&clock);
        const Poll poll = readPoll(answer.status, answer.body, wait, over(), answer.url);
        if (poll.token) {
            // Without the token in the keyring the next sync would find the
            // user signed out: say so now rather than report success.
            if (!Keychain::write(tokenAccount, *poll.token))
                throw GitHubError::tokenNotStored();
            co_return;
        }
        wait = poll.wait;
    }
}

GitHubAuth::Poll GitHubAuth::readPoll(int status, const QByteArray& body, qint64 wait, bool expired,
                                      const QUrl& server)
{
    const QString text = GitHubText::fromUtf8(body);
    if (status != 200)
        throw GitHubError::http(status, text, server);
    const JsonObject reply = JsonObject::parse(body);
    const std::optional<QString> token = reply.optString("access_token"_L1);
    const std::optional<QString> error = reply.optString("error"_L1);
    const std::optional<qint64> interval = reply.optInteger("interval"_L1);
    if (token) {
        // The token goes into every request's Authorization header.
        if (!isUsableBearerToken(*token))
            throw JsonError(u"access_token"_s, u"not a usable token"_s);
        return {token, wait};
    }
    if (error == u"authorization_pending"_s) {
        if (expired)
            throw GitHubError::expired();
    } else if (error == u"slow_down"_s) {
        wait = boundedWait(interval.value_or(wait + 5));
        if (expired)
            throw GitHubError::expired();
    } else if (error == u"expired_token"_s) {
        throw GitHubError::expired();
    } else if (error == u"access_denied"_s) {
        throw GitHubError::denied();
    } else {
        // An answer of 200 that is neither a token nor one of the device
        // flow's errors could not be read; no failure came back.
        throw JsonError(u"error"_s, u"neither a token nor an error of the device flow: "_s + text.left(MaxShownAnswer));
    }
    return {std::nullopt, wait};
}

} // namespace tessaly
