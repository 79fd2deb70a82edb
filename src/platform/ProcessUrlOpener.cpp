#include "platform/ProcessUrlOpener.h"

#include <QObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <memory>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {
// Openers still running. They are never destroyed while they run
// (destroying a QProcess kills it, and with it a browser started in the
// foreground), so they outlive the process when it quits first.
QSet<QProcess*>& runningOpeners()
{
    static auto* running = new QSet<QProcess*>;
    return *running;
}
} // namespace

ProcessUrlOpener::ProcessUrlOpener()
    : m_program(qEnvironmentVariable("TESSALY_URL_OPENER", u"xdg-open"_s))
{
}

bool ProcessUrlOpener::openUrl(const QUrl& url, Failed failed)
{
    // Looked up at every call: PATH may change (a stand-in in tests).
    const QString program = QStandardPaths::findExecutable(m_program);
    if (program.isEmpty()) {
        qWarning("tessaly: %s was not found; cannot open a URL", qPrintable(m_program));
        return false;
    }
    auto* process = new QProcess;
    runningOpeners().insert(process);
    process->setProgram(program);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // What the opener says about a failure goes to our own standard error.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);

    auto reported = std::make_shared<bool>(false);
    const auto end = [process, reported, failed = std::move(failed)](bool ok) {
        if (*reported)
            return;
        *reported = true;
        runningOpeners().remove(process);
        process->deleteLater();
        if (!ok && failed)
            failed();
    };
    QObject::connect(process, &QProcess::finished, process, [end](int code, QProcess::ExitStatus status) {
        end(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [end](QProcess::ProcessError error) {
        // A crash is reported through finished() as well.
        if (error == QProcess::FailedToStart)
            end(false);
    });
    process->start();
    return true;
}

} // namespace tessaly
