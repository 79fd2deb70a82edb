#pragma once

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

protected:
    // Subclasses call this once their fields are set.
    void setWhat(const QString& text) { m_what = text.toStdString(); }

private:
    std::string m_what;
};

} // namespace tessaly
