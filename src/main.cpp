#include "app/TessalyApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    tessaly::TessalyApp::configure(app);
    tessaly::TessalyApp tessaly;
    tessaly.start();
    return app.exec();
}
