/*
 * Builds an issue comment from a GraphQL reply object and hashes it over the same fields that its
 * equality compares.
 */
#include "github/IssueComment.h"

#include "core/IsoDate.h"
#include "github/StoredForm.h"

using namespace Qt::StringLiterals;

namespace tessaly {

IssueComment IssueComment::fromReply(const JsonObject& o)
{
    IssueComment comment;
    comment.id = o.string("id"_L1);
    comment.body = o.string("body"_L1);
    comment.createdAt = IsoDate::read(o, "createdAt"_L1);
    comment.url = o.string("url"_L1);
    // Without an author object the field stays unset, and no login is asked for.
    if (const auto author = o.optObject("author"_L1))
        comment.author = Author{author->string("login"_L1)};
    return comment;
}

size_t qHash(const IssueComment& c, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, c.id);
    seed = combine(seed, c.body);
    seed = combine(seed, c.createdAt);
    seed = combine(seed, c.url);
    // The login covers the whole author, being its only field.
    return StoredForm::hashOptional(seed, c.author ? std::optional(c.author->login) : std::nullopt);
}

} // namespace tessaly
