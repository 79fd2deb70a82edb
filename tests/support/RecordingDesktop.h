#pragma once

// The desktop as the meeting hand-off sees it, recording what it is asked,
// in place of GIO while it exists.

#include "meetings/MeetingJoin.h"

#include <QStringList>
#include <QUrl>

namespace tessaly::test {

class RecordingDesktop final : public MeetingJoin::Desktop {
public:
    bool handler = false;
    bool installed = false;
    QStringList calls;

    RecordingDesktop() { MeetingJoin::setDesktop(this); }
    ~RecordingDesktop() override { MeetingJoin::setDesktop(nullptr); }
    RecordingDesktop(const RecordingDesktop&) = delete;
    RecordingDesktop& operator=(const RecordingDesktop&) = delete;

    bool hasSchemeHandler(const QString& scheme) override
    {
        calls << QStringLiteral("handler? ") + scheme;
        return handler;
    }
    void open(const QUrl& url) override { calls << QStringLiteral("open ") + QString::fromLatin1(url.toEncoded()); }
    bool launch(const QString& desktopID) override
    {
        calls << QStringLiteral("launch ") + desktopID;
        return installed;
    }
};

} // namespace tessaly::test
