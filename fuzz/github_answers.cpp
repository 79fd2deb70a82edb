// Feeds arbitrary answers to the readers of GitHub's HTTP answers: the
// GraphQL envelope with its errors, the rate-limit headers, and the token
// endpoint's answers while the device-flow sign-in waits. The input is the
// status on its first line, the values of "retry-after",
// "x-ratelimit-remaining" and "x-ratelimit-reset" on the next three (an
// empty line sends none), and the body after them.
//
// Every answer either reads or fails with GitHubError or JsonError, and
// what comes out keeps its promises: data only from a 200, a wait GitHub
// asked for within a day, a reset time within this century, a token that
// fits a header, and a poll interval within its bounds.
#include "FuzzText.h"
#include "core/BearerToken.h"
#include "core/Http.h"
#include "core/Json.h"
#include "github/GitHubAPI.h"
#include "github/GitHubAuth.h"
#include "github/GitHubError.h"

#include <cstddef>
#include <cstdint>

using namespace tessaly;
using tessaly::fuzz::check;

namespace {

void checkError(const GitHubError& error)
{
    (void)error.message();
    (void)error.detail();
    if (error.kind() != GitHubError::Kind::RateLimited)
        return;
    if (error.retryAfter())
        check(*error.retryAfter() >= 0 && *error.retryAfter() <= 24 * 3600);
    if (error.resetAt()) {
        check(error.resetAt()->isValid());
        check(error.resetAt()->date().year() >= 2000 && error.resetAt()->date().year() < 2100);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = tessaly::fuzz::partsOf(data, size, 5);
    HttpResponse answer;
    bool statusOk = false;
    answer.status = parts[0].trimmed().toInt(&statusOk);
    if (!statusOk)
        answer.status = 200;
    const char* names[] = {"retry-after", "x-ratelimit-remaining", "x-ratelimit-reset"};
    for (int i = 0; i < 3; ++i) {
        if (!parts[i + 1].isEmpty())
            answer.headers.append({names[i], parts[i + 1]});
    }
    answer.body = parts[4];

    try {
        const GitHubAPI::Reply reply = GitHubAPI::decodeReply(answer);
        check(answer.status == 200);
        if (reply.errors) {
            for (const QString& message : *reply.errors)
                (void)message.size();
        }
        if (!reply.data)
            (void)GitHubError::graphQL(reply.errors ? reply.errors->join(u'\n') : reply.body()).message();
    } catch (const GitHubError& error) {
        checkError(error);
    } catch (const JsonError&) {
        check(answer.status == 200);
    }
    for (const bool named : {false, true}) {
        try {
            GitHubAPI::throwIfRateLimited(answer, named);
            check(!named);
        } catch (const GitHubError& error) {
            check(error.kind() == GitHubError::Kind::RateLimited);
            checkError(error);
        }
    }

    for (const bool expired : {false, true}) {
        try {
            const GitHubAuth::Poll poll = GitHubAuth::readPoll(answer.status, answer.body, 5, expired,
                                                                        QUrl(QStringLiteral("https://github.com")));
            check(answer.status == 200);
            if (poll.token)
                check(isUsableBearerToken(*poll.token));
            else
                check(!expired && poll.wait >= 5 && poll.wait <= 3600);
        } catch (const GitHubError& error) {
            checkError(error);
        } catch (const JsonError&) {
            check(answer.status == 200);
        }
    }
    return 0;
}
