// The connect screen of a configured application without a Google sign-in.

#include "ShellShot.h"
#include "support/TestHome.h"

#include <QApplication>

int main(int argc, char** argv)
{
    tessaly::test::TestHome home;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tessaly::TessalyApp::configure(app);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("connect.png");
    tessaly::test::ShellShot shot(false);
    return shot.save(path) ? 0 : 1;
}
