// The application's side of the reminder agent without a session bus: the
// autostart entry follows the two switches, and the application keeps
// showing its reminders itself.

#include "notify/ReminderAgentLink.h"

#include "notify/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/ManualClock.h"
#include "support/RecordingPresenter.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tessaly;
using namespace tessaly::test;

namespace {

// Writes through the shared defaults store. The test calls nothing on the link afterwards, so the
// link has to notice the change by itself before the next check.
void setSwitch(const char* key, bool on)
{
    UserDefaults::standard().setValue(QString::fromLatin1(key), on);
}

// Spelled out by hand, so comparing it with autostartPath() checks the real location.
QString autostartFile()
{
    return QDir::homePath() + u"/.config/autostart/app.tessaly.Tessaly-reminders.desktop"_s;
}

} // namespace

class ReminderAgentLinkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function. With both keys removed the switches fall back
    // to their defaults, which the first test needs to count as on: it expects an entry before
    // setting either.
    void init()
    {
        UserDefaults::standard().remove(u"notifyEvents"_s);
        UserDefaults::standard().remove(u"notifyDues"_s);
        QFile::remove(autostartFile());
    }

    void autostartWhileEitherSwitchIsOn()
    {
        // A program path that needs quoting in the entry.
        const QString folder = QDir::homePath() + u"/my apps"_s;
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + u"/tessaly-reminders"_s;
        // QFile::copy does not overwrite, so this needs a home where the program is not there yet.
        QVERIFY(QFile::copy(u"/bin/true"_s, program));
        qputenv("TESSALY_REMINDERS_PROGRAM", program.toUtf8());

        ManualClock clock;
        RecordingPresenter presenter;
        NotificationCenter center(presenter, clock);
        // No connection was opened under this name, so Qt returns a disconnected one.
        ReminderAgentLink link(QDBusConnection(u"no-bus"_s), center);
        link.start();
        QCOMPARE(ReminderAgentLink::autostartPath(), autostartFile());
        QVERIFY(QFile::exists(autostartFile()));
        {
            QSettings entry(autostartFile(), QSettings::IniFormat);
            entry.beginGroup(u"Desktop Entry"_s);
            QCOMPARE(entry.value(u"Type"_s).toString(), u"Application"_s);
            QCOMPARE(entry.value(u"X-GNOME-Autostart-enabled"_s).toString(), u"true"_s);
        }
        QFile file(autostartFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Read as raw bytes because QSettings would strip the quotes. The newlines on both sides
        // pin the whole line.
        QVERIFY(file.readAll().contains("\nExec=\"" + program.toUtf8() + "\"\n"));
        file.close();

        setSwitch("notifyEvents", false);
        QVERIFY(QFile::exists(autostartFile()));
        // Events are already off, so this turns off the last switch and the entry must go.
        setSwitch("notifyDues", false);
        QVERIFY(!QFile::exists(autostartFile()));
        setSwitch("notifyDues", true);
        QVERIFY(QFile::exists(autostartFile()));

        // No bus, no agent: the application shows its reminders itself.
        QVERIFY(!link.isAgentRunning());
        QVERIFY(!center.isHandedOff());
        qunsetenv("TESSALY_REMINDERS_PROGRAM");
    }

    void noEntryWithoutTheProgram()
    {
        // The switches are at their defaults here, so only the missing program can keep the entry
        // from being written.
        qputenv("TESSALY_REMINDERS_PROGRAM", QDir::homePath().toUtf8() + "/missing/tessaly-reminders");
        ReminderAgentLink::updateAutostart();
        QVERIFY(!QFile::exists(autostartFile()));
        qunsetenv("TESSALY_REMINDERS_PROGRAM");
    }
};

TESSALY_TEST_MAIN(ReminderAgentLinkTest)
#include "ReminderAgentLinkTest.moc"
