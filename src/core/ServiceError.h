#pragma once

#include "core/AnswerOrigin.h"
#include "core/Problem.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace tessaly {

// The base of every remote service's error class (GitHubError, GoogleError,
// ZoomError): a Japanese message for the user, and what the problem banner
// shows beside it. problemFrom() turns any of them into a Problem without
// knowing the service.
class ServiceError : public std::exception {
public:
    // The user-facing Japanese message.
    virtual QString message() const = 0;
    // Technical text the banner lets the user copy; none by default.
    virtual std::optional<QString> detail() const { return std::nullopt; }
    // A button that opens a page; none by default.
    virtual std::optional<Problem::Action> action() const { return std::nullopt; }

    const char* what() const noexcept override { return m_what.c_str(); }

    // The wordings the services' errors share. `service` is the service's
    // name as the user knows it ("Google", "GitHub", "Zoom"); a Latin name
    // is set apart from the Japanese after it by a space.
    //
    // The sign-in was refused; `value` is the redirect's "error" item.
    static QString signInDeniedMessage(const QString& service, const QString& value);
    // The service answered with the failure `status`; the detail holds the
    // reply. It names the server that answered, when known:
    // "GitHub（api.github.com）から失敗が返りました（500）。…".
    static QString failedReplyMessage(const AnswerOrigin& origin, int status);
    // No client id was built in: `what` names it, `guide` is the setup guide.
    static QString notConfiguredMessage(const QString& service, const QString& what, const QString& guide);
    // The browser came back without the state or the code asked for.
    static QString badRedirectMessage();
    // No sign-in is stored, or the service no longer accepts it. `what` is
    // the service or the part of it the user connects to.
    static QString notSignedInMessage(const QString& what);
    // The keyring refused the token of a sign-in.
    static QString tokenNotStoredMessage(const QString& service);

protected:
    // Subclasses call this once their fields are set.
    void setWhat(const QString& text) { m_what = text.toStdString(); }

private:
    std::string m_what;
};

} // namespace tessaly
