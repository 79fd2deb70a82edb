// Two changes of one text put together: the user's typing and a write of
// the app (a meeting put into the notes, a link replaced), or an undo on top
// of later changes.

#include "model/TextMerge.h"
#include "support/TestHome.h"

#include <QRandomGenerator>
#include <QtTest>

#include <optional>

using namespace tessaly;
using namespace Qt::StringLiterals;

// QTest::addColumn takes only types known to Qt's meta-type system, and the expected result
// travels through such a column.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The two meeting texts share their first line and the labels of the others; the link, the number
// and the code differ. Going from one to the other is therefore several small changes inside
// lines, not one replaced block.
const QString meeting = u"Zoom ミーティングに参加\nhttps://us05web.zoom.us/j/1\nミーティング ID：1\nパスコード：a"_s;
const QString newMeeting = u"Zoom ミーティングに参加\nhttps://us05web.zoom.us/j/2\nミーティング ID：2\nパスコード：b"_s;

} // namespace

class TextMergeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void merge_data();
    void merge();
    void mineHoldsWhereBothChangedTheSamePart();
    void resultHoldsBothChangesOverRandomEdits();
};

void TextMergeTest::merge_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QString>("theirs");
    // An empty optional stands for a merge that is refused because both sides changed the same
    // part.
    QTest::addColumn<std::optional<QString>>("merged");

    QTest::newRow("mine alone") << u"議題"_s << u"議題 memo"_s << u"議題"_s << std::optional(u"議題 memo"_s);
    QTest::newRow("theirs alone") << u"議題"_s << u"議題"_s << u"議題\n\n"_s + meeting
                                  << std::optional(u"議題\n\n"_s + meeting);
    QTest::newRow("the same change") << u"a"_s << u"ab"_s << u"ab"_s << std::optional(u"ab"_s);
    QTest::newRow("typed at the end while a meeting was added")
        << u"議題"_s << u"議題 memo"_s << u"議題\n\n"_s + meeting << std::optional(u"議題 memo\n\n"_s + meeting);
    QTest::newRow("a line typed at the start while a meeting was added")
        << u"議題"_s << u"持ち物\n議題"_s << u"議題\n\n"_s + meeting
        << std::optional(u"持ち物\n議題\n\n"_s + meeting);
    QTest::newRow("typed into the first line while the meeting was re-issued")
        << u"議題\n\n"_s + meeting << u"議題と日程\n\n"_s + meeting << u"議題\n\n"_s + newMeeting
        << std::optional(u"議題と日程\n\n"_s + newMeeting);
    QTest::newRow("a leading space and a line break kept")
        << QString() << u" 搬入\n"_s << QString() << std::optional(u" 搬入\n"_s);
    // Both sides inserted " memo" at the same place. It must come out once, not twice, with the
    // meeting after it.
    QTest::newRow("what was typed is already in theirs")
        << u"議題"_s << u"議題 memo"_s << u"議題 memo\n\n"_s + meeting << std::optional(u"議題 memo\n\n"_s + meeting);
    // Mine removes "PC" while theirs adds after it. The two line breaks belong to the addition and
    // stay, so the result starts with them.
    QTest::newRow("an earlier edit undone under a later meeting")
        << u"PC"_s << QString() << u"PC\n\n"_s + meeting << std::optional(u"\n\n"_s + meeting);
    // Theirs turns x into y, mine turns 3F into 4F. A merge by whole lines would see one line
    // changed twice and refuse it.
    QTest::newRow("different parts of one line")
        << u"https://a.example/x 3F"_s << u"https://a.example/x 4F"_s << u"https://a.example/y 3F"_s
        << std::optional(u"https://a.example/y 4F"_s);
    // The new line follows directly on a line that theirs changed. Touching changes are not a
    // conflict: the insertion goes after the new last line.
    QTest::newRow("a line added at the end while the last line was re-issued")
        << u"議題\n\n"_s + meeting << u"議題\n\n"_s + meeting + u"\n持ち物"_s << u"議題\n\n"_s + newMeeting
        << std::optional(u"議題\n\n"_s + newMeeting + u"\n持ち物"_s);
    // Nothing of the base is left in theirs, yet the line added at its end still has a place, the
    // end of the new text.
    QTest::newRow("a line added at the end of a text replaced whole")
        << u"\nn1"_s << u"\nn1\nn10"_s << meeting << std::optional(meeting + u"\nn10"_s);
    QTest::newRow("the same part changed differently")
        << u"会議室A"_s << u"会議室B"_s << u"会議室C"_s << std::optional<QString>();
    // Removing a line and changing that same line exclude each other, so there is no result.
    QTest::newRow("a line removed that theirs changed")
        << u"一\n二\n三"_s << u"一\n三"_s << u"一\n弐\n三"_s << std::optional<QString>();
}

void TextMergeTest::merge()
{
    QFETCH(QString, base);
    QFETCH(QString, mine);
    QFETCH(QString, theirs);
    QFETCH(std::optional<QString>, merged);
    QCOMPARE(TextMerge::merge(base, mine, theirs), merged);
}

void TextMergeTest::mineHoldsWhereBothChangedTheSamePart()
{
    // Lines that each side changed its way: the user's, then the other's new ones.
    QCOMPARE(TextMerge::merge(u" n5"_s, u" n5 n12"_s, u" n4 n6\nn7\nn11"_s, TextMerge::Conflicts::Mine),
             std::optional(u" n5 n12\n n4 n6\nn7\nn11"_s));
    // Only the first line is in conflict and is settled for mine, B over C. The second line was
    // changed by theirs alone, and that change is taken as usual.
    QCOMPARE(TextMerge::merge(u"会議室A\n議題"_s, u"会議室B\n議題"_s, u"会議室C\n議題と日程"_s,
                              TextMerge::Conflicts::Mine),
             std::optional(u"会議室B\n議題と日程"_s));
}

// Builds base, mine, theirs and the expected merge side by side, line by line. A line is changed
// by one side at most, so no round may end in a conflict.
void TextMergeTest::resultHoldsBothChangesOverRandomEdits()
{
    // Lines of the base, some changed by one side, others by the other: the
    // merge holds every change of each.
    QRandomGenerator random(20261209);
    for (int round = 0; round < 300; ++round) {
        QStringList base;
        // The upper bound is exclusive: a text has 1 to 11 lines.
        const int count = random.bounded(1, 12);
        for (int i = 0; i < count; ++i)
            base.append(u"行"_s + QString::number(i));
        QStringList mine = base;
        QStringList theirs = base;
        QStringList expected = base;
        // Runs from the last line to the first because theirs and the expected text can lose
        // lines: removing line i shifts only the lines after it, which are done, so index i still
        // means the same line in all lists.
        for (int i = count - 1; i >= 0; --i) {
            switch (random.bounded(4)) {
            case 0:
                mine[i] += u"（自分）"_s;
                expected[i] += u"（自分）"_s;
                break;
            case 1:
                theirs[i] += u"（アプリ）"_s;
                expected[i] += u"（アプリ）"_s;
                break;
            case 2:
                // Only theirs loses the line; mine keeps it unchanged, so the merge must drop it.
                // If every line goes this way, the expected text is empty.
                theirs.removeAt(i);
                expected.removeAt(i);
                break;
            default:
                break;
            }
        }
        const std::optional<QString> merged
            = TextMerge::merge(base.join(u'\n'), mine.join(u'\n'), theirs.join(u'\n'));
        // The seed is fixed, so the round number is enough to find a failing text again.
        QVERIFY2(merged, qPrintable(u"round "_s + QString::number(round)));
        QCOMPARE(*merged, expected.join(u'\n'));
    }
}

TESSALY_TEST_MAIN(TextMergeTest)
#include "TextMergeTest.moc"
