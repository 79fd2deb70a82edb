#pragma once

#include <QString>

#include <optional>

namespace tessaly {

class JsonObject;

// One calendar of the user's calendar list.
struct CalendarInfo {
    QString id;
    std::optional<QString> summary;
    std::optional<QString> summaryOverride; // the title the user gave it for themselves
    std::optional<QString> backgroundColor; // "#rrggbb" as the API sends it
    std::optional<bool> selected;
    std::optional<bool> primary;
    std::optional<QString> accessRole;      // "owner", "writer", "reader", ...

    bool operator==(const CalendarInfo&) const = default;

    // The name it is shown by: the user's own title, else Google's, else
    // its id.
    QString shownName() const { return summaryOverride.value_or(summary.value_or(id)); }

    // One calendar-list entry. "id" must be a string; the other keys may be
    // missing or null. Throws JsonError on a missing id or a mistyped key.
    static CalendarInfo fromJson(const JsonObject& entry);
};

} // namespace tessaly
