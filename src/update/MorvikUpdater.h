#pragma once

#include "core/Cancel.h"
#include "update/SwapScript.h"
#include "update/UpdateState.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tessaly {

class Clock;
class UserDefaults;

// The application's self-updater: checks the signed release feed 20 seconds
// after start and every six hours (when automatic checks are on), checks on
// demand, downloads a newer release, verifies and stages it beside the
// installed application folder, and swaps it in after the application quits.
//
// One process-wide instance, shared(); main thread only. The update window
// lives on the view side: the updater only asks for it through
// windowRequested() and windowCloseRequested().
class MorvikUpdater : public QObject {
    Q_OBJECT
public:
    // What the updater needs to know of the running application.
    struct Host {
        QProcessEnvironment environment;
        QString application;      // the installed application folder
        QString executableName;   // the executable's name in it
        qint64 pid = 0;
        // The key that release records must be signed with (Base64).
        QString feedKey;
        // The program that swaps a staged release in ("tessaly-swap"
        // beside the executable).
        QString swapTool;
        // Where the swap records why it left a release out, for the next
        // start ("update-swap.json" in the data folder); none when empty.
        QString outcomeFile = {};
        static Host current();
    };

    static MorvikUpdater& shared();
    MorvikUpdater(UserDefaults& defaults, Clock& clock, Host host, QObject* parent = nullptr);
    ~MorvikUpdater() override;

    const UpdateState& state() const { return m_state; }
    // Whether checks run by themselves; stored under
    // "MorvikUpdates.automatic", true when nothing (or no boolean) is stored.
    bool automatic() const { return m_automatic; }
    void setAutomatic(bool on);
    // The time of the last reply of the feed, in memory only.
    std::optional<QDateTime> lastChecked() const { return m_lastChecked; }
    QString appID() const { return m_appID; }
    // The staged new application folder, once one is ready.
    std::optional<QString> staged() const { return m_staged; }
    // Why the release that the last swap should have put in place stayed
    // out (what could not be written, and where), in the user's words;
    // empty when nothing failed. Read from the swap's record at start; it
    // stands until a later start runs that build (or a newer one) or a new
    // swap is started. Automatic checks do not offer or fetch that build
    // again; a check the user asks for does.
    std::optional<QString> installFailure() const;

    // Why install() would not swap the installed folder, in the user's
    // words: it lies in a build tree, or it does not have the shape of an
    // installed application (a folder named as the application holding an
    // Info.json with the running identifier). Empty when it would.
    std::optional<QString> swapRefusal() const;
    bool installable() const { return !swapRefusal(); }

    // MORVIK_UPDATE_AUTO is "1": an available release is fetched and
    // installed at once, and every state is logged.
    bool testing() const;
    // The running build from Info.json; empty when it cannot be read (no
    // release then counts as newer).
    static std::optional<qint64> currentBuild();
    static QString currentVersion();
    static QString appName();

    // Once, with "tessaly": removes what a killed swap left (the script's
    // folder, a stage folder with the old application in it), reads the
    // last swap's record (a failure becomes the state and, the first time,
    // opens the window), and arms the automatic checks. Later calls (after
    // one with a non-empty identifier) do nothing.
    void start(const QString& appID);
    // Asks the feed for the latest release. While the update window tells
    // of a failed install that the user has not answered yet (the window
    // the start opened for it), an automatic check leaves it as it is: only
    // the user's own check, or closing the window, moves on from it.
    void check(bool userInitiated);
    // The update window was closed (by the user, or as asked through
    // windowCloseRequested()).
    void windowClosed();
    // Puts the available release off: automatic checks stay quiet about
    // that build. While it is being fetched, the download stops and the
    // release is available again. Closes the window.
    void later();
    // Fetches, verifies and stages the available release.
    void download();
    // Swaps the staged release in once the application has ended; with
    // `restart`, quits now and starts the new version.
    void install(bool restart);

Q_SIGNALS:
    void stateChanged();
    void automaticChanged();
    void lastCheckedChanged();
    void installFailureChanged();
    void windowRequested();
    void windowCloseRequested();
    // install(true): the application should quit now.
    void quitRequested();

private:
    void setState(UpdateState state);
    void schedule();
    void readSwapOutcome();
    void removeLeftovers();
    static QCoro::Task<> removeInBackground(QString application, QStringList folders, QStringList stages);
    static QCoro::Task<> checkOnce(QPointer<MorvikUpdater> self, Clock* clock, CancelFlag lifetime);
    static QCoro::Task<> repeat(QPointer<MorvikUpdater> self, Clock* clock, CancelFlag flag);
    static QCoro::Task<> runCheck(QPointer<MorvikUpdater> self, QUrl url, bool userInitiated, CancelFlag cancel);
    static QCoro::Task<> runDownload(QPointer<MorvikUpdater> self, QUrl url, MorvikRelease release,
                                     CancelFlag cancel);
    static QCoro::Task<> downloadDeadline(Clock* clock, CancelFlag download, CancelFlag deadline);

    UserDefaults& m_defaults;
    Clock& m_clock;
    Host m_host;
    UpdateState m_state;
    bool m_automatic = true;
    std::optional<QDateTime> m_lastChecked;
    QString m_appID;
    std::optional<QString> m_staged;
    // The release that the last swap left out, and why.
    struct InstallFailure {
        qint64 build = 0;
        QString message;
    };
    std::optional<InstallFailure> m_installFailure;
    // The window shows m_installFailure, opened for it at start and not
    // closed since.
    bool m_tellingInstallFailure = false;
    // The six-hourly checks; replaced on every schedule().
    CancelFlag m_timer;
    // The one swap script started for m_staged.
    SwapScript m_swap;
    QString m_swapFor;
    // Fired when the updater goes.
    CancelFlag m_lifetime;
    // The download under way; fired by later() and when the updater goes.
    CancelFlag m_download;
};

} // namespace tessaly
