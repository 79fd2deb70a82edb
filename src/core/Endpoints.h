#pragma once

#include <QUrl>

namespace tessaly {

// Base URLs of the remote services. Each has the service's published default
// and an environment override, so tests, the demo and the benchmark can point
// the application at local fakes.
namespace endpoints {
QUrl googleAuth();     // TESSALY_GOOGLE_AUTH_URL   authorization page
QUrl googleToken();    // TESSALY_GOOGLE_TOKEN_URL  token and revocation root
QUrl googleApi();      // TESSALY_GOOGLE_API_URL    Calendar API v3 root
QUrl github();         // TESSALY_GITHUB_URL        device flow
QUrl githubApi();      // TESSALY_GITHUB_API_URL    GraphQL and REST
QUrl zoom();           // TESSALY_ZOOM_URL          OAuth
QUrl zoomApi();        // TESSALY_ZOOM_API_URL      meetings
QUrl feedback();       // MORVIK_FEEDBACK_URL       feedback service

// `base` with `path` appended to its path ("/" between them exactly once).
// `path` is taken as percent-encoded: encode each segment before joining.
QUrl join(const QUrl& base, const QString& path);
} // namespace endpoints

} // namespace tessaly
