// The operating system line of feedback reports, from os-release.

#include "platform/SystemVersion.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

// Checks the system line at three levels: prettyName() on raw bytes, text() on a list of candidate
// files, and text() on the machine running the test. The first two are driven by data rows, so a
// new case needs only a row. Whatever the files hold, text() starts with "Linux" and adds a name
// only if it found one.
class SystemVersionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void prettyName_data();
    void prettyName();
    void textFromFiles_data();
    void textFromFiles();
    void thisSystem();
};

void SystemVersionTest::prettyName_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("name");
    QTest::newRow("Debian") << "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"_ba
                            << u"Debian GNU/Linux 12 (bookworm)"_s;
    QTest::newRow("bare value") << "NAME=Arch\nPRETTY_NAME=Arch\n"_ba << u"Arch"_s;
    QTest::newRow("single quotes keep backslashes") << "PRETTY_NAME='A \\\" B'\n"_ba << u"A \\\" B"_s;
    QTest::newRow("escapes in double quotes") << "PRETTY_NAME=\"My \\\"OS\\\" \\$1 \\\\ x\"\n"_ba
                                              << u"My \"OS\" $1 \\ x"_s;
    // QString compares null and empty as equal, so these rows accept either for a missing name.
    QTest::newRow("no PRETTY_NAME") << "NAME=\"Debian GNU/Linux\"\nID=debian\n"_ba << QString();
    QTest::newRow("empty") << "PRETTY_NAME=\"\"\n"_ba << QString();
    QTest::newRow("commented out") << "#PRETTY_NAME=\"Old\"\n"_ba << QString();
    QTest::newRow("the last one wins") << "PRETTY_NAME=\"One\"\nPRETTY_NAME=\"Two\"\n"_ba << u"Two"_s;
    // The escape character and the carriage return vanish while the tab turns into a space. The
    // printable "[31m" after the escape character stays.
    QTest::newRow("control characters dropped") << "PRETTY_NAME=\"Bad\x1b[31m\tOS\r\"\n"_ba << u"Bad[31m OS"_s;
    QTest::newRow("Japanese") << "PRETTY_NAME=\"ゆるい OS 1\"\n"_ba << u"ゆるい OS 1"_s;
    QTest::newRow("cut to 200") << "PRETTY_NAME=\""_ba + QByteArray(500, 'x') + "\"\n"_ba << QString(200, u'x');
}

void SystemVersionTest::prettyName()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, name);
    QCOMPARE(SystemVersion::prettyName(file), name);
}

void SystemVersionTest::textFromFiles_data()
{
    QTest::addColumn<QByteArray>("first");   // "-": no such file
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QString>("text");
    QTest::newRow("first file") << "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"_ba << "PRETTY_NAME=Other\n"_ba
                                << u"Linux Debian GNU/Linux 12 (bookworm)"_s;
    QTest::newRow("second when the first is missing") << "-"_ba << "PRETTY_NAME=Other\n"_ba << u"Linux Other"_s;
    // The first file that can be read decides, even without a name in it: "Other" from the second
    // is not used.
    QTest::newRow("no name in the first") << "ID=debian\n"_ba << "PRETTY_NAME=Other\n"_ba << u"Linux"_s;
    QTest::newRow("no file") << "-"_ba << "-"_ba << u"Linux"_s;
}

void SystemVersionTest::textFromFiles()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QString, text);
    QTemporaryDir dir;
    QStringList paths;
    int n = 0;
    for (const QByteArray& content : {first, second}) {
        const QString path = dir.filePath(u"os-release-"_s + QString::number(n++));
        if (content != "-") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // The path is listed even when no file was written for "-", so text() meets a missing file
        // there.
        paths << path;
    }
    QCOMPARE(SystemVersion::text(paths), text);
}

void SystemVersionTest::thisSystem()
{
    const QString text = SystemVersion::text();
    // "Linux " is 6 characters long, so a longer text has a name after the space and a dangling
    // space fails.
    QVERIFY(text == u"Linux"_s || (text.startsWith(u"Linux "_s) && text.size() > 6));
}

TESSALY_TEST_MAIN(SystemVersionTest)
#include "SystemVersionTest.moc"
