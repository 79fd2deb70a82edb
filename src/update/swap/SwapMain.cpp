// tessaly-swap <installed> <new> <stage> <name> [<outcome>]
//
// Run by the install script once the application has ended: swaps the
// staged folder into the installed folder's place in one step under the
// install lock (update/FolderSwap.h). Exits 0 when swapped, 1 when refused
// or failed (the reason on standard error), 2 on wrong arguments.
//
// With <outcome>, a file the application reads at its next start: a swap
// that leaves the new version out records there why (update/SwapOutcome.h);
// a swap that puts it in removes an earlier record.

#include "update/swap/FolderSwap.h"
#include "update/swap/SwapOutcome.h"

#include <QString>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 5 && argc != 6) {
        std::fputs("usage: tessaly-swap <installed> <new> <stage> <name> [<outcome>]\n", stderr);
        return 2;
    }
    const auto arg = [argv](int i) { return QString::fromLocal8Bit(argv[i]); };
    const tessaly::FolderSwap::Result result = tessaly::FolderSwap::swap(arg(1), arg(2), arg(3), arg(4));
    if (!result.reason.isEmpty())
        std::fprintf(stderr, "tessaly-swap: %s\n", result.reason.toLocal8Bit().constData());
    const QString outcome = argc == 6 ? arg(5) : QString();
    if (!outcome.isEmpty()) {
        if (result.outcome == tessaly::FolderSwap::Outcome::Swapped)
            tessaly::SwapOutcome::clear(outcome);
        else if (result.failure && !tessaly::SwapOutcome::write(outcome, *result.failure))
            std::fprintf(stderr, "tessaly-swap: cannot write %s\n", argv[5]);
    }
    return result.outcome == tessaly::FolderSwap::Outcome::Swapped ? 0 : 1;
}
