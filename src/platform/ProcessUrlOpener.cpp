#include "platform/ProcessUrlOpener.h"

#include <QProcess>

using namespace Qt::StringLiterals;

namespace tessaly {

ProcessUrlOpener::ProcessUrlOpener()
    : m_program(qEnvironmentVariable("TESSALY_URL_OPENER", u"xdg-open"_s))
{
}

bool ProcessUrlOpener::openUrl(const QUrl& url)
{
    const bool started = QProcess::startDetached(m_program, {url.toString(QUrl::FullyEncoded)});
    if (!started)
        qWarning("tessaly: %s could not be started to open a URL", qPrintable(m_program));
    return started;
}

} // namespace tessaly
