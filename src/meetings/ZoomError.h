#pragma once

#include "core/ServiceError.h"

#include <QString>

#include <stdexcept>

namespace tessaly {

// A failure of the Zoom side: sign-in, token or meetings API.
class ZoomError : public ServiceError {
public:
    enum class Kind { Denied, Http, NotConfigured, BadRedirect, NotSignedIn };

    static ZoomError denied(const QString& text);
    static ZoomError http(int status, const QString& body);
    static ZoomError notConfigured();
    static ZoomError badRedirect();
    static ZoomError notSignedIn();

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }
    // The refusal text of `Denied`, or the reply body of `Http`.
    QString text() const { return m_text; }

    // The Japanese message shown to the user.
    QString message() const override;

private:
    ZoomError(Kind kind, int status, QString text);

    Kind m_kind;
    int m_status = 0;
    QString m_text;
};

} // namespace tessaly
