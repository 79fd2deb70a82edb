/*
 * Checks a file-backed store that remembers, per issue and account, which memo was sent, when, and
 * whether an answer came. Records go in through sending, are marked by answered and are dropped by
 * remove; a new store object on the same path stands in for a restart. The tests share one default
 * path, which is cleared before each run. They also cover the size limit and recovery from a
 * damaged file.
 */
#include "github/PostedMemos.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

class PostedMemosTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so no row sees the file of
    // the one before. The result is ignored because the file may not exist yet.
    void init() { QFile::remove(PostedMemos::defaultPath()); }
    void keptAcrossARestartUntilTheClose();
    void smallWhateverItHolds();
    void damagedFileCountsAsEmpty_data();
    void damagedFileCountsAsEmpty();
};

void PostedMemosTest::keptAcrossARestartUntilTheClose()
{
    const QString path = PostedMemos::defaultPath();
    QVERIFY(!path.isEmpty());
    const QDateTime at(QDate(2026, 12, 9), QTime(9, 0), Qt::UTC);
    {
        PostedMemos memos(path);
        QVERIFY(!memos.find(u"I_1"_s, u"mika"_s));
        memos.sending(u"I_1"_s, u"mika"_s, u"直した"_s, at);
        memos.sending(u"I_2"_s, u"mika"_s, u"別の\nメモ "_s, at.addSecs(60));
        // Only I_2 gets an answer, so after the reload its last field must be true while that of
        // I_1 stays false.
        memos.answered(u"I_2"_s, u"mika"_s);
    }
    // The user's own file, as the application's other data files.
    QCOMPARE(QFileInfo(path).permissions() & 0x7777,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    // The memo itself is not kept in the file.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The record carries a digest in place of the text, which is enough to tell whether a memo is
    // the same one.
    QVERIFY(!QString::fromUtf8(file.readAll()).contains(u"直した"_s));
    file.close();

    PostedMemos again(path);
    QCOMPARE(again.find(u"I_1"_s, u"mika"_s),
             std::optional(PostedMemos::Record{u"I_1"_s, u"mika"_s, PostedMemos::digest(u"直した"_s), at, false}));
    QCOMPARE(again.find(u"I_2"_s, u"mika"_s),
             std::optional(PostedMemos::Record{u"I_2"_s, u"mika"_s, PostedMemos::digest(u"別の\nメモ "_s),
                                               at.addSecs(60), true}));
    // The memo as typed, blanks and all.
    QVERIFY(PostedMemos::digest(u"別の\nメモ "_s) != PostedMemos::digest(u"別の\nメモ"_s));
    // A record is the account's that sent the memo.
    QVERIFY(!again.find(u"I_1"_s, u"kenji"_s));
    again.sending(u"I_1"_s, u"kenji"_s, u"直した"_s, at.addSecs(120));
    again.remove(u"I_1"_s, u"mika"_s);
    // Each check opens a fresh store while "again" is still alive, so sending and remove must
    // write the file at once and not wait for the destructor. Removing mika's record must leave
    // kenji's record for the same issue.
    QVERIFY(!PostedMemos(path).find(u"I_1"_s, u"mika"_s));
    QVERIFY(PostedMemos(path).find(u"I_1"_s, u"kenji"_s));
    QVERIFY(PostedMemos(path).find(u"I_2"_s, u"mika"_s));
}

void PostedMemosTest::smallWhateverItHolds()
{
    const QString path = PostedMemos::defaultPath();
    // This character takes three bytes in UTF-8, so one memo is 180000 bytes, well over the whole
    // file limit checked below.
    const QString longMemo(60000, u'長');
    const QDateTime at(QDate(2026, 12, 9), QTime(9, 0), Qt::UTC);
    {
        PostedMemos memos(path);
        for (int i = 0; i < 150; ++i)
            memos.sending(u"I_%1"_s.arg(i), QString(39, u'a'), longMemo, at);
    }
    QVERIFY2(QFileInfo(path).size() < 32 * 1024, qPrintable(QString::number(QFileInfo(path).size())));
    PostedMemos again(path);
    // The newest record must survive and the first one must have been dropped. All 150 share one
    // time, so the time alone cannot decide which goes.
    QVERIFY(again.find(u"I_149"_s, QString(39, u'a')));
    QVERIFY(!again.find(u"I_0"_s, QString(39, u'a')));
}

void PostedMemosTest::damagedFileCountsAsEmpty_data()
{
    // How a sound file that holds a memo of I_1 is damaged.
    QTest::addColumn<QString>("damage");
    QTest::newRow("not JSON") << u"not JSON"_s;
    QTest::newRow("cut short") << u"cut"_s;
    QTest::newRow("an object") << u"object"_s;
    QTest::newRow("entries of the wrong kind") << u"kinds"_s;
    QTest::newRow("entries without an account or a time") << u"fields"_s;
    QTest::newRow("too large") << u"large"_s;
}

void PostedMemosTest::damagedFileCountsAsEmpty()
{
    QFETCH(QString, damage);
    const QString path = PostedMemos::defaultPath();
    PostedMemos(path).sending(u"I_1"_s, u"mika"_s, u"直した"_s, QDateTime(QDate(2026, 12, 9), QTime(9, 0), Qt::UTC));
    QByteArray bytes;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        bytes = file.readAll();
    }
    // Proves that the file was sound before the damage, so a miss later on is due to the damage.
    QVERIFY(PostedMemos(path).find(u"I_1"_s, u"mika"_s));
    // Each branch breaks a different rule. Wrapping the content in an object keeps it valid JSON
    // with the wrong top level, and the last branch puts 4 MiB of blanks in front, which JSON
    // allows, so only the size can rule that file out.
    if (damage == u"not JSON"_s)
        bytes = "{{{" + bytes;
    else if (damage == u"cut"_s)
        bytes.chop(bytes.size() / 3);
    else if (damage == u"object"_s)
        bytes = "{\"memos\":" + bytes + '}';
    else if (damage == u"kinds"_s)
        bytes = R"([1, "I_1", {"issue":2,"memo":[]}])"_ba;
    else if (damage == u"fields"_s)
        bytes = R"([{"issue":"I_1","memo":"ab12"},{"issue":"I_1","account":"mika","memo":"ab12","at":"yesterday"}])"_ba;
    else
        bytes = QByteArray(4 * 1024 * 1024, ' ') + bytes;
    {
        // The block closes the file before the store reads it; until then, bytes could still sit
        // in the QFile buffer.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    PostedMemos memos(path);
    // Damage must neither throw nor yield a partly read record: the store simply starts empty.
    QVERIFY(!memos.find(u"I_1"_s, u"mika"_s));
    // Written anew at the next memo.
    memos.sending(u"I_1"_s, u"mika"_s, u"直した"_s, QDateTime(QDate(2026, 12, 9), QTime(9, 0), Qt::UTC));
    QVERIFY(PostedMemos(path).find(u"I_1"_s, u"mika"_s));
}

TESSALY_TEST_MAIN(PostedMemosTest)
#include "PostedMemosTest.moc"
