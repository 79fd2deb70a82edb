#pragma once

// The main window over a test bed's calendar model with the Zoom model on
// it, for the tests of the writes a user makes there: what the fake Google
// and the fake Zoom hold is set up first, then the window opens.

#include "app/MainView.h"
#include "fakes/FakeZoom.h"
#include "github/GitHubModel.h"
#include "meetings/ZoomModel.h"
#include "model/ModelTestBed.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <memory>

namespace tessaly::test {

struct WritesWindow {
    ModelTestBed bed;
    FakeZoom zoomServer;
    std::unique_ptr<ZoomModel> zoom;
    GitHubModel github{bed.clock};
    QWidget window;
    MainView* view = nullptr;

    // The model made from what the fake Google holds, the Zoom model set on
    // it, and the main window at 1180 × 760, shown and active. The one that
    // derives from this deletes the view first on its way out.
    void openWindow()
    {
        bed.makeModel();
        zoom = std::make_unique<ZoomModel>(bed.clock, 0);
        bed.model->setZoom(zoom.get());
        view = new MainView(*bed.model, github, &window);
        window.resize(1180, 760);
        view->resize(window.size());
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
};

} // namespace tessaly::test
