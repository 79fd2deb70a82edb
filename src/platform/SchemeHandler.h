#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace tessaly {

// The application the desktop has chosen for a URL scheme: GIO's default for
// "x-scheme-handler/<scheme>" (the freedesktop MIME associations and the
// installed desktop entries).
class SchemeHandler {
public:
    SchemeHandler() = delete;

    struct App {
        QString id;       // the desktop entry, "scrivel.desktop"
        QString name;     // its display name
        QString iconName; // a theme icon name from the entry, or empty
        QString iconPath; // an absolute icon file from the entry, or empty
    };

    // The default application of `scheme`; none when no application claims it.
    static std::optional<App> find(const QString& scheme);

    // Starts the default application of the URL's scheme with the URL; false
    // when no application claims the scheme or it fails to start. Does not
    // wait for the application.
    static bool launch(const QUrl& url);

    // Starts the installed application of the desktop entry `desktopID`
    // ("nurrel.desktop") without arguments; false when none is installed or
    // it fails to start.
    static bool launchEntry(const QString& desktopID);
};

} // namespace tessaly
