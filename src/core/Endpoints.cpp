/*
 * Gives the base address of each remote service, from the environment or a built-in default, and
 * joins paths onto such addresses. The environment is read anew at each call, so nothing is cached
 * here.
 */
#include "core/Endpoints.h"

namespace tessaly::endpoints {

namespace {
QUrl fromEnv(const char* name, const char* fallback)
{
    const QByteArray value = qgetenv(name);
    if (!value.isEmpty()) {
        const QUrl url(QString::fromUtf8(value), QUrl::StrictMode);
        // An override that is malformed or has another scheme is passed over silently, and the
        // default is used.
        if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
            return url;
    }
    return QUrl(QString::fromLatin1(fallback));
}
} // namespace

QUrl googleAuth() { return fromEnv("TESSALY_GOOGLE_AUTH_URL", "https://accounts.google.com"); }
QUrl googleToken() { return fromEnv("TESSALY_GOOGLE_TOKEN_URL", "https://oauth2.googleapis.com"); }
QUrl googleApi() { return fromEnv("TESSALY_GOOGLE_API_URL", "https://www.googleapis.com/calendar/v3"); }
QUrl github() { return fromEnv("TESSALY_GITHUB_URL", "https://github.com"); }
QUrl githubApi() { return fromEnv("TESSALY_GITHUB_API_URL", "https://api.github.com"); }
QUrl zoom() { return fromEnv("TESSALY_ZOOM_URL", "https://zoom.us"); }
QUrl zoomApi() { return fromEnv("TESSALY_ZOOM_API_URL", "https://api.zoom.us/v2"); }
QUrl feedback() { return fromEnv("MORVIK_FEEDBACK_URL", "https://feedback.morvik.app"); }

// The slashes where the parts meet are stripped and one is put back: "/v2/" and "/users/me" give
// "/v2/users/me". An empty `path` leaves a trailing slash.
QUrl join(const QUrl& base, const QString& path)
{
    QUrl url = base;
    QString p = url.path(QUrl::FullyEncoded);
    while (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    QString tail = path;
    while (tail.startsWith(QLatin1Char('/')))
        tail.remove(0, 1);
    // TolerantMode reads the percent escapes as escapes; the default mode would encode the percent
    // sign again, turning "%2F" into "%252F".
    url.setPath(p + QLatin1Char('/') + tail, QUrl::TolerantMode);
    return url;
}

} // namespace tessaly::endpoints
