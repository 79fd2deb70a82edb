// Feeds arbitrary bytes to the decoding of GitHub's answers: the nodes of the
// repository, issue, milestone and comment listings, and the device-code
// answer of the sign-in. Each node decoder gets the object itself and every
// object of its "nodes" list. Decoding either succeeds or throws JsonError;
// whatever decodes must survive the cache file unchanged (written, read
// back), and the due item made of it must not crash.
#include "core/Json.h"
#include "github/Deadline.h"
#include "github/GitHubAPI.h"
#include "github/GitHubDeviceCode.h"
#include "github/GitHubModel.h"
#include "github/IssueComment.h"
#include "github/RepoSummary.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

const QString repository = u"acme/widgets"_s;

void mustSurviveTheCache(const GitHubModel::Cache& cache)
{
    const QByteArray written = GitHubModel::encodeCache(cache);
    const std::optional<GitHubModel::Cache> back = GitHubModel::readCache(written);
    if (!back || !(*back == cache)) {
        std::fprintf(stderr, "a decoded answer does not come back from the cache file:\n%s\n", written.constData());
        std::abort();
    }
}

void decodeNode(const JsonObject& node)
{
    try {
        (void)RepoSummary::fromReply(node);
    } catch (const JsonError&) {
    }
    try {
        (void)IssueComment::fromReply(node);
    } catch (const JsonError&) {
    }
    try {
        const GitHubAPI::ListedIssue listed = GitHubAPI::issueFromReply(node, repository);
        const Deadline due(listed.issue);
        (void)due.label();
        (void)due.due();
        GitHubModel::Cache cache;
        cache.syncedAt = QDateTime(QDate(2026, 12, 9), QTime(0, 0), Qt::UTC);
        cache.issues = {listed.issue};
        mustSurviveTheCache(cache);
    } catch (const JsonError&) {
    }
    try {
        const GitHubMilestone milestone = GitHubAPI::milestoneFromReply(node, repository);
        const Deadline due(milestone);
        (void)due.label();
        (void)due.due();
        GitHubModel::Cache cache;
        cache.syncedAt = QDateTime(QDate(2026, 12, 9), QTime(0, 0), Qt::UTC);
        cache.milestones = {milestone};
        mustSurviveTheCache(cache);
    } catch (const JsonError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    JsonObject top;
    try {
        top = JsonObject::parse(bytes);
    } catch (const JsonError&) {
        return 0;
    }
    try {
        (void)GitHubDeviceCode::fromJson(top);
    } catch (const JsonError&) {
    }
    decodeNode(top);
    try {
        if (const auto nodes = top.optArray("nodes"_L1)) {
            for (qsizetype i = 0; i < nodes->size(); ++i) {
                if (nodes->at(i).isObject())
                    decodeNode(JsonObject(nodes->at(i).toObject(), u"nodes[%1]"_s.arg(i)));
            }
        }
    } catch (const JsonError&) {
    }
    return 0;
}
