#pragma once

#include "platform/UrlOpener.h"

#include <QString>

namespace tessaly {

// Opens URLs by starting a program with the URL as its one argument:
// xdg-open, or the program TESSALY_URL_OPENER names. The desktop's way of
// opening a URL, with no need of Qt Gui, so the reminder agent opens URLs as
// the application does. The program's exit status is watched: a failure
// after it started (xdg-open finding no browser) reaches `failed`.
class ProcessUrlOpener final : public UrlOpener {
public:
    ProcessUrlOpener();
    QString program() const { return m_program; }

protected:
    bool openUrl(const QUrl& url, Failed failed) override;

private:
    QString m_program;
};

} // namespace tessaly
