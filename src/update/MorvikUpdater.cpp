#include "update/MorvikUpdater.h"

#include "core/Clock.h"
#include "core/Detach.h"
#include "core/Http.h"
#include "core/WorkPool.h"
#include "platform/AppInfo.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "update/ArchiveDownload.h"
#include "update/SwapFailureText.h"
#include "update/swap/FolderSwap.h"
#include "update/swap/SwapOutcome.h"
#include "update/UpdateFeed.h"
#include "update/UpdateNetworkText.h"
#include "update/UpdateStager.h"

#include <QCoreApplication>
#include <QCoro/QCoroThread>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tessaly {

namespace {
const QString automaticKey = u"MorvikUpdates.automatic"_s;
const QString skippedKey = u"MorvikUpdates.skipped"_s;
const QString autoVariable = u"MORVIK_UPDATE_AUTO"_s;
constexpr auto firstCheckDelay = 20s;
constexpr auto checkInterval = std::chrono::seconds(21600);
// The feed's record is small; anything much larger is not one.
constexpr qint64 maxFeedBytes = 1024 * 1024;
// Redirects of the feed to other hosts followed at most (nothing secret is
// sent; the signature binds what comes).
constexpr int maxFeedRedirects = 5;
// A release archive that has not arrived in this time never will: a host
// that trickles must not keep the updater busy (and every check refused).
constexpr auto archiveDeadline = std::chrono::minutes(30);
} // namespace

MorvikUpdater::Host MorvikUpdater::Host::current()
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString application = QCoreApplication::applicationDirPath();
    const QString data = AppPaths::supportFolder();
    return Host{environment,
                application,
                QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                QCoreApplication::applicationPid(),
                UpdateFeed::keyText(environment, application),
                application + u"/tessaly-swap"_s,
                data.isEmpty() ? QString() : data + u"/update-swap.json"_s};
}

MorvikUpdater& MorvikUpdater::shared()
{
    static MorvikUpdater* const updater = [] {
        auto* u = new MorvikUpdater(UserDefaults::standard(), Clock::system(), Host::current());
        QObject::connect(u, &MorvikUpdater::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return u;
    }();
    return *updater;
}

MorvikUpdater::MorvikUpdater(UserDefaults& defaults, Clock& clock, Host host, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_host(std::move(host))
    , m_automatic(defaults.boolean(automaticKey, true))
{
}

MorvikUpdater::~MorvikUpdater()
{
    // Work cut short below may still report (a download's last progress, its
    // failure) while this object is half gone: nobody hears it any more.
    QObject::disconnect(this, nullptr, nullptr, nullptr);
    m_timer.cancel();
    m_download.cancel();
    m_lifetime.cancel();
}

bool MorvikUpdater::testing() const
{
    return m_host.environment.value(autoVariable, u"unset"_s) == "1"_L1;
}

std::optional<QString> MorvikUpdater::installFailure() const
{
    if (!m_installFailure)
        return std::nullopt;
    return m_installFailure->message;
}

std::optional<QString> MorvikUpdater::swapRefusal() const
{
    if (UpdateFeed::isDevelopmentTree(m_host.application))
        return u"開発用のビルド（"_s + m_host.application + u"）なので、新しい版と入れ替えられません"_s;
    const QString identifier = AppInfo::identifier().value_or(QString());
    if (m_appID.isEmpty() || identifier.isEmpty()
        || !FolderSwap::hasInstalledShape(m_host.application, m_appID, identifier))
        return UpdateStager::notInstalledMessage(m_host.application, m_appID);
    return std::nullopt;
}

std::optional<qint64> MorvikUpdater::currentBuild()
{
    return AppInfo::build();
}

QString MorvikUpdater::currentVersion()
{
    return AppInfo::shortVersion().value_or(u"?"_s);
}

QString MorvikUpdater::appName()
{
    return AppInfo::displayName().value_or(QCoreApplication::applicationName());
}

void MorvikUpdater::setState(UpdateState state)
{
    m_state = std::move(state);
    if (testing())
        qInfo().noquote() << u"MorvikUpdater: "_s + m_state.text();
    Q_EMIT stateChanged();
}

void MorvikUpdater::setAutomatic(bool on)
{
    m_automatic = on;
    Q_EMIT automaticChanged();
    m_defaults.setValue(automaticKey, on);
    schedule();
}

void MorvikUpdater::start(const QString& appID)
{
    if (!m_appID.isEmpty())
        return;
    m_appID = appID;
    if (!m_appID.isEmpty()) {
        removeLeftovers();
        readSwapOutcome();
    }
    schedule();
}

void MorvikUpdater::readSwapOutcome()
{
    const QString path = m_host.outcomeFile;
    if (path.isEmpty())
        return;
    AppPaths::removeLeftovers(path);
    std::optional<SwapFailure> failure = SwapOutcome::read(path);
    const std::optional<qint64> running = currentBuild();
    // A record of a build that runs now (installed later after all), or
    // that cannot be read, says nothing any more.
    if (!failure || !failure->build || !running || *running >= *failure->build) {
        SwapOutcome::clear(path);
        return;
    }
    m_installFailure = InstallFailure{*failure->build, SwapFailureText::message(*failure)};
    Q_EMIT installFailureChanged();
    setState(UpdateState::failed(m_installFailure->message));
    // The window comes up by itself once; the settings say it until the
    // release is in.
    if (!failure->told) {
        failure->told = true;
        SwapOutcome::write(path, *failure);
        m_tellingInstallFailure = true;
        Q_EMIT windowRequested();
    }
}

void MorvikUpdater::removeLeftovers()
{
    // A swap killed after its exchange leaves the old application in its
    // stage folder, and its script's folder in the temporary folder; a
    // staging killed midway leaves its stage. None is of use to anyone
    // once no script waits to swap any more.
    bool running = false;
    const QStringList folders = SwapScript::leftovers(m_appID, &running);
    QStringList stages;
    if (!running) {
        const QString parent = QFileInfo(m_host.application).absolutePath();
        const QString prefix = u".morvik-update-"_s + m_appID + u'-';
        for (const QString& name : QDir(parent).entryList({prefix + u'*'}, QDir::AllEntries | QDir::Hidden
                                                                               | QDir::System | QDir::NoDotAndDotDot))
            stages.append(parent + u'/' + name);
    }
    if (folders.isEmpty() && stages.isEmpty())
        return;
    detach(removeInBackground(m_host.application, folders, stages));
}

QCoro::Task<> MorvikUpdater::removeInBackground(QString application, QStringList folders, QStringList stages)
{
    // A whole application may be in a stage folder: removed off the GUI
    // thread.
    std::unique_ptr<QThread> worker(QThread::create([application, folders, stages] {
        lowerThreadPriority();
        for (const QString& folder : folders)
            FolderSwap::removeTree(folder);
        if (stages.isEmpty())
            return;
        // Under the install lock, as every change beside the installed
        // folder; a swap that holds it now keeps its stage.
        const FolderSwap::Lock lock(application, false);
        if (!lock.held())
            return;
        for (const QString& stage : stages)
            FolderSwap::removeTree(stage);
    }));
    worker->start();
    co_await qCoro(worker.get()).waitForFinished();
}

void MorvikUpdater::schedule()
{
    m_timer.cancel();
    m_timer = CancelFlag();
    if (!m_automatic || m_appID.isEmpty())
        return;
    if (UpdateFeed::isDevelopmentTree(m_host.application)
        && !m_host.environment.contains(QString::fromLatin1(UpdateFeed::feedVariable)))
        return;
    // The first check is never withdrawn: every schedule() that gets here
    // yields one check 20 seconds later.
    detach(checkOnce(QPointer<MorvikUpdater>(this), &m_clock, m_lifetime));
    detach(repeat(QPointer<MorvikUpdater>(this), &m_clock, m_timer));
}

QCoro::Task<> MorvikUpdater::checkOnce(QPointer<MorvikUpdater> self, Clock* clock, CancelFlag lifetime)
{
    co_await clock->sleep(firstCheckDelay, lifetime);
    if (self)
        self->check(false);
}

QCoro::Task<> MorvikUpdater::repeat(QPointer<MorvikUpdater> self, Clock* clock, CancelFlag flag)
{
    while (true) {
        co_await clock->sleep(checkInterval, flag);
        if (!self || flag.isCancelled())
            co_return;
        self->check(false);
    }
}

void MorvikUpdater::check(bool userInitiated)
{
    // Told once only: what the open window says of the failed install is
    // not replaced behind the user's back.
    if (m_tellingInstallFailure && !userInitiated)
        return;
    m_tellingInstallFailure = false;
    switch (m_state.kind) {
    case UpdateState::Kind::Checking:
    case UpdateState::Kind::Downloading:
        if (userInitiated)
            Q_EMIT windowRequested();
        return;
    case UpdateState::Kind::Ready:
        Q_EMIT windowRequested();
        return;
    default:
        break;
    }
    const std::optional<QUrl> url = UpdateFeed::feedUrl(m_appID, m_host.environment);
    if (!url)
        return;
    setState(UpdateState::checking());
    if (userInitiated)
        Q_EMIT windowRequested();
    detach(runCheck(QPointer<MorvikUpdater>(this), *url, userInitiated, m_lifetime));
}

void MorvikUpdater::windowClosed()
{
    m_tellingInstallFailure = false;
}

QCoro::Task<> MorvikUpdater::runCheck(QPointer<MorvikUpdater> self, QUrl url, bool userInitiated, CancelFlag cancel)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Cache-Control", "no-cache");
    HttpOptions options;
    options.timeout = 20s;
    options.deadline = 60s;
    options.maxBody = maxFeedBytes;
    options.service = UpdateNetworkText::service();
    options.foreignRedirects = maxFeedRedirects;
    UpdateFeed::Reply reply;
    try {
        const HttpResponse response = co_await httpSend(request, "GET", {}, cancel, options);
        reply = {response.status, response.body, std::nullopt, response.url.isEmpty() ? url : response.url};
    } catch (const NetworkError& e) {
        const QUrl where = e.url().isEmpty() ? url : e.url();
        reply = {0, std::nullopt,
                 e.kind() == NetworkError::Kind::TooLarge ? UpdateNetworkText::tooLarge(where)
                                                          : UpdateNetworkText::detail(e.code(), where),
                 where};
    } catch (...) {
        reply = {0, std::nullopt, UpdateNetworkText::unreadable(url), url};
    }
    if (!self)
        co_return;
    self->m_lastChecked = self->m_clock.now();
    Q_EMIT self->lastCheckedChanged();
    // Every check ends in a state other than checking, however its answer
    // failed: a check left checking would refuse every check after it.
    UpdateFeed::Outcome outcome;
    try {
        outcome = UpdateFeed::judge(reply, self->m_appID, self->m_host.feedKey, currentBuild());
    } catch (...) {
        outcome = UpdateFeed::failed(UpdateNetworkText::unreadable(reply.url));
    }
    switch (outcome.kind) {
    case UpdateFeed::Outcome::Kind::UpToDate:
        self->setState(UpdateState::upToDate());
        co_return;
    case UpdateFeed::Outcome::Kind::Failed:
        self->setState(UpdateState::failed(outcome.message));
        co_return;
    case UpdateFeed::Outcome::Kind::Available:
        break;
    }
    // The release that the last swap could not put in place is not offered
    // or fetched again by itself: the failure stays what the window says.
    if (!userInitiated && self->m_installFailure && outcome.release.build == self->m_installFailure->build) {
        self->setState(UpdateState::failed(self->m_installFailure->message));
        co_return;
    }
    self->setState(UpdateState::available(outcome.release));
    if (self->testing()) {
        self->download();
        co_return;
    }
    if (!userInitiated && outcome.release.build == self->m_defaults.integer(skippedKey, 0))
        co_return;
    Q_EMIT self->windowRequested();
}

void MorvikUpdater::later()
{
    if (m_state.kind == UpdateState::Kind::Available)
        m_defaults.setValue(skippedKey, m_state.release.build);
    if (m_state.kind == UpdateState::Kind::Downloading) {
        const MorvikRelease release = m_state.release;
        m_defaults.setValue(skippedKey, release.build);
        m_download.cancel();
        setState(UpdateState::available(release));
    }
    Q_EMIT windowCloseRequested();
}

void MorvikUpdater::download()
{
    if (m_state.kind != UpdateState::Kind::Available)
        return;
    const MorvikRelease release = m_state.release;
    const std::optional<QUrl> url = UpdateFeed::archiveUrl(release, m_host.environment);
    if (!url)
        return;
    setState(UpdateState::downloading(release, 0));
    m_download = CancelFlag();
    detach(runDownload(QPointer<MorvikUpdater>(this), *url, release, m_download));
}

QCoro::Task<> MorvikUpdater::downloadDeadline(Clock* clock, CancelFlag download, CancelFlag deadline)
{
    co_await clock->sleep(archiveDeadline, download);
    deadline.cancel();
}

QCoro::Task<> MorvikUpdater::runDownload(QPointer<MorvikUpdater> self, QUrl url, MorvikRelease release,
                                         CancelFlag cancel)
{
    const QString archive = ArchiveDownload::newArchivePath();
    const auto progress = [self](double fraction) {
        if (self && self->m_state.kind == UpdateState::Kind::Downloading && !self->m_state.isUnpacking)
            self->setState(UpdateState::downloading(self->m_state.release, fraction));
    };
    // The deadline's sleep ends with the download (`fetching`).
    CancelFlag fetching;
    const int linkId = cancel.onCancel([fetching] { fetching.cancel(); });
    CancelFlag deadline;
    detach(downloadDeadline(&self->m_clock, fetching, deadline));
    const ArchiveDownload::Result fetched
        = co_await ArchiveDownload::fetch(url, archive, release.size, progress, cancel, deadline);
    cancel.forget(linkId);
    fetching.cancel();
    if (!self) {
        QFile::remove(archive);
        co_return;
    }
    if (!fetched.ok) {
        self->setState(UpdateState::failed(fetched.message));
        co_return;
    }

    self->setState(UpdateState::unpacking(release));
    const UpdateStager::Input input{archive,
                                    release,
                                    self->m_host.application,
                                    AppInfo::identifier().value_or(QString()),
                                    currentBuild(),
                                    self->m_host.executableName,
                                    self->m_appID,
                                    UpdateFeed::isDevelopmentTree(self->m_host.application)};
    // Hashing and unpacking run on a thread of their own.
    auto result = std::make_shared<UpdateStager::Result>();
    std::unique_ptr<QThread> worker(QThread::create([input, result] {
        lowerThreadPriority();
        *result = UpdateStager::stage(input);
        QFile::remove(input.archive);
    }));
    worker->start();
    co_await qCoro(worker.get()).waitForFinished();
    // Put off ("あとで") or gone meanwhile: what was staged goes again.
    if (!self || cancel.isCancelled()) {
        if (result->staged)
            FolderSwap::removeTree(QFileInfo(*result->staged).absolutePath());
        co_return;
    }
    if (!result->staged) {
        self->setState(UpdateState::failed(result->message));
        co_return;
    }
    self->m_staged = result->staged;
    self->setState(UpdateState::ready(release));
    if (self->testing())
        self->install(true);
}

void MorvikUpdater::install(bool restart)
{
    if (m_state.kind != UpdateState::Kind::Ready || !m_staged)
        return;
    // A build tree, or a folder that is not an installed application, is
    // never replaced by a release; the window says why.
    if (const std::optional<QString> refusal = swapRefusal()) {
        qInfo().noquote() << u"MorvikUpdater: not swapped: "_s + *refusal;
        return;
    }
    const QString failedMessage = u"新しい版を入れ替える準備ができませんでした。アプリはこのまま使えます"_s;
    if (!QFileInfo(m_host.swapTool).isExecutable()) {
        setState(UpdateState::failed(failedMessage));
        return;
    }
    if (m_swap.started() && m_swapFor == *m_staged) {
        // The script already waits for this release.
        if (restart && !m_swap.requestReopen(QDateTime::currentSecsSinceEpoch())) {
            setState(UpdateState::failed(failedMessage));
            return;
        }
    } else {
        const SwapScript::Arguments arguments{m_host.pid,
                                              m_host.application,
                                              *m_staged,
                                              QFileInfo(*m_staged).absolutePath(),
                                              restart,
                                              m_host.executableName,
                                              m_host.swapTool,
                                              m_appID,
                                              m_host.outcomeFile};
        SwapScript script;
        if (!script.start(m_appID, arguments)) {
            setState(UpdateState::failed(failedMessage));
            return;
        }
        m_swap = script;
        m_swapFor = *m_staged;
        // This swap records its own outcome; an earlier failure is history.
        if (!m_host.outcomeFile.isEmpty())
            SwapOutcome::clear(m_host.outcomeFile);
        if (m_installFailure) {
            m_installFailure.reset();
            Q_EMIT installFailureChanged();
        }
    }
    Q_EMIT windowCloseRequested();
    if (restart)
        Q_EMIT quitRequested();
}

} // namespace tessaly
