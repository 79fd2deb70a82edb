#pragma once

#include <QString>
#include <QUrl>

#include <exception>
#include <optional>

namespace tessaly {

// A failure shown to the user in the problem banner.
struct Problem {
    struct Action {
        QString title;
        QUrl url;
        bool operator==(const Action&) const = default;
    };

    QString message;
    std::optional<QString> detail;
    std::optional<Action> action;

    bool operator==(const Problem&) const = default;
};

// The problem for any caught error, at the catch site:
//     catch (...) { setProblem(problemFrom(std::current_exception())); }
//
// - A service's error (GitHubError, GoogleError, ZoomError: every subclass
//   of ServiceError) gives its Japanese message, detail and action; a new
//   service needs no change here, only its error class deriving from
//   ServiceError.
// - NetworkError (no answer) gives a Japanese message of its own that
//   names the service and its host where they are known, and a detail
//   naming the service, the host and the error. JsonError (an answer that
//   does not decode) and PageLimit::Exceeded (paging without end) give a
//   message of their own naming the service and host of the answer when
//   the error carries them, with a detail naming them and what was wrong;
//   JsonBudgetExceeded (an answer of too many items) says so as
//   PageLimit::Exceeded does. A JsonError of a local file names nothing
//   and has no detail.
// - Anything else gives a general message.
// Cancelled is no failure to show: callers leave it out before coming here.
Problem problemFrom(std::exception_ptr error);

class NetworkError;
// What happened to a request that got no answer, in Japanese, naming the
// service and its host where they are known ("GitHub のサーバ
// （api.github.com）が見つかりませんでした"); no full stop, no advice. Qt's
// own (English) text of the error is never part of it. A request that made
// something and got no answer over its connection: "… から答えが届く前に
// 接続が切れました" (its message then goes on with what the request's
// caller tells about the outcome).
QString networkDescription(const NetworkError& error);

} // namespace tessaly
