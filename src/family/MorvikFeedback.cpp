#include "family/MorvikFeedback.h"

#include "core/Clock.h"
#include "core/Detach.h"
#include "core/Endpoints.h"
#include "core/JsonBudget.h"
#include "family/FeedbackFormState.h"
#include "family/MorvikFeedbackService.h"
#include "platform/AppInfo.h"
#include "platform/AppPaths.h"
#include "platform/SystemVersion.h"
#include "platform/UrlOpener.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <array>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tessaly {

namespace {
// Where an earlier version kept the sent list, in the settings.
const QString sentKey = u"MorvikFeedback.sent"_s;
const QString deviceKey = u"MorvikFeedback.device"_s;
const QString testVariable = u"MORVIK_FEEDBACK_TEST"_s;
// The list keeps the newest this many; status requests ask for as many.
constexpr qsizetype maxSent = 100;

QCoro::Task<std::optional<QString>> answer(std::optional<QString> message)
{
    co_return message;
}
} // namespace

MorvikFeedback& MorvikFeedback::shared()
{
    static MorvikFeedback* const client = new MorvikFeedback(UserDefaults::standard(), Clock::system());
    return *client;
}

QString MorvikFeedback::defaultSentPath()
{
    const QString folder = AppPaths::supportFolder();
    return folder.isEmpty() ? QString() : folder + u"/feedback-sent.json"_s;
}

MorvikFeedback::MorvikFeedback(UserDefaults& defaults, Clock& clock, QObject* parent)
    : MorvikFeedback(defaults, defaultSentPath(), clock, parent)
{
}

MorvikFeedback::MorvikFeedback(UserDefaults& defaults, QString sentPath, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_sentPath(std::move(sentPath))
    , m_clock(clock)
    , m_sent(loadSent())
    , m_form(new FeedbackFormState(*this, this))
{
}

QList<MorvikFeedback::Sent> MorvikFeedback::loadSent()
{
    if (!m_sentPath.isEmpty()) {
        AppPaths::removeLeftovers(m_sentPath);
        QFile file(m_sentPath);
        if (file.exists()) {
            // A file larger than its bound was not written here: it is not
            // read, and stays until the next change replaces it.
            QJsonValue stored;
            if (file.open(QIODevice::ReadOnly) && file.size() <= MaxSentFileBytes) {
                const QJsonDocument document = json::document(file.read(MaxSentFileBytes + 1));
                if (document.isArray())
                    stored = document.array();
            }
            // The list has moved already; an entry the settings still hold
            // (their write failed after the move) is left over.
            if (m_defaults.contains(sentKey))
                m_defaults.remove(sentKey);
            return Sent::decodeList(stored);
        }
    }

    // An earlier version kept the list in the settings: it moves into the
    // file once, as it was stored (an item that cannot be read stays until
    // the next change), or as much of its newest items as the file holds.
    if (!m_defaults.contains(sentKey))
        return {};
    const QJsonValue stored = m_defaults.value(sentKey);
    QList<Sent> list = Sent::decodeList(stored);
    if (m_sentPath.isEmpty())
        return list;
    QByteArray bytes;
    if (stored.isArray()) {
        bytes = QJsonDocument(stored.toArray()).toJson(QJsonDocument::Compact);
        if (bytes.size() > MaxSentFileBytes) {
            list = Sent::fitting(std::move(list), MaxSentFileBytes);
            bytes = QJsonDocument(Sent::encodeList(list)).toJson(QJsonDocument::Compact);
        }
    }
    // Nothing readable to move (not a list): the entry only goes.
    if (bytes.isEmpty() || writeSent(bytes))
        m_defaults.remove(sentKey);
    return list;
}

bool MorvikFeedback::writeSent(const QByteArray& bytes) const
{
    if (m_sentPath.isEmpty() || !AppPaths::ensurePrivateFolder(QFileInfo(m_sentPath).absolutePath()))
        return false;
    return AppPaths::writeAtomically(m_sentPath, bytes);
}

MorvikFeedback::~MorvikFeedback()
{
    m_lifetime.cancel();
}

void MorvikFeedback::setSent(QList<Sent> sent)
{
    // What the list shows is what the next start reads back.
    m_sent = Sent::fitting(std::move(sent), MaxSentFileBytes);
    writeSent(QJsonDocument(Sent::encodeList(m_sent)).toJson(QJsonDocument::Compact));
    Q_EMIT sentChanged();
}

void MorvikFeedback::configure(const QString& appID)
{
    configure(appID, QProcessEnvironment::systemEnvironment(), QCoreApplication::applicationDirPath());
}

void MorvikFeedback::configure(const QString& appID, const QProcessEnvironment& environment,
                               const QString& executableFolder)
{
    m_appID = appID;
    // Only a development build (run from the build tree) takes the hook.
    if (!(executableFolder + u'/').contains("/.build/"_L1) || !environment.contains(testVariable))
        return;
    detach(runTestHook(QPointer<MorvikFeedback>(this), environment.value(testVariable)));
}

QCoro::Task<> MorvikFeedback::runTestHook(QPointer<MorvikFeedback> self, QString text)
{
    const std::optional<QString> problem = co_await self->send(u"要望"_s, text, QString());
    if (!self)
        co_return;
    const QString outcome
        = problem ? *problem : u"送りました "_s + (self->m_sent.isEmpty() ? QString() : self->m_sent.constFirst().id);
    qInfo().noquote() << u"MorvikFeedback test: "_s + outcome;
    co_await self->m_clock.sleep(1s, self->m_lifetime);
    if (!self)
        co_return;
    self->showList();
    self->showForm();
}

QCoro::Task<std::optional<QString>> MorvikFeedback::send(QString kind, QString text, QString name)
{
    if (m_appID.isEmpty())
        return answer(MorvikFeedbackService::noDestinationMessage());
    const QJsonObject item{
        {u"app"_s, m_appID},
        {u"version"_s, version()},
        {u"os"_s, osVersion()},
        {u"kind"_s, kind},
        {u"text"_s, text},
        {u"name"_s, name},
        {u"device"_s, deviceIdentifier(m_defaults)},
    };
    return sendWith(QPointer<MorvikFeedback>(this), MorvikFeedbackService::postUrl(endpoints::feedback()), item,
                    std::move(kind), std::move(text), m_lifetime);
}

QCoro::Task<std::optional<QString>> MorvikFeedback::sendWith(QPointer<MorvikFeedback> self, QUrl url,
                                                             QJsonObject item, QString kind, QString text,
                                                             CancelFlag cancel)
{
    const FeedbackPostResult result = co_await MorvikFeedbackService::post(std::move(url), std::move(item), cancel);
    if (!result.accepted())
        co_return result.message;
    // The service took the item; a client that went meanwhile has no list
    // to put it in.
    if (!self)
        co_return std::nullopt;
    QList<Sent> list = self->m_sent;
    list.prepend(Sent{*result.id, self->m_clock.now(), kind, text, u"pending"_s, std::nullopt});
    if (list.size() > maxSent)
        list.resize(maxSent);
    self->setSent(std::move(list));
    co_return std::nullopt;
}

void MorvikFeedback::refresh()
{
    detach(fetchStatus());
}

QCoro::Task<> MorvikFeedback::fetchStatus()
{
    QStringList ids;
    for (qsizetype i = 0; i < std::min(m_sent.size(), maxSent); ++i)
        ids.append(m_sent[i].id);
    if (ids.isEmpty())
        return refreshWith(nullptr, std::nullopt, m_lifetime);
    return refreshWith(QPointer<MorvikFeedback>(this),
                       MorvikFeedbackService::statusUrl(endpoints::feedback(), deviceIdentifier(m_defaults), ids),
                       m_lifetime);
}

QCoro::Task<> MorvikFeedback::refreshWith(QPointer<MorvikFeedback> self, std::optional<QUrl> url, CancelFlag cancel)
{
    if (!self || !url)
        co_return;
    const std::optional<QList<QJsonObject>> items = co_await MorvikFeedbackService::status(std::move(*url), cancel);
    if (!self || !items)
        co_return;
    // Applied to the list as it is now: a send that ended meanwhile stays.
    QList<Sent> updated = Sent::withStatus(self->m_sent, *items);
    if (updated != self->m_sent)
        self->setSent(std::move(updated));
}

void MorvikFeedback::showForm()
{
    Q_EMIT formRequested();
}

void MorvikFeedback::showList()
{
    refresh();
    Q_EMIT listRequested();
}

bool MorvikFeedback::openIssue(const Sent& item)
{
    const std::optional<QUrl> link = item.issueLink();
    return link && UrlOpener::open(*link);
}

QString MorvikFeedback::appName()
{
    return AppInfo::displayName().value_or(QCoreApplication::applicationName());
}

QString MorvikFeedback::version()
{
    return AppInfo::versionText();
}

QString MorvikFeedback::osVersion()
{
    return SystemVersion::text();
}

QString MorvikFeedback::deviceIdentifier(UserDefaults& defaults)
{
    // Only the length is looked at, so an identifier stored by another
    // member of the tool family keeps working whatever its letters.
    const std::optional<QString> stored = defaults.string(deviceKey);
    if (stored && stored->size() == 32)
        return *stored;
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof(words));
    const QString device = QString::fromLatin1(bytes.toHex());
    defaults.setValue(deviceKey, device);
    return device;
}

} // namespace tessaly
