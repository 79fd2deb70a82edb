#pragma once

// The GitHub store a benchmark measures: signed in to a fake GitHub that
// already listens and holds the bench's account, once its first sync has
// brought all of the account's open issues.

#include "BenchWait.h"
#include "core/Clock.h"
#include "fakes/FakeGitHub.h"
#include "github/GitHubAuth.h"
#include "github/GitHubModel.h"
#include "platform/Keychain.h"

#include <QTextStream>

#include <chrono>
#include <memory>

namespace tessaly::test {

// None, after saying why on `out`, when the sync fails or does not bring
// `expected` issues within `limit`.
inline std::unique_ptr<GitHubModel> syncedBenchStore(FakeGitHub& fake, Clock& clock, qsizetype expected,
                                                     std::chrono::seconds limit, QTextStream& out)
{
    Keychain::write(GitHubAuth::tokenAccount, fake.token);
    auto store = std::make_unique<GitHubModel>(clock);
    bench::settle([&] { return store->problem() || (store->issues().size() == expected && !store->loading()); }, limit);
    if (store->problem() || store->issues().size() != expected) {
        out << "sync failed: " << (store->problem() ? store->problem()->message : QString()) << " issues "
            << store->issues().size() << "\n";
        return nullptr;
    }
    return store;
}

} // namespace tessaly::test
