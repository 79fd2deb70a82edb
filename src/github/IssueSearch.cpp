/*
 * Matches issues against a typed query by substring search in lower-cased text. IssueSearchTexts
 * lowers a list's repositories and titles ahead of time, while IssueSearch lowers and splits the
 * query; both matches overloads end in holdsAll and differ only in where the lowered texts come
 * from. The texts are found by the issue's place in the list, so they have to follow its order and
 * be updated when an issue changes.
 */
#include "github/IssueSearch.h"

#include <QHash>
#include <QVarLengthArray>

#include <charconv>

namespace tessaly {

IssueSearchTexts::IssueSearchTexts(const QList<GitHubIssue>& issues)
{
    // Thousands of issues share a few repositories: each lowered once.
    QHash<QString, qint32> repos;
    m_repoOf.reserve(issues.size());
    m_titles.reserve(issues.size());
    for (const GitHubIssue& issue : issues) {
        auto it = repos.constFind(issue.repo);
        if (it == repos.constEnd())
            it = repos.insert(issue.repo, qint32(repoIndex(issue.repo)));
        m_repoOf.append(*it);
        m_titles.append(issue.title.toLower());
    }
}

qsizetype IssueSearchTexts::repoIndex(const QString& repo)
{
    const QString lowered = repo.toLower();
    // Names that differ only in case share one entry. The constructor's hash is keyed by the name
    // as spelled, so this scan has to compare the lowered form.
    for (qsizetype i = m_repos.size() - 1; i >= 0; --i) {
        if (m_repos[i] == lowered)
            return i;
    }
    m_repos.append(lowered);
    return m_repos.size() - 1;
}

void IssueSearchTexts::update(qsizetype index, const GitHubIssue& issue)
{
    m_repoOf[index] = qint32(repoIndex(issue.repo));
    m_titles[index] = issue.title.toLower();
}

// The words are views into m_lowered, which therefore has to be initialized first and left
// unaltered afterwards.
IssueSearch::IssueSearch(const QString& query)
    : m_lowered(query.toLower())
    , m_words(QStringView(m_lowered).split(u' ', Qt::SkipEmptyParts))
{
}

bool IssueSearch::matches(const GitHubIssue& issue) const
{
    if (m_words.isEmpty())
        return true;
    return holdsAll(issue, issue.repo.toLower(), issue.title.toLower());
}

bool IssueSearch::matches(const GitHubIssue& issue, const IssueSearchTexts& texts, qsizetype index) const
{
    if (m_words.isEmpty())
        return true;
    return holdsAll(issue, texts.repo(index), texts.title(index));
}

bool IssueSearch::holdsAll(const GitHubIssue& issue, QStringView repo, QStringView title) const
{
    // A word holds no space, and the text's only space stands between the
    // number and the title: a word lies within "repo#number" or within
    // the title, never across both.
    QVarLengthArray<QChar, 96> head;
    for (const QStringView word : m_words) {
        if (title.contains(word))
            continue;
        // Built for the first word the title lacks, then reused: the "#" keeps it from being empty
        // again. For "org/app" and 312, the words "app#3" and "12" both match.
        if (head.isEmpty()) {
            head.append(repo.data(), repo.size());
            head.append(u'#');
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, issue.number).ptr;
            for (const char* digit = digits; digit != end; ++digit)
                head.append(QLatin1Char(*digit));
        }
        if (!QStringView(head.constData(), head.size()).contains(word))
            return false;
    }
    return true;
}

} // namespace tessaly
