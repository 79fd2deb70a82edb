#pragma once

#include <QString>
#include <QUrl>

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

} // namespace tessaly
