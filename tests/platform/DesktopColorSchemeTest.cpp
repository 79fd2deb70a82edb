// The desktop's dark or light style: GNOME's color-scheme key, read at
// start and followed while running (through an in-memory GSettings backend,
// so the user's settings are never touched).

#include "platform/DesktopColorScheme.h"
#include "support/GnomeColourScheme.h"
#include "support/TestHome.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using Preference = DesktopColorScheme::Preference;

// Tests first how GNOME's values map to a Preference, then the shared instance that follows the
// live setting. fromGnome() is called without an instance, so the object is first created in
// readAtStartAndFollowed(), after the setting has been made dark. From there each change must
// arrive through the event loop and be signalled once.
class DesktopColorSchemeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fromGnome_data();
    void fromGnome();
    void readAtStartAndFollowed();
};

void DesktopColorSchemeTest::fromGnome_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<Preference>("preference");
    QTest::newRow("prefer-dark") << QByteArray("prefer-dark") << Preference::Dark;
    QTest::newRow("prefer-light") << QByteArray("prefer-light") << Preference::Light;
    QTest::newRow("default") << QByteArray("default") << Preference::None;
    QTest::newRow("empty") << QByteArray("") << Preference::None;
    // Only the full names count: "dark" without its prefix is no preference, like an empty value.
    QTest::newRow("unknown") << QByteArray("dark") << Preference::None;
}

void DesktopColorSchemeTest::fromGnome()
{
    QFETCH(QByteArray, value);
    QFETCH(Preference, preference);
    QCOMPARE(DesktopColorScheme::fromGnome(value.constData()), preference);
    // A null pointer is accepted and means no preference.
    QCOMPARE(DesktopColorScheme::fromGnome(nullptr), Preference::None);
}

void DesktopColorSchemeTest::readAtStartAndFollowed()
{
    if (!gnomeColourSchemeInstalled())
        QSKIP("GNOME's interface settings with color-scheme are not installed here");
    // Set before the first reading: the application starts dark.
    setGnomeColourScheme("prefer-dark");
    DesktopColorScheme* scheme = DesktopColorScheme::instance();
    QCOMPARE(scheme->preference(), Preference::Dark);

    // Attached after the first reading, so it counts only the changes made below.
    QSignalSpy spy(scheme, &DesktopColorScheme::changed);
    setGnomeColourScheme("prefer-light");
    // The change arrives through the event loop, which QTRY_COMPARE keeps running until the value
    // matches or time runs out.
    QTRY_COMPARE(scheme->preference(), Preference::Light);
    QCOMPARE(spy.count(), 1);
    setGnomeColourScheme("default");
    QTRY_COMPARE(scheme->preference(), Preference::None);
    // The count adds up over the test: one signal per change, and going back to no preference is a
    // change as well.
    QCOMPARE(spy.count(), 2);
    setGnomeColourScheme("prefer-dark");
    QTRY_COMPARE(scheme->preference(), Preference::Dark);
    QCOMPARE(spy.count(), 3);
}

int main(int argc, char** argv)
{
    tessaly::test::TestHome home;
    QCoreApplication app(argc, argv);
    DesktopColorSchemeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DesktopColorSchemeTest.moc"
