#pragma once

#include "github/GitHubIssue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace tessaly {

// The lower-cased texts the issue search looks in, made once for a list of
// issues (on any thread) and kept beside it, so that a key typed into the
// search lowers nothing: each issue's repository (one string for all the
// issues of a repository) and its title (the title itself where lowering
// changes nothing, as for most Japanese titles).
class IssueSearchTexts {
public:
    IssueSearchTexts() = default;
    explicit IssueSearchTexts(const QList<GitHubIssue>& issues);

    qsizetype size() const { return m_titles.size(); }
    const QString& repo(qsizetype index) const { return m_repos[m_repoOf[index]]; }
    const QString& title(qsizetype index) const { return m_titles[index]; }
    // After the issue at `index` of the list changed.
    void update(qsizetype index, const GitHubIssue& issue);

private:
    qsizetype repoIndex(const QString& repo);

    QStringList m_repos;     // lowered, each once
    QList<qint32> m_repoOf;  // for each issue, its repository in m_repos
    QStringList m_titles;
};

// A search of the issue list: an issue matches when its text
// repo + "#" + number + " " + title, lower-cased, holds every word of the
// query, which is lower-cased and split at the space character (U+0020)
// only, empty pieces dropped. A query without words matches every issue.
class IssueSearch {
public:
    explicit IssueSearch(const QString& query);

    bool isEmpty() const { return m_words.isEmpty(); }
    // Whether the issue matches; its text lowered on the way.
    bool matches(const GitHubIssue& issue) const;
    // The same with the texts made for its list (`index` is the issue's
    // place there).
    bool matches(const GitHubIssue& issue, const IssueSearchTexts& texts, qsizetype index) const;

private:
    bool holdsAll(const GitHubIssue& issue, QStringView repo, QStringView title) const;

    QString m_lowered;
    QList<QStringView> m_words; // into m_lowered
};

} // namespace tessaly
