#pragma once

#include <QDate>
#include <QDateTime>

namespace tessaly::test {

class FakeGitHub;

// A large GitHub account for measuring: `issues` open issues in
// repositories of a hundred each (pushed an hour apart before
// `lastUpdated`), and `milestones` open milestones spread evenly over them.
// The issues were last updated a second apart, the last at `lastUpdated`:
// a fixed moment in the past, the same whenever the fake starts, so that a
// sync "since" an earlier one finds no change among them, as a restart
// finds an account that nobody touched in the meantime. The fake's `now`
// (the stamp of later edits) is left as it was. Issues
// carry labels, a milestone of their repository when it has one, a
// project every fourth, and two in five a due day between ten days before
// and thirty days after `today`; two in three milestones are due, around
// `today`. With `largeBody` the first issue's body is a Markdown text of
// that many characters (headings, paragraphs, lists, quotes, tables, code,
// links), as a long report holds.
class GitHubBenchData {
public:
    static constexpr int IssuesPerRepository = 100;
    static QDateTime lastUpdated();

    static void seed(FakeGitHub& github, QDate today, int issues, int milestones, qsizetype largeBody = 0);
    static QString largeBody(qsizetype size);
};

} // namespace tessaly::test
