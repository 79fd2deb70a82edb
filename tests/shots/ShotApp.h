#pragma once

#include "design/OrbanaToolsDesign.h"
#include "support/TestHome.h"

#include <QApplication>

// Every shot program starts so: a private home, then the application at
// 96 dpi, on xcb when there is a display (Xvfb), for the same pixels on
// every machine, in the application's one font and with its palette.
#define TESSALY_SHOT_APPLICATION(argc, argv)          \
    tessaly::test::TestHome home;                     \
    if (qEnvironmentVariableIsSet("DISPLAY"))         \
        qputenv("QT_QPA_PLATFORM", "xcb");            \
    QApplication app(argc, argv);                     \
    app.setAttribute(Qt::AA_Use96Dpi, true);          \
    tessaly::OrbanaToolsDesign::useInterfaceFont();   \
    tessaly::OrbanaToolsDesign::useInterfacePalette()
