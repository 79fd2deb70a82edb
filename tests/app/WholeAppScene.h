#pragma once

// The whole application as a user starts it (past its first-run pages),
// its feedback client and updater on their fakes, with its settings window.

#include "app/SettingsView.h"
#include "app/TessalyApp.h"
#include "family/ConsentGate.h"
#include "family/FeedbackWorld.h"
#include "platform/UserDefaults.h"
#include "support/Await.h"
#include "update/MorvikUpdater.h"
#include "update/UpdateWorld.h"

#include <QApplication>
#include <QMainWindow>
#include <QProcessEnvironment>

#include <memory>

namespace tessaly::test {

struct WholeAppScene {
    FeedbackWorld feedback;
    UpdateWorld update;
    std::unique_ptr<ConsentGate> gate;
    TessalyApp app;

    WholeAppScene()
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("TESSALY_SKIP_ONBOARDING"), QStringLiteral("1"));
        gate = std::make_unique<ConsentGate>(UserDefaults::standard(), environment);
        app.start(gate.get(), &feedback.client(), &update.updater());
    }
    ~WholeAppScene()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != app.mainWindow())
                w->hide();
    }

    // The settings window, shown and active.
    SettingsView* settings()
    {
        app.showSettings();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* view = qobject_cast<SettingsView*>(w)) {
                view->activateWindow();
                if (!waitUntil([view] { return QApplication::activeWindow() == view; }))
                    return nullptr;
                return view;
            }
        }
        return nullptr;
    }
};

} // namespace tessaly::test
