/*
 * Stores a milestone as a JSON object, restores it from one, and hashes it over the same fields
 * that == compares. An optional field that is none gets no key, which the reader takes as none
 * again.
 */
#include "github/GitHubMilestone.h"

#include "github/StoredForm.h"

using namespace Qt::StringLiterals;

namespace tessaly {

QString GitHubMilestone::repoName() const
{
    return StoredForm::repoName(repo);
}

QJsonObject GitHubMilestone::toJson() const
{
    QJsonObject o{
        {"id"_L1, id},
        {"repo"_L1, repo},
        {"title"_L1, title},
        {"url"_L1, url},
        {"openIssues"_L1, openIssues},
    };
    if (dueOn)
        o.insert("dueOn"_L1, StoredForm::seconds(*dueOn));
    // Presence decides here, so a number of 0 would be written too.
    if (number)
        o.insert("number"_L1, *number);
    if (description)
        o.insert("description"_L1, *description);
    if (updatedAt)
        o.insert("updatedAt"_L1, StoredForm::seconds(*updatedAt));
    return o;
}

GitHubMilestone GitHubMilestone::fromJson(const JsonObject& o)
{
    // Filled locally, so when a required field throws, the caller gets no half-read milestone.
    GitHubMilestone m;
    m.id = o.string("id"_L1);
    m.repo = o.string("repo"_L1);
    m.title = o.string("title"_L1);
    m.dueOn = StoredForm::optInstant(o, "dueOn"_L1);
    m.url = o.string("url"_L1);
    m.openIssues = o.integer("openIssues"_L1);
    m.number = o.optInteger("number"_L1);
    m.description = o.optString("description"_L1);
    m.updatedAt = StoredForm::optInstant(o, "updatedAt"_L1);
    return m;
}

size_t qHash(const GitHubMilestone& m, size_t seed)
{
    // The seed runs through every step, so the order of the fields is part of the result. The
    // count of open issues and the update time take part, so a changed milestone must not stay in
    // a hash container under its old hash.
    QtPrivate::QHashCombine combine;
    seed = combine(seed, m.id);
    seed = combine(seed, m.repo);
    seed = combine(seed, m.title);
    seed = StoredForm::hashOptional(seed, m.dueOn);
    seed = combine(seed, m.url);
    seed = combine(seed, m.openIssues);
    seed = StoredForm::hashOptional(seed, m.number);
    seed = StoredForm::hashOptional(seed, m.description);
    seed = StoredForm::hashOptional(seed, m.updatedAt);
    return seed;
}

} // namespace tessaly
