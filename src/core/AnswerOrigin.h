#pragma once

#include <QString>
#include <QUrl>

namespace tessaly {

// Where an answer came from, as a failure with it names it: the service as
// the user knows it ("GitHub", "Google カレンダー") and the address of the
// server that answered. Either may be empty when not known.
struct AnswerOrigin {
    QString service;
    QUrl url;

    bool isEmpty() const { return service.isEmpty() && url.host().isEmpty(); }
    // "api.github.com", "127.0.0.1:47802"; empty when the address has none.
    QString host() const;
    // The service and its host, then `particle`, as it stands before more
    // Japanese text: "GitHub（api.github.com）から", "GitHub から" (no
    // host), "127.0.0.1:47802 から" (no service); `fallback` + `particle`
    // when neither is known.
    QString before(const QString& particle, const QString& fallback = {}) const;

    bool operator==(const AnswerOrigin&) const = default;
};

} // namespace tessaly
