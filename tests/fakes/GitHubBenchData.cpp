/*
 * Fills a FakeGitHub with repositories, milestones and issues for benchmarks. seed() derives
 * titles, labels, due days and milestones from running numbers, not from chance, so equal
 * arguments describe equal data. It borrows the fake's clock to stamp the issues and puts it back
 * at the end.
 */
#include "fakes/GitHubBenchData.h"

#include "fakes/FakeGitHub.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly::test {

QString GitHubBenchData::largeBody(qsizetype size)
{
    QString text;
    // Appends whole blocks until the text is long enough, then cuts it to `size` UTF-16 units,
    // which may end it inside a block. Encoded as UTF-8 it is longer, as Japanese characters take
    // three bytes.
    for (int i = 0; text.size() < size; ++i)
        text += u"## 手順 %1\n\n"
                u"ログイン画面が**表示されない**ことがある。`make -j%1` のあと *再起動* で直る (#%1)。\n"
                u"詳細は https://example.com/issues/%1 と [手順書](https://example.com/docs/%1) を参照。\n\n"
                u"- [x] 調査\n- [ ] 修正 **急ぎ**\n  - 確認 _丁寧に_\n1. 一つ目\n2. 二つ目\n\n"
                u"> 引用された **報告**\n> > 入れ子の引用\n\n"
                u"| 項目 | 値 |\n| :-- | --: |\n| 件数 | %1 |\n\n"
                u"```\nlet value = %1\n```\n\n---\n\n"_s.arg(i);
    text.truncate(size);
    return text;
}

QDateTime GitHubBenchData::lastUpdated()
{
    return QDateTime(QDate(2025, 6, 2), QTime(9, 0), Qt::UTC);
}

void GitHubBenchData::seed(FakeGitHub& fake, QDate today, int issues, int milestones, qsizetype largeBody)
{
    // Each issue added is stamped a second after the one before.
    const QDateTime resume = fake.now;
    fake.now = lastUpdated().addSecs(-issues);
    const QStringList kinds{u"表示の崩れ"_s, u"Fix crash on start"_s, u"設定の見直し"_s, u"Docs: new page"_s};
    // Rounds up, so a partly filled repository counts; with no issues there is still one.
    const int repositories = std::max(1, (issues + IssuesPerRepository - 1) / IssuesPerRepository);
    for (int r = 0; r < repositories; ++r) {
        const QString repo = u"org%1/project-%2"_s.arg(r % 7).arg(r);
        fake.addRepo(repo, lastUpdated().addSecs(-r * 3600));
        // The first repositories take the remainder: 10 milestones over 4 repositories give 3, 3,
        // 2 and 2.
        const int own = milestones / repositories + (r < milestones % repositories ? 1 : 0);
        for (int m = 0; m < own; ++m) {
            // Every third milestone has no due date. In the first repository the others fall at
            // today -3, +4, +18 and so on, so some are overdue.
            const auto due = m % 3 == 2 ? std::nullopt
                                        : std::optional(QDateTime(today.addDays(m * 7 - 3 + r % 5), QTime(7, 0), Qt::UTC));
            fake.addMilestone(repo, u"Sprint %1"_s.arg(m + 1), due).description = u"マイルストーンの説明"_s;
        }
        const int last = std::min(issues, (r + 1) * IssuesPerRepository);
        for (int n = r * IssuesPerRepository; n < last; ++n) {
            QString body = n == 0 && largeBody > 0 ? GitHubBenchData::largeBody(largeBody)
                                                   : u"## 内容\n\n%1 の詳しい説明。\r\nSecond line."_s.arg(n);
            // The offset runs from 10 days ago (n = 0) to 26 days ahead (n = 36).
            if (n % 5 < 2) // two in five have a due day
                body += u"\n\n<!-- tessaly-due: "_s + today.addDays(n % 40 - 10).toString(Qt::ISODate) + u" -->"_s;
            FakeGitHub::Issue& issue = fake.addIssue(repo, kinds[n % kinds.size()] + u' ' + QString::number(n), body);
            issue.labels = {u"bug"_s, u"p%1"_s.arg(n % 3)};
            // Milestone numbers are taken to start at 1: with 3 of them, issue 4 gets number 2.
            // The test also avoids a remainder by zero.
            if (own > 0)
                issue.milestone = 1 + n % own;
            if (n % 4 == 0)
                issue.projects = {u"ロードマップ"_s};
        }
    }
    fake.now = resume;
}

} // namespace tessaly::test
