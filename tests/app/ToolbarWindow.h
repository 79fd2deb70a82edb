#pragma once

// A window as the main window holds the toolbar: the bar on top, room below
// for the search results panel.

#include "app/Toolbar.h"

#include <QVBoxLayout>
#include <QWidget>

namespace tessaly::test {

struct ToolbarWindow {
    QWidget window;
    Toolbar* bar;

    ToolbarWindow(CalendarModel& model, GitHubModel& github)
    {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        bar = new Toolbar(model, github);
        column->addWidget(bar);
        column->addStretch(1);
        window.resize(1180, 700);
        window.show();
        window.activateWindow();
    }
};

} // namespace tessaly::test
