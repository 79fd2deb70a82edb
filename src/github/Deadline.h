#pragma once

#include "github/GitHubIssue.h"
#include "github/GitHubMilestone.h"

#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace tessaly {

// A due item: an open issue with a due day, or an open milestone with a due
// date. Equal when of the same kind with equal records; an issue never
// equals a milestone, even with the same id.
class Deadline {
public:
    enum class Kind { Issue, Milestone };

    Deadline(GitHubIssue issue) : m_item(std::make_shared<const Item>(std::move(issue))) {}
    Deadline(GitHubMilestone milestone) : m_item(std::make_shared<const Item>(std::move(milestone))) {}
    // Copies share the record (the due list, its sections and its views
    // hold thousands of copies); a moved-from item stays whole.
    Deadline(const Deadline&) = default;
    Deadline& operator=(const Deadline&) = default;

    Kind kind() const { return m_item->index() == 0 ? Kind::Issue : Kind::Milestone; }
    const GitHubIssue* issue() const { return std::get_if<GitHubIssue>(m_item.get()); }
    const GitHubMilestone* milestone() const { return std::get_if<GitHubMilestone>(m_item.get()); }

    // The record's node id.
    QString id() const;
    // "yyyy-MM-dd": an issue's marker day as stored; a milestone's UTC day.
    std::optional<QString> due() const;
    // "widgets#42" for an issue, "⚑ widgets" for a milestone.
    QString label() const;
    // The same of a record not (yet) made a due item.
    static QString issueLabel(const GitHubIssue& issue);
    static QString milestoneLabel(const GitHubMilestone& milestone);

    bool operator==(const Deadline& other) const { return m_item == other.m_item || *m_item == *other.m_item; }

private:
    using Item = std::variant<GitHubIssue, GitHubMilestone>;
    std::shared_ptr<const Item> m_item;
};

size_t qHash(const Deadline& deadline, size_t seed = 0);

} // namespace tessaly
