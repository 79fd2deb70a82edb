// Feeds arbitrary bytes to the reader of the GitHub cache file. Whatever it
// accepts must come back the same after being written and read again: the
// next start would otherwise show something else than this one.
#include "github/GitHubModel.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using tessaly::GitHubModel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<GitHubModel::Cache> cache = GitHubModel::readCache(bytes);
    if (!cache)
        return 0;
    const QByteArray written = GitHubModel::encodeCache(*cache);
    const std::optional<GitHubModel::Cache> again = GitHubModel::readCache(written);
    if (!again) {
        std::fprintf(stderr, "a cache that was read is not read back:\n%s\n", written.constData());
        std::abort();
    }
    if (!(*again == *cache)) {
        std::fprintf(stderr, "a cache read back differs:\n%s\n", written.constData());
        std::abort();
    }
    if (GitHubModel::encodeCache(*again) != written) {
        std::fprintf(stderr, "a cache is written differently the second time:\n%s\n", written.constData());
        std::abort();
    }
    return 0;
}
