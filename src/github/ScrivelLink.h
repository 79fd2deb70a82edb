#pragma once

#include "github/GitHubIssue.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace tessaly {

// Hands one issue to Scrivel, the maker's sibling editor: a short work
// request goes to the clipboard and Scrivel is opened with
// "scrivel://chat?repo=…&issue=…[&project=…]", "project" being the local
// clone of the repository when one is known.
//
// Clones are found in the folders directly under ~/Developer by the GitHub
// remotes of their .git/config, and remembered in the settings under
// "scrivelRepoPaths" (lower-cased owner/name → folder). Entries are only
// added or replaced, never removed. The folders are scanned only by open()
// and folder(), when the repository's folder is not remembered or is gone;
// never while painting. The scan reads only regular files of at most
// MaxConfigBytes, so a pipe or a huge file there cannot stall the window.
//
// Everything runs on the GUI thread.
class ScrivelLink {
public:
    ScrivelLink() = delete;

    static constexpr auto Scheme = "scrivel";
    static constexpr auto SettingsKey = "scrivelRepoPaths";
    static constexpr qint64 MaxConfigBytes = 256 * 1024;

    // The clone folder of `repo` (owner/name, any letter case): the
    // remembered one while it exists, else the one a scan finds (then
    // remembered); none when there is none (a stale entry stays as it is).
    static std::optional<QString> folder(const QString& repo);

    // Puts workRequest() on the clipboard, then opens url() with the
    // folder() of the issue's repository.
    static void open(const GitHubIssue& issue);

    // "GitHub のイシュー owner/name#12「title」に取りかかってください。\n" + url.
    static QString workRequest(const GitHubIssue& issue);
    // The hand-off URL; query values percent-encoded as UTF-8 (all but
    // letters, digits and "-._~"), "repo" as the issue has it.
    static QUrl url(const GitHubIssue& issue, const std::optional<QString>& folder);

    // The GitHub repositories a .git/config's remotes name, lower-cased
    // owner/name, in the order of the text.
    static QStringList remotes(const QString& config);

    // Tests see the URLs open() would start Scrivel with; an empty function
    // puts the desktop's handler of the scheme back.
    static void setLauncherForTesting(std::function<void(const QUrl&)> launcher);
};

} // namespace tessaly
