#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaly"));
    QApplication::setDesktopFileName(QStringLiteral("tessaly"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("TESSALY"));
    window.resize(1180, 760);
    auto* placeholder = new QLabel(QStringLiteral("Tessaly"), &window);
    placeholder->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(placeholder);
    window.show();
    return app.exec();
}
