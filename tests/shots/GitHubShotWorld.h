#pragma once

// The GitHub side of the screenshot programs: the fake GitHub with its demo
// data around Wednesday 2026-12-09, and a signed-in GitHub store synced from
// it, in the light appearance. Header-only; included by the *Shot.cpp
// programs after TESSALY_SHOT_APPLICATION.

#include "ShotWorld.h"

#include "fakes/FakeGitHub.h"
#include "github/GitHubAuth.h"

namespace tessaly::test {

class GitHubShotWorld {
public:
    GitHubShotWorld()
        : clock(QDateTime(QDate(2026, 12, 9), QTime(13, 30)))
    {
        OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light);
        Keychain::setStore(std::make_unique<MemorySecretStore>());
        fake.listen();
        fake.useForApp();
        fake.seedDemo(QDate(2026, 12, 9));
        AppInfo::setForTesting({{QStringLiteral("TessalyGitHubClientID"), QStringLiteral("demo")}});
        Keychain::write(GitHubAuth::tokenAccount, fake.token);
    }

    // Makes the store and waits for its first sync.
    bool start()
    {
        github = std::make_unique<GitHubModel>(clock);
        for (int i = 0; i < 400 && github->issues().isEmpty() && !github->problem(); ++i)
            QTest::qWait(25);
        QTest::qWait(100);
        if (github->issues().isEmpty()) {
            std::fprintf(stderr, "the GitHub store has no issues\n");
            return false;
        }
        return true;
    }

    // The first open issue with (or without) a due day.
    std::optional<GitHubIssue> issue(bool withDue) const
    {
        for (const GitHubIssue& i : github->issues())
            if (bool(i.due) == withDue)
                return i;
        return std::nullopt;
    }

    ManualClock clock;
    FakeGitHub fake;
    std::unique_ptr<GitHubModel> github;
};

} // namespace tessaly::test
