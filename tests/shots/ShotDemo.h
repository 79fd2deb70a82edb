#pragma once

#include "fakes/FakeGitHub.h"
#include "fakes/FakeGoogle.h"
#include "fakes/GoogleDemoData.h"
#include "github/GitHubAuth.h"
#include "github/GitHubModel.h"
#include "google/GoogleAuth.h"
#include "model/CalendarModel.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"
#include "support/Await.h"
#include "support/ManualClock.h"

#include <QDate>
#include <QTimeZone>

#include <cstdio>
#include <memory>

namespace tessaly::test {

// The fakes' demo week for a screenshot, signed in: a fake Google and a fake
// GitHub in this process, and a clock stopped at Wednesday 9 December 2026,
// 10:40 (Asia/Tokyo).
struct ShotDemo {
    const QDate wednesday{2026, 12, 9};
    ManualClock clock{QDateTime(wednesday, QTime(10, 40))};
    FakeGoogle google;
    FakeGitHub github;

    // Seeds the fakes, points the application at them and stores both
    // tokens; false, with a message naming `program`, when they cannot listen.
    bool start(const char* program)
    {
        Keychain::setStore(std::make_unique<MemorySecretStore>());
        google.oauth().setAcceptAnyClient(true);
        GoogleDemoData::seed(google, GoogleDemoData::mondayOfShownWeek(wednesday), QTimeZone::systemTimeZone());
        github.now = QDateTime(wednesday, QTime(1, 0), Qt::UTC);
        github.seedDemo(wednesday);
        if (!google.listen() || !github.listen()) {
            std::fprintf(stderr, "%s: the fakes cannot listen\n", program);
            return false;
        }
        google.exportEnvironment();
        github.useForApp();
        using namespace Qt::StringLiterals;
        AppInfo::setForTesting({{u"TessalyGoogleClientID"_s, u"shot.apps.googleusercontent.com"_s},
                                {u"TessalyGoogleClientSecret"_s, u"shot-secret"_s},
                                {u"TessalyGitHubClientID"_s, u"demo"_s}});
        Keychain::write(QString::fromLatin1(GoogleAuth::RefreshTokenKey), google.oauth().issueRefreshToken());
        Keychain::write(GitHubAuth::tokenAccount, github.token);
        return true;
    }

    // Waits until both models have loaded the demo; false, with a message
    // naming `program`, when they did not.
    static bool loaded(const CalendarModel& model, const GitHubModel& githubModel, const char* program)
    {
        if (!waitUntil([&] { return !model.weekEvents().isEmpty() && !model.loading() && !githubModel.loading(); })) {
            std::fprintf(stderr, "%s: the demo data did not load\n", program);
            return false;
        }
        return true;
    }
};

} // namespace tessaly::test
