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

// The same in Qt's Fusion style, with 96 dpi asked for before the
// application exists: for the shots of the main window in its own style.
#define TESSALY_FUSION_SHOT_APPLICATION(argc, argv)                  \
    tessaly::test::TestHome home;                                    \
    if (qEnvironmentVariableIsSet("DISPLAY"))                        \
        qputenv("QT_QPA_PLATFORM", "xcb");                           \
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);               \
    QApplication app(argc, argv);                                    \
    QApplication::setStyle(QStringLiteral("Fusion"));                \
    tessaly::OrbanaToolsDesign::useInterfaceFont();                  \
    tessaly::OrbanaToolsDesign::useInterfacePalette()
