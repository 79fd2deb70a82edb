#pragma once

#include <QString>

namespace tessaly {

class Clock;
class UserDefaults;

// The user's agreement to receive news of new Morvik tools and Orbana's
// service information, without which the application is not used. It is one
// settings entry, "MorvikConsent": an object with the integer "version"
// (always written as 1) and "at", the moment of consent in seconds since
// 1970 (kept for whoever inspects the file; never read here).
//
// Nothing about the record is an error: a missing, mistyped or damaged entry
// only means that consent is missing.
class MorvikConsent {
public:
    MorvikConsent() = delete;

    static QString key();

    // True when the settings hold an object under the key whose "version"
    // is an exact integer above 0. Reads the settings on every call.
    static bool accepted();
    static bool accepted(const UserDefaults& defaults);

    // Writes a fresh record ("version" 1, "at" now), replacing any earlier
    // one whole.
    static void save();
    static void save(UserDefaults& defaults, const Clock& clock);

    // Removes the record whole (revocation from the settings).
    static void withdraw();
    static void withdraw(UserDefaults& defaults);
};

} // namespace tessaly
