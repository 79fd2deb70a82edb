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
    {
        PostedMemos memos(path);
        QVERIFY(!memos.contains(u"I_1"_s, u"直した"_s));
        memos.add(u"I_1"_s, u"直した"_s);
        memos.add(u"I_2"_s, u"別の\nメモ "_s);
    }
    // The user's own file, as the application's other data files.
    QCOMPARE(QFileInfo(path).permissions() & 0x7777,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    // The memo itself is not kept in the file.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!QString::fromUtf8(file.readAll()).contains(u"直した"_s));
    file.close();

    PostedMemos again(path);
    QVERIFY(again.contains(u"I_1"_s, u"直した"_s));
    QVERIFY(again.contains(u"I_2"_s, u"別の\nメモ "_s));
    QVERIFY(!again.contains(u"I_2"_s, u"別の\nメモ"_s)); // as typed, blanks and all
    QVERIFY(!again.contains(u"I_2"_s, u"直した"_s));
    again.remove(u"I_1"_s);
    QVERIFY(!PostedMemos(path).contains(u"I_1"_s, u"直した"_s));
    QVERIFY(PostedMemos(path).contains(u"I_2"_s, u"別の\nメモ "_s));
}

void PostedMemosTest::smallWhateverItHolds()
{
    const QString path = PostedMemos::defaultPath();
    const QString longMemo(60000, u'長');
    {
        PostedMemos memos(path);
        for (int i = 0; i < 150; ++i)
            memos.add(u"I_%1"_s.arg(i), longMemo);
    }
    QVERIFY2(QFileInfo(path).size() < 32 * 1024, qPrintable(QString::number(QFileInfo(path).size())));
    PostedMemos again(path);
    QVERIFY(again.contains(u"I_149"_s, longMemo));
    QVERIFY(!again.contains(u"I_0"_s, longMemo));
}

void PostedMemosTest::damagedFileCountsAsEmpty_data()
{
    // How a sound file that holds a memo of I_1 is damaged.
    QTest::addColumn<QString>("damage");
    QTest::newRow("not JSON") << u"not JSON"_s;
    QTest::newRow("cut short") << u"cut"_s;
    QTest::newRow("an object") << u"object"_s;
    QTest::newRow("entries of the wrong kind") << u"kinds"_s;
    QTest::newRow("too large") << u"large"_s;
}

void PostedMemosTest::damagedFileCountsAsEmpty()
{
    QFETCH(QString, damage);
    const QString path = PostedMemos::defaultPath();
    PostedMemos(path).add(u"I_1"_s, u"直した"_s);
    QByteArray bytes;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        bytes = file.readAll();
    }
    QVERIFY(PostedMemos(path).contains(u"I_1"_s, u"直した"_s));
    if (damage == u"not JSON"_s)
        bytes = "{{{" + bytes;
    else if (damage == u"cut"_s)
        bytes.chop(bytes.size() / 3);
    else if (damage == u"object"_s)
        bytes = "{\"memos\":" + bytes + '}';
    else if (damage == u"kinds"_s)
        bytes = R"([1, "I_1", {"issue":2,"memo":[]}])"_ba;
    else
        bytes = QByteArray(4 * 1024 * 1024, ' ') + bytes;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    PostedMemos memos(path);
    QVERIFY(!memos.contains(u"I_1"_s, u"直した"_s));
    // Written anew at the next memo.
    memos.add(u"I_1"_s, u"直した"_s);
    QVERIFY(PostedMemos(path).contains(u"I_1"_s, u"直した"_s));
}

TESSALY_TEST_MAIN(PostedMemosTest)
#include "PostedMemosTest.moc"
