// Reading the desktop's wish for reduced motion: KDE's animation speed in
// kdeglobals and GNOME's animations switch (through an in-memory GSettings
// backend, so the user's settings are never touched).

#include "platform/DesktopMotion.h"
#include "support/TestHome.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#undef signals
#include <gio/gio.h>

using namespace tessaly;

// Tests the two sources of the reduced motion wish separately: KDE's by parsing small files
// written for each row, GNOME's by flipping the real key and reading it back through
// DesktopMotion. main() selects the memory backend before anything uses GSettings, because GLib
// picks its default backend once per process; set later, the variable would have no effect.
class DesktopMotionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void kdeFactor_data();
    void kdeFactor();
    void gnomeSwitch();
};

void DesktopMotionTest::kdeFactor_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("off");
    QTest::newRow("instant") << QByteArray("[KDE]\nAnimationDurationFactor=0\n") << true;
    QTest::newRow("slower") << QByteArray("[KDE]\nAnimationDurationFactor=2\n") << false;
    // Only a factor of zero means off; 0.5 shortens the animations but keeps them.
    QTest::newRow("faster") << QByteArray("[KDE]\nAnimationDurationFactor=0.5\n") << false;
    QTest::newRow("not set") << QByteArray("[KDE]\nSingleClick=false\n") << false;
    // A failed conversion to a number commonly yields 0, which must not be taken for the zero that
    // means off.
    QTest::newRow("not a number") << QByteArray("[KDE]\nAnimationDurationFactor=fast\n") << false;
    // The key counts only inside the [KDE] group.
    QTest::newRow("another group") << QByteArray("[General]\nAnimationDurationFactor=0\n") << false;
}

void DesktopMotionTest::kdeFactor()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, off);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kdeglobals"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closed before the check, so that the buffered text is in the file when the path is opened
    // again.
    file.close();
    QCOMPARE(DesktopMotion::kdeAnimationsOff(path), off);
    // A desktop without the file has not asked for less motion.
    QVERIFY(!DesktopMotion::kdeAnimationsOff(dir.filePath(QStringLiteral("missing"))));
}

void DesktopMotionTest::gnomeSwitch()
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    // g_settings_new() ends the whole program if the schema is not installed, so it is looked up
    // first. The default source itself can be null.
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE) : nullptr;
    if (!schema)
        QSKIP("GNOME's interface settings are not installed here");
    // The lookup returned a reference of its own, and it was needed only to learn that the schema
    // exists.
    g_settings_schema_unref(schema);
    GSettings* settings = g_settings_new("org.gnome.desktop.interface");
    // Sets the key outright rather than relying on the schema's default as the starting point.
    g_settings_set_boolean(settings, "enable-animations", TRUE);
    QVERIFY(!DesktopMotion::gnomeAnimationsOff());
    g_settings_set_boolean(settings, "enable-animations", FALSE);
    QVERIFY(DesktopMotion::gnomeAnimationsOff());
    // GNOME's switch alone is enough for reduced(), and turning it on again takes the wish back.
    QVERIFY(DesktopMotion::reduced());
    g_settings_set_boolean(settings, "enable-animations", TRUE);
    QVERIFY(!DesktopMotion::reduced());
    g_object_unref(settings);
}

int main(int argc, char** argv)
{
    // GSettings in memory: nothing is read from or written to the user's
    // desktop configuration.
    qputenv("GSETTINGS_BACKEND", "memory");
    tessaly::test::TestHome home;
    QCoreApplication app(argc, argv);
    DesktopMotionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DesktopMotionTest.moc"
