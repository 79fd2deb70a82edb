// The main window signed in to the fake Google's demo week.

#include "ShellShot.h"
#include "support/TestHome.h"

#include <QApplication>

int main(int argc, char** argv)
{
    tessaly::test::TestHome home;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tessaly::TessalyApp::configure(app);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("main-window.png");
    tessaly::test::ShellShot shot(true);
    return shot.save(path) ? 0 : 1;
}
