// Feeds arbitrary JSON to every strict decoder of the application's
// records, at every depth: each object of the document (the document
// itself, the members that are objects, the objects in its arrays, and so
// on down) is read as an event, a calendar, a page of either, an issue, a
// milestone, a repository, a comment, a device code, a sent feedback item, a
// release record, a Zoom meeting and Zoom and Google token replies. Each
// decoder either reads the object or throws JsonError (or answers empty),
// and whatever reads keeps its promise: the records the application writes
// come back the same once written and read again.
//
// With the dictionary beside it (json_records.dict: JSON's tokens and the
// records' member names) the fuzzer builds such objects quickly.
#include "FuzzText.h"
#include "core/Json.h"
#include "family/MorvikFeedbackSent.h"
#include "github/GitHubAPI.h"
#include "github/GitHubDeviceCode.h"
#include "github/GitHubIssue.h"
#include "github/GitHubMilestone.h"
#include "github/IssueComment.h"
#include "github/RepoSummary.h"
#include "google/CalendarInfo.h"
#include "google/CalendarListPage.h"
#include "google/EventDraft.h"
#include "google/GoogleAuth.h"
#include "google/RawEvent.h"
#include "google/RawEventPage.h"
#include "meetings/ZoomAPI.h"
#include "meetings/ZoomAuth.h"
#include "update/MorvikRelease.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

using namespace tessaly;
using namespace Qt::StringLiterals;
using tessaly::fuzz::check;

namespace {

// Objects nest deeper than any record; beyond this only the walk would cost.
constexpr int maxDepth = 8;

template <typename Decode>
void attempt(Decode decode)
{
    try {
        decode();
    } catch (const JsonError&) {
    }
}

void decodeAll(const JsonObject& object)
{
    const QByteArray text = QJsonDocument(object.raw()).toJson(QJsonDocument::Compact);
    CalendarInfo calendar;
    calendar.id = u"fuzz@example.com"_s;

    attempt([&] {
        const RawEvent raw = RawEvent::fromJson(object);
        if (const std::optional<CalendarEvent> event = raw.event(calendar))
            (void)EventDraft(*event).body();
    });
    attempt([&] {
        const CalendarInfo info = CalendarInfo::fromJson(object);
        (void)info.shownName();
    });
    attempt([&] { (void)RawEventPage::fromJson(object); });
    attempt([&] { (void)CalendarListPage::parse(text); });
    attempt([&] {
        const GitHubIssue issue = GitHubIssue::fromJson(object);
        check(GitHubIssue::fromJson(JsonObject(issue.toJson())) == issue);
    });
    attempt([&] {
        const GitHubMilestone milestone = GitHubMilestone::fromJson(object);
        check(GitHubMilestone::fromJson(JsonObject(milestone.toJson())) == milestone);
    });
    attempt([&] {
        const GitHubIssue issue = GitHubAPI::issueFromReply(object, u"acme/widgets"_s).issue;
        check(GitHubIssue::fromJson(JsonObject(issue.toJson())) == issue);
    });
    attempt([&] {
        const GitHubMilestone milestone = GitHubAPI::milestoneFromReply(object, u"acme/widgets"_s);
        check(GitHubMilestone::fromJson(JsonObject(milestone.toJson())) == milestone);
    });
    attempt([&] { (void)RepoSummary::fromReply(object); });
    attempt([&] { (void)IssueComment::fromReply(object); });
    attempt([&] { (void)GitHubDeviceCode::fromJson(object); });
    attempt([&] { (void)ZoomAPI::decodeMeeting(text); });
    attempt([&] { (void)ZoomAuth::decodeTokenReply(text); });
    attempt([&] { (void)GoogleAuth::decodeTokenResponse(text); });

    if (const std::optional<MorvikFeedbackSent> sent = MorvikFeedbackSent::fromJson(object.raw()))
        check(MorvikFeedbackSent::fromJson(sent->toJson()) == sent);
    if (const std::optional<MorvikRelease> release = MorvikRelease::decode(text))
        check(MorvikRelease::decode(QJsonDocument(release->encode()).toJson()) == release);
}

void walk(const QJsonValue& value, int depth)
{
    if (depth > maxDepth)
        return;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        decodeAll(JsonObject(object));
        for (auto it = object.begin(); it != object.end(); ++it)
            walk(it.value(), depth + 1);
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (const QJsonValue& element : array)
            walk(element, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isObject())
        walk(document.object(), 0);
    else if (document.isArray())
        walk(document.array(), 0);
    return 0;
}
