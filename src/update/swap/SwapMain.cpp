// tessaly-swap <installed> <new> <stage> <name>
//
// Run by the install script once the application has ended: swaps the
// staged folder into the installed folder's place in one step under the
// install lock (update/FolderSwap.h). Exits 0 when swapped, 1 when refused
// or failed (the reason on standard error), 2 on wrong arguments.

#include "update/swap/FolderSwap.h"

#include <QString>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 5) {
        std::fputs("usage: tessaly-swap <installed> <new> <stage> <name>\n", stderr);
        return 2;
    }
    const auto arg = [argv](int i) { return QString::fromLocal8Bit(argv[i]); };
    const tessaly::FolderSwap::Result result = tessaly::FolderSwap::swap(arg(1), arg(2), arg(3), arg(4));
    if (!result.reason.isEmpty())
        std::fprintf(stderr, "tessaly-swap: %s\n", result.reason.toLocal8Bit().constData());
    return result.outcome == tessaly::FolderSwap::Outcome::Swapped ? 0 : 1;
}
