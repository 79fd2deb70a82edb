/*
 * Fills the fake with a fixed set of repositories, milestones, issues and comments whose due dates
 * are counted from a given day, so that overdue, current and later items are there whenever it
 * runs. Milestones come before the issues that refer to them by number, and comments come last
 * because they need the ids of two issues.
 */
#include "fakes/FakeGitHub.h"

using namespace Qt::StringLiterals;

namespace tessaly::test {

namespace {
// Appends the marker after one blank line: "x" due on 9 December 2026 becomes "x", an empty line,
// then "<!-- tessaly-due: 2026-12-09 -->". Pass the line end the text itself uses, or the body
// will mix two kinds.
QString withDue(const QString& text, QDate day, const QString& lineEnd = u"\n"_s)
{
    return text + lineEnd + lineEnd + u"<!-- tessaly-due: "_s + day.toString(u"yyyy-MM-dd"_s) + u" -->"_s;
}

// GitHub keeps a milestone's due date as an instant early on that UTC day.
QDateTime dueInstant(QDate day)
{
    return QDateTime(day, QTime(7, 0), Qt::UTC);
}
} // namespace

// Appends to what is there, and the milestone numbers below count on starting at 1, so call it
// once on an empty fake. Edit times come from `now`, not from `today`.
void FakeGitHub::seedDemo(QDate today)
{
    login = u"demo"_s;
    const QDateTime morning(today, QTime(0, 0), Qt::UTC);
    addRepo(u"morvik/tessaly"_s, morning.addSecs(-2 * 3600));
    addRepo(u"morvik/scrivel"_s, morning.addDays(-3));
    addRepo(u"acme/widgets"_s, morning.addDays(-10));
    addRepo(u"acme/old-site"_s, morning.addDays(-400)).archived = true;
    addRepo(u"demo/notes"_s);

    // The reference is used before the next addMilestone(), which may move the list.
    Milestone& v12 = addMilestone(u"morvik/tessaly"_s, u"v1.2"_s, dueInstant(today.addDays(7)));
    v12.description = u"週表示と締め切りの仕上げ"_s;
    addMilestone(u"morvik/tessaly"_s, u"v2.0"_s);
    addMilestone(u"morvik/scrivel"_s, u"ベータ版"_s, dueInstant(today.addDays(14)));
    addMilestone(u"acme/widgets"_s, u"Sprint 7"_s, dueInstant(today.addDays(3)));

    // `i` is pointed at the new issue after each add, since the earlier pointer may dangle by
    // then.
    Issue* i = &addIssue(u"morvik/tessaly"_s, u"週表示で終日予定が重なる"_s,
                         withDue(u"終日の予定が 3 つ以上あると帯からはみ出します。"_s, today.addDays(2)));
    i->labels = {u"bug"_s};
    // This is the number within the issue's own repository, so 1 means v1.2 here but Sprint 7 in
    // acme/widgets.
    i->milestone = 1;
    i = &addIssue(u"morvik/tessaly"_s, u"GitHub の締め切りを週に出す"_s,
                  withDue(u"## やること\n\n- イシューの締め切り\n- マイルストーンの期日"_s, today.addDays(5)));
    i->labels = {u"enhancement"_s};
    i->milestone = 1;
    i->projects = {u"ロードマップ"_s};
    // The id is copied because `i` moves on before the comments are added.
    const QString roadmapIssue = i->id;
    i = &addIssue(u"morvik/tessaly"_s, u"設定画面の文言を見直す"_s, u"「通知」の説明が長すぎます。"_s);
    i->labels = {u"docs"_s};
    i = &addIssue(u"morvik/tessaly"_s, u"通知の時刻がずれる"_s,
                  withDue(u"朝のまとめが 1 時間遅れて届きます。"_s, today.addDays(-1)));
    i->labels = {u"bug"_s, u"notify"_s};
    i = &addIssue(u"morvik/tessaly"_s, u"初回起動の同意画面"_s, u"済み"_s);
    i->closed = true;
    i->milestone = 1;

    i = &addIssue(u"morvik/scrivel"_s, u"Markdown の表を描く"_s,
                  withDue(u"表の罫線と揃えに対応する。"_s, today.addDays(10)));
    i->milestone = 1;
    i->projects = {std::nullopt, u"ロードマップ"_s};
    addIssue(u"morvik/scrivel"_s, u"貼り付けた画像の大きさ"_s); // no body: ""

    i = &addIssue(u"acme/widgets"_s, u"Fix the login page"_s, withDue(u"The button does nothing on Safari."_s, today));
    i->labels = {u"bug"_s, u"p1"_s};
    i->milestone = 1;
    const QString loginIssue = i->id;
    i = &addIssue(u"acme/widgets"_s, u"Dark mode"_s,
                  withDue(u"Follow the system setting.\r\nKeep contrast AA."_s, today.addDays(20), u"\r\n"_s));
    i->milestone = 1;
    i = &addIssue(u"acme/widgets"_s, u"Old crash on start"_s, u"Fixed long ago."_s);
    i->closed = true;

    addComment(loginIssue, u"Safari 17 でも再現しました。"_s, u"mika"_s);
    addComment(loginIssue, u"I had the same problem."_s, std::nullopt);
    addComment(roadmapIssue, u"締め切りの帯は週表示の上に置きます。"_s, u"demo"_s);
}

} // namespace tessaly::test
