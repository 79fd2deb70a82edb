#pragma once

#include <QString>
#include <QStringList>

namespace tessaly {

// The shell script that puts a staged application folder in place of the
// installed one after the application has quit: it waits for the process to
// end, has the swap program exchange the two folders in one step under the
// install lock and remove the stage folder with the old one inside
// (update/FolderSwap.h), and, when a restart was asked for within the last
// 300 seconds, starts the application again. Killed at any point, it leaves
// an application at the installed path: the old one or the new one.
//
// Each script lives in a private folder (0700) of its own in the temporary
// folder and removes it when done. One script serves one staged release:
// a later restart request only leaves a note for the waiting script.
class SwapScript {
public:
    struct Arguments {
        qint64 pid = 0;
        QString old;          // the installed application folder
        QString staged;       // the new folder
        QString stage;        // the stage folder that holds it
        bool reopen = false;
        QString executable;   // the executable's name inside the folder
        QString swapTool;     // the swap program ("tessaly-swap")
        QString name;         // the installed folder's name, the application's
        // Where the swap records why it left the new version out (for the
        // next start); none when empty.
        QString outcome = {};
    };

    // The script's text; its arguments are the nine above, in order.
    static QString text();

    // Writes the script and starts it detached; false when either fails.
    bool start(const QString& appID, const Arguments& arguments);
    // Asks the waiting script to start the application again once it has
    // swapped, counting the 300 seconds from now. False when no script was
    // started or the note cannot be written.
    bool requestReopen(qint64 nowSecsSinceEpoch);

    // The folders that scripts for `appID` left in the temporary folder when
    // they were killed before removing them: those whose script no process
    // runs any more. `running` tells whether one still runs (its stage
    // folder must stay then).
    static QStringList leftovers(const QString& appID, bool* running);

    bool started() const { return !m_folder.isEmpty(); }
    QString folder() const { return m_folder; }

private:
    QString m_folder;
};

} // namespace tessaly
