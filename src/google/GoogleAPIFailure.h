#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace tessaly {

// A Calendar API reply with a status the client does not accept, decoded as
// far as Google's error envelope allows:
//   {"error": {"code", "message", "status", "errors": [{"reason"}],
//              "details": [{"reason", "metadata": {"activationUrl"}}]}}
// Decoding never fails; a body of another shape leaves the reasons empty.
struct GoogleAPIFailure {
    GoogleAPIFailure() = default;
    // `server`: where the answer came from, which the messages of failed
    // answers name.
    GoogleAPIFailure(int status, const QByteArray& data, const QUrl& server = {});

    // The Japanese message for the user, chosen from the reasons first and
    // the status second.
    QString message() const;
    // True when Google says the Calendar API is switched off for the project.
    bool serviceDisabled() const;

    int status = 0;
    // The "reason" codes of "errors" and "details", and the "status" word.
    QSet<QString> reasons;
    // The whole body as UTF-8 (empty when it is not valid UTF-8).
    QString raw;
    // The first activation link of "details" (http or https only).
    std::optional<QUrl> actionURL;
    // The server that answered; empty when not known.
    QUrl server;

    bool operator==(const GoogleAPIFailure&) const = default;
};

} // namespace tessaly
