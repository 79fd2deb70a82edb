#pragma once

#include <QDate>

namespace tessaly::test {

class FakeGitHub;

// A large GitHub account for measuring: `issues` open issues in
// repositories of a hundred each (pushed an hour apart before the fake's
// `now`), and `milestones` open milestones spread evenly over them. Issues
// carry labels, a milestone of their repository when it has one, a
// project every fourth, and two in five a due day between ten days before
// and thirty days after `today`; two in three milestones are due, around
// `today`. With `largeBody` the first issue's body is a Markdown text of
// that many characters (headings, paragraphs, lists, quotes, tables, code,
// links), as a long report holds.
class GitHubBenchData {
public:
    static constexpr int IssuesPerRepository = 100;

    static void seed(FakeGitHub& github, QDate today, int issues, int milestones, qsizetype largeBody = 0);
    static QString largeBody(qsizetype size);
};

} // namespace tessaly::test
