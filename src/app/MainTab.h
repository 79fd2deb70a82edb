#pragma once

#include <QString>

namespace tessaly {

class UserDefaults;

// The shown tab of the main window, kept in the settings under "mainTab" so
// that it survives restarts. Exactly "calendar" is the calendar tab; every
// other value (the toolbar writes "github") is the GitHub tab. Readers
// follow UserDefaults::changed(key()).
class MainTab {
public:
    MainTab() = delete;

    static QString key();
    static QString calendar();
    static QString github();

    // The stored value, "calendar" while there is none.
    static QString value();
    static QString value(const UserDefaults& defaults);
    static void setValue(const QString& tab);
    static bool isCalendar();
};

} // namespace tessaly
