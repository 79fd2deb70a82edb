#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

namespace tessaly {

// A time of day typed into a time chip's field: "7", "930", "1230", "10:30",
// "9：5". Full-width digits, colon and space (what a Japanese input method
// gives) read like their ASCII forms. Text that is not a time is refused,
// never read as 0:00.
class TypedTime {
public:
    TypedTime() = delete;

    // The hour and minute the text stands for, or none.
    static std::optional<QTime> parse(const QString& typed);

    // The moment the text picks among `choices`: that time on the day of the
    // first choice, or on the next day when it would come before the first
    // choice. None when the text is refused or there are no choices.
    static std::optional<QDateTime> resolve(const QString& typed, const QList<QDateTime>& choices);
};

} // namespace tessaly
