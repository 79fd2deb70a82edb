#include "platform/UrlOpener.h"

#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <memory>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// xdg-open processes still running. They are never destroyed while they
// run (destroying a QProcess kills it, and with it a browser started in
// the foreground), so they outlive the application when it quits first.
QSet<QProcess*>& runningOpeners()
{
    static auto* running = new QSet<QProcess*>;
    return *running;
}

class DesktopUrlOpener final : public UrlOpener {
protected:
    bool openUrl(const QUrl& url, Failed failed) override
    {
        const QString program = QStandardPaths::findExecutable(u"xdg-open"_s);
        if (program.isEmpty()) {
            qWarning("tessaly: xdg-open was not found; cannot open a URL");
            return false;
        }
        auto* process = new QProcess;
        runningOpeners().insert(process);
        process->setProgram(program);
        process->setArguments({url.toString(QUrl::FullyEncoded)});
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        // What xdg-open says about a failure goes to our own standard error.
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
};

UrlOpener*& current()
{
    static UrlOpener* opener = nullptr;
    return opener;
}

UrlOpener& desktop()
{
    static DesktopUrlOpener opener;
    return opener;
}

class FunctionUrlOpener final : public UrlOpener {
public:
    std::function<bool(const QUrl&)> handler;

protected:
    bool openUrl(const QUrl& url, Failed) override { return handler(url); }
};

FunctionUrlOpener& functionOpener()
{
    static FunctionUrlOpener opener;
    return opener;
}

} // namespace

bool UrlOpener::isAllowed(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == "http"_L1 || scheme == "https"_L1)
        return !url.host().isEmpty();
    return scheme == "mailto"_L1 || scheme == "scrivel"_L1 || scheme == "nurrel"_L1;
}

bool UrlOpener::open(const QUrl& url, Failed failed)
{
    if (!isAllowed(url)) {
        qWarning("tessaly: refused to open a URL with scheme \"%s\"", qPrintable(url.scheme()));
        return false;
    }
    UrlOpener* opener = current();
    return (opener ? *opener : desktop()).openUrl(url, std::move(failed));
}

bool UrlOpener::openLocalFile(const QString& path, Failed failed)
{
    const QFileInfo file(path);
    if (!file.isAbsolute() || !file.isFile())
        return false;
    UrlOpener* opener = current();
    return (opener ? *opener : desktop()).openUrl(QUrl::fromLocalFile(file.absoluteFilePath()), std::move(failed));
}

void UrlOpener::setInstance(UrlOpener* opener)
{
    current() = opener;
}

void UrlOpener::setHandlerForTesting(std::function<bool(const QUrl&)> handler)
{
    functionOpener().handler = std::move(handler);
    current() = functionOpener().handler ? &functionOpener() : nullptr;
}

} // namespace tessaly
