// Both desktop entries Tessaly puts on a machine, the application's own
// (installed into share/applications) and the reminder agent's autostart
// entry, pass the desktop's own validator where it is installed.

#include "notify/ReminderAgentLink.h"

#include "platform/UserDefaults.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tessaly;

namespace {

// The checkout the test program was built from (.build/bin/…).
QString checkoutRoot()
{
    return QDir(QCoreApplication::applicationDirPath() + u"/../.."_s).canonicalPath();
}

} // namespace

class DesktopEntriesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entryPassesTheValidator_data()
    {
        QTest::addColumn<bool>("autostart");
        QTest::newRow("the application's entry") << false;
        QTest::newRow("the reminder agent's autostart entry") << true;
    }

    void entryPassesTheValidator()
    {
        QFETCH(bool, autostart);
        const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is not installed");

        QString path = checkoutRoot() + u"/data/tessaly.desktop"_s;
        if (autostart) {
            // A program path with a space, which the entry has to quote.
            const QString folder = QDir::homePath() + u"/my apps"_s;
            QVERIFY(QDir().mkpath(folder));
            const QString program = folder + u"/tessaly-reminders"_s;
            QVERIFY(QFile::copy(u"/bin/true"_s, program));
            qputenv("TESSALY_REMINDERS_PROGRAM", program.toUtf8());
            UserDefaults::standard().setValue(u"notifyEvents"_s, true);
            ReminderAgentLink::updateAutostart();
            qunsetenv("TESSALY_REMINDERS_PROGRAM");
            path = ReminderAgentLink::autostartPath();
        }
        QVERIFY2(QFile::exists(path), qPrintable(path));

        QProcess run;
        run.start(validator, {path});
        QVERIFY(run.waitForFinished(30000));
        const QString said = QString::fromUtf8(run.readAllStandardOutput() + run.readAllStandardError());
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(said));
        // Warnings are printed but do not fail the validator: take none.
        QVERIFY2(said.trimmed().isEmpty(), qPrintable(said));
    }
};

TESSALY_TEST_MAIN(DesktopEntriesTest)
#include "DesktopEntriesTest.moc"
