// Feeds arbitrary bytes to the settings file and reads it as the
// application does at start: the typed readings, the notification settings
// with the reminders and digests built from them, the consent record, the
// list of sent feedback, the invitation template and the remembered clones.
// Nothing may crash; a damaged file leaves
// the defaults, and the sent list comes back the same once written.
#include "FuzzText.h"
#include "family/ConsentGate.h"
#include "family/MorvikConsent.h"
#include "family/MorvikFeedbackSent.h"
#include "github/Deadline.h"
#include "github/ScrivelLink.h"
#include "google/CalendarEvent.h"
#include "meetings/InviteTemplate.h"
#include "notify/DigestStage.h"
#include "notify/NotifySettings.h"
#include "notify/ReminderStage.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tessaly;
using namespace Qt::StringLiterals;
using tessaly::fuzz::check;

namespace {

QTemporaryDir* home = nullptr;

const QDateTime now(QDate(2026, 12, 9), QTime(8, 30), Qt::UTC);

CalendarEvent event()
{
    CalendarEvent e;
    e.id = u"fuzz@example.com/abc"_s;
    e.calendarID = u"fuzz@example.com"_s;
    e.title = u"定例"_s;
    e.start = now.addSecs(3600);
    e.end = now.addSecs(5400);
    e.meetingURL = QUrl(u"https://meet.example.com/abc"_s);
    return e;
}

Deadline due()
{
    GitHubIssue issue;
    issue.id = u"I_1"_s;
    issue.repo = u"acme/widgets"_s;
    issue.number = 12;
    issue.title = u"締め切り"_s;
    issue.url = u"https://github.com/acme/widgets/issues/12"_s;
    issue.updatedAt = now;
    issue.due = u"2026-12-10"_s;
    return Deadline(issue);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A home of its own: the settings file, and a ~/Developer without clones.
    // In memory when the system has such a folder: the file is written for
    // every input.
    const QString shm = u"/dev/shm"_s;
    const bool inMemory = QFileInfo(shm).isDir() && QFileInfo(shm).isWritable();
    home = inMemory ? new QTemporaryDir(shm + u"/tessaly-fuzz-XXXXXX"_s) : new QTemporaryDir();
    if (!home->isValid())
        std::abort();
    std::atexit([] { delete home; });
    qputenv("HOME", home->path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home->path() + u"/config"_s).toUtf8());
    QDir().mkpath(home->path() + u"/config/Tessaly"_s);
    QDir().mkpath(home->path() + u"/Developer"_s);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UserDefaults& defaults = UserDefaults::standard();
    {
        QFile file(defaults.filePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    defaults.reload();

    for (const QString& key : {u"notifyEvents"_s, u"weekStart"_s, u"MorvikConsent"_s, u"scrivelRepoPaths"_s}) {
        (void)defaults.integer(key);
        (void)defaults.boolean(key);
        (void)defaults.string(key);
        (void)defaults.stringList(key);
        (void)defaults.object(key);
    }

    const int minutes = NotifySettings::minutes();
    (void)NotifySettings::events();
    (void)NotifySettings::dues();
    const QList<CalendarEvent> events{event()};
    for (const NotificationRequest& request : ReminderStage::requests(now, events, events, events, minutes))
        check(!request.identifier.isEmpty());
    const QList<NotificationRequest> digests = DigestStage::requests(
        now, {due()}, NotifySettings::dueHour(), NotifySettings::dueMinute(), NotifySettings::dayBefore());
    for (const NotificationRequest& request : digests)
        check(request.identifier.startsWith(DigestStage::prefix));

    const bool accepted = MorvikConsent::accepted(defaults);
    check(ConsentGate::initialValue(defaults, QProcessEnvironment()) == accepted);

    const QList<MorvikFeedbackSent> sent = MorvikFeedbackSent::decodeList(defaults.value(u"MorvikFeedback.sent"_s));
    for (const MorvikFeedbackSent& item : sent) {
        (void)item.standingText();
        if (const std::optional<QUrl> link = item.issueLink())
            check(link->scheme() == QLatin1String("https") && !link->host().isEmpty());
    }
    check(MorvikFeedbackSent::decodeList(MorvikFeedbackSent::encodeList(sent)) == sent);

    const QString invite = InviteTemplate::current(defaults);
    check(!invite.trimmed().isEmpty());
    (void)InviteTemplate::render(event(), invite);

    if (const std::optional<QString> folder = ScrivelLink::folder(u"acme/widgets"_s))
        (void)folder->size();
    return 0;
}
