#include "app/TessalyApp.h"
#include "platform/SingleInstance.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    tessaly::TessalyApp::configure(app);
    // One running application per session: a later launch brings the
    // running one to the front and ends.
    tessaly::SingleInstance instance;
    switch (instance.claim()) {
    case tessaly::SingleInstance::Claim::HandedOver:
        return 0;
    case tessaly::SingleInstance::Claim::Silent:
        std::fputs("TESSALY はすでに起動していますが、セッションバスの呼び出しに応えません。"
                   "先に起動した TESSALY を終了してから、もう一度開いてください。\n",
                   stderr);
        return 1;
    case tessaly::SingleInstance::Claim::First:
    case tessaly::SingleInstance::Claim::NoBus:
        break;
    }
    tessaly::TessalyApp tessaly;
    tessaly.answerLaunches(instance);
    tessaly.start();
    return app.exec();
}
