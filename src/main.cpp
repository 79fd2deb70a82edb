#include "app/TessalyApp.h"
#include "platform/DataFolderLock.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QFileInfo>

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
    // One copy per data folder as well, with or without a session bus (and
    // across sessions): held for the whole run.
    tessaly::DataFolderLock lock;
    switch (lock.take()) {
    case tessaly::DataFolderLock::Result::Taken:
        break;
    case tessaly::DataFolderLock::Result::HeldElsewhere: {
        const QByteArray message
            = tessaly::DataFolderLock::heldMessage(QFileInfo(lock.path()).absolutePath(), lock.holder()).toUtf8();
        std::fputs(message.constData(), stderr);
        std::fputs("\n", stderr);
        return 1;
    }
    case tessaly::DataFolderLock::Result::Unavailable:
        // A data folder that cannot be written keeps no data to protect.
        std::fputs("TESSALY: データフォルダにロックを作れません。このまま起動します。\n", stderr);
        break;
    }
    tessaly::TessalyApp tessaly;
    tessaly.answerLaunches(instance);
    tessaly.start();
    return app.exec();
}
