/*
 * Turns an issue into the JSON object it is stored as, reads it back, and hashes it. The keys
 * written and read must stay the same pair by pair, and a new field needs a line in the writer,
 * the reader and the hash, while the defaulted == picks it up unaided.
 */
#include "github/GitHubIssue.h"

#include "github/StoredForm.h"

using namespace Qt::StringLiterals;

namespace tessaly {

QString GitHubIssue::repoName() const
{
    return StoredForm::repoName(repo);
}

QJsonObject GitHubIssue::toJson() const
{
    QJsonObject o{
        {"id"_L1, id},
        {"repo"_L1, repo},
        {"number"_L1, number},
        {"title"_L1, title},
        {"url"_L1, url},
        {"updatedAt"_L1, StoredForm::seconds(updatedAt)},
    };
    if (due)
        o.insert("due"_L1, *due);
    if (labels)
        o.insert("labels"_L1, StoredForm::strings(*labels));
    if (milestone)
        o.insert("milestone"_L1, *milestone);
    if (projects)
        o.insert("projects"_L1, StoredForm::strings(*projects));
    // Tests whether a value is there, not what it is: closed == false is still written as false,
    // and only none leaves the key out.
    if (closed)
        o.insert("closed"_L1, *closed);
    return o;
}

GitHubIssue GitHubIssue::fromJson(const JsonObject& o)
{
    GitHubIssue issue;
    issue.id = o.string("id"_L1);
    issue.repo = o.string("repo"_L1);
    issue.number = o.integer("number"_L1);
    issue.title = o.string("title"_L1);
    issue.url = o.string("url"_L1);
    issue.updatedAt = StoredForm::instant(o, "updatedAt"_L1);
    issue.due = o.optString("due"_L1);
    issue.labels = StoredForm::optStrings(o, "labels"_L1);
    issue.milestone = o.optString("milestone"_L1);
    issue.projects = StoredForm::optStrings(o, "projects"_L1);
    issue.closed = o.optBoolean("closed"_L1);
    return issue;
}

size_t qHash(const GitHubIssue& i, size_t seed)
{
    // Equality compares the whole issue, not just its id, so two copies of one issue with
    // different titles are unequal and may hash apart.
    QtPrivate::QHashCombine combine;
    seed = combine(seed, i.id);
    seed = combine(seed, i.repo);
    seed = combine(seed, i.number);
    seed = combine(seed, i.title);
    seed = combine(seed, i.url);
    seed = combine(seed, i.updatedAt);
    seed = StoredForm::hashOptional(seed, i.due);
    seed = StoredForm::hashOptional(seed, i.labels);
    seed = StoredForm::hashOptional(seed, i.milestone);
    seed = StoredForm::hashOptional(seed, i.projects);
    seed = StoredForm::hashOptional(seed, i.closed);
    return seed;
}

} // namespace tessaly
