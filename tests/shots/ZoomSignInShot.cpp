// Screenshot of the main window while a Zoom sign-in waits for the browser:
// the sign-in row under the toolbar, over the demo week. The browser is
// not opened; the fake Zoom stands in for Zoom.
// Writes docs/screenshots/zoom-sign-in.png unless another path is given.

#include "ShotWorld.h"

#include "app/MainView.h"
#include "core/Detach.h"
#include "fakes/FakeZoom.h"
#include "meetings/ZoomModel.h"
#include "platform/UrlOpener.h"

using namespace tessaly;
using namespace tessaly::test;

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    const QString out =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots/zoom-sign-in.png");
    ShotWorld world(QDateTime(ShotWorld::monday.addDays(2), QTime(9, 0)));
    FakeZoom zoomServer;
    if (!zoomServer.listen())
        return 1;
    zoomServer.exportEnvironment();
    QJsonObject info = AppInfo::all();
    info.insert(QStringLiteral("TessalyZoomClientID"), zoomServer.oauth().clientID());
    AppInfo::setForTesting(info);
    // The sign-in page is not shown anywhere.
    UrlOpener::setHandlerForTesting([](const QUrl&) { return true; });
    world.start();

    ZoomModel zoom(world.clock, 0);
    world.model->setZoom(&zoom);
    Backdrop window;
    auto* view = new MainView(*world.model, *world.github, &zoom, &window);
    window.resize(1180, 560);
    view->resize(window.size());
    detach([](ZoomModel* z) -> QCoro::Task<> { co_await z->connect(); }(&zoom));
    QTest::qWait(200);
    const int status = ShotWorld::save(window, out);
    zoom.cancelSignIn();
    QTest::qWait(100);
    world.model->setZoom(nullptr);
    return status;
}
