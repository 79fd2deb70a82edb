#pragma once

// The main window as a user meets it, in a window the key monitor follows:
// a week of the given events beside the fake GitHub's demo account (signed
// in, or signed out), on the given tab, shown and active.

#include "app/MainView.h"
#include "app/WidgetWindowFrame.h"
#include "github/GitHubModelHarness.h"
#include "model/ModelTestBed.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tessaly::test {

struct MainWindowScene {
    GitHubModelHarness h;
    std::unique_ptr<GitHubModel> github;
    std::optional<ModelTestBed> bed;
    QWidget window;
    MainView* view = nullptr;

    // The view goes first, then the fake, then the models.
    ~MainWindowScene()
    {
        delete view;
        h.stop();
    }

    bool open(const QString& tab, const std::function<void(ModelTestBed&)>& events, bool githubReady,
              QSize size = QSize(1180, 760))
    {
        UserDefaults::standard().setValue(QStringLiteral("mainTab"), tab);
        if (!h.start())
            return false;
        h.fake->seedDemo(QDate(2026, 12, 9));
        if (githubReady)
            h.signIn();
        github = h.model();
        if (githubReady && !GitHubModelHarness::settle(*github))
            return false;
        bed.emplace();
        events(*bed);
        bed->makeModel();
        // The main window, whose keys the key monitor follows.
        bed->model->setWindow(new WidgetWindowFrame(&window));
        if (githubReady)
            h.signIn(); // the calendar's bed made a keyring of its own
        view = new MainView(*bed->model, *github, &window);
        window.resize(size);
        view->resize(window.size());
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }

    CalendarModel& model() { return *bed->model; }
};

} // namespace tessaly::test
