// GitHubModel: the sync with GitHub.
#include "github/GitHubModel.h"

#include "platform/Keychain.h"

namespace tessaly {

QCoro::Task<> GitHubModel::reload()
{
    // Fetching comes with the sync; until then there is nothing to do.
    if (!m_auth || m_needsReconnect || !Keychain::read(GitHubAuth::tokenAccount))
        co_return;
}

} // namespace tessaly
