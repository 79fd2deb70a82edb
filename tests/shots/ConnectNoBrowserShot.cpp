// The connect screen while the Google sign-in waits for a browser that could
// not be opened: the note and the sign-in URL to copy.

#include "ShellShot.h"
#include "ShotApp.h"

#include "platform/UrlOpener.h"

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    tessaly::TessalyApp::configure(app);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("connect-no-browser.png");
    // A desktop without a browser.
    tessaly::UrlOpener::setHandlerForTesting([](const QUrl&) { return false; });
    tessaly::test::ShellShot shot(false);
    shot.calendar->connect();
    tessaly::test::waitUntil([&] { return shot.calendar->auth()->signInPage().has_value(); });
    QTest::qWait(300);
    const bool saved = shot.save(path);
    shot.calendar->auth()->receiver()->cancel();
    tessaly::test::waitUntil([&] { return !shot.calendar->auth()->receiver(); });
    tessaly::UrlOpener::setHandlerForTesting({});
    return saved ? 0 : 1;
}
