/*
 * Renders an updater state as one short text for the log, adding the release, progress or message
 * where the kind carries one.
 */
#include "update/UpdateState.h"

using namespace Qt::StringLiterals;

namespace tessaly {

QString UpdateState::text() const
{
    // The extra text goes inside the brackets: version 1.2, build 12, half loaded gives
    // "downloading(1.2 build 12, 0.500)".
    const auto withRelease = [this](const QString& name, const QString& more = {}) {
        return name + u"("_s + release.version + u" build "_s + QString::number(release.build) + more + u")"_s;
    };
    switch (kind) {
    case Kind::Idle:
        return u"idle"_s;
    case Kind::Checking:
        return u"checking"_s;
    case Kind::UpToDate:
        return u"upToDate"_s;
    case Kind::Available:
        return withRelease(u"available"_s);
    case Kind::Downloading:
        // Unpacking is a flag on Downloading, not a kind, so it must be tested before the progress
        // is printed.
        if (isUnpacking)
            return withRelease(u"unpacking"_s);
        return withRelease(u"downloading"_s, u", "_s + QString::number(progress, 'f', 3));
    case Kind::Ready:
        return withRelease(u"ready"_s);
    case Kind::Failed:
        return u"failed("_s + message + u")"_s;
    }
    return {};
}

} // namespace tessaly
