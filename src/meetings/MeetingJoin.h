#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

namespace tessaly {

// Tells Nurrel, the maker's voice application, which meeting is starting so
// that it can prepare: "nurrel://prepare?title=…&start=…&end=…". Callers
// open the meeting link themselves first. One-way and silent: no handler,
// no Nurrel or a failed launch end without a message.
class MeetingJoin {
public:
    MeetingJoin() = delete;

    // Nurrel's desktop entry, launched when it does not claim the scheme.
    static constexpr auto NurrelDesktopID = "nurrel.desktop";
    static constexpr auto NurrelScheme = "nurrel";

    // What the hand-off needs of the desktop. The process-wide one asks GIO;
    // tests put a recorder in place.
    class Desktop {
    public:
        virtual ~Desktop() = default;
        // Whether an application is the default for x-scheme-handler/<scheme>.
        virtual bool hasSchemeHandler(const QString& scheme) = 0;
        // Opens the URL with that application.
        virtual void open(const QUrl& url) = 0;
        // Starts the installed application of this desktop entry without
        // arguments; false when none is installed (or it fails to start).
        virtual bool launch(const QString& desktopID) = 0;
    };

    // The hand-off URL: the title percent-encoded as UTF-8 (all but letters,
    // digits and "-._~"), start and end in UTC with whole seconds and "Z"
    // ("2026-12-09T01:00:00Z"), in the order title, start, end.
    static QUrl nurrelUrl(const QString& title, const QDateTime& start, const QDateTime& end);

    // Opens nurrelUrl() with the scheme's handler; without one, launches
    // Nurrel when it is installed (without the meeting); else nothing.
    static void openNurrel(const QString& title, const QDateTime& start, const QDateTime& end);

    // Makes `desktop` the process-wide one (not owned); nullptr puts GIO back.
    static void setDesktop(Desktop* desktop);
};

} // namespace tessaly
