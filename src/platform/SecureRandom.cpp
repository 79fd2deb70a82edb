#include "platform/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace tessaly::SecureRandom {

namespace {

long systemSource(void* buffer, unsigned long length, unsigned int flags)
{
    return static_cast<long>(getrandom(buffer, length, flags));
}

Source& current()
{
    static Source source = systemSource;
    return source;
}

} // namespace

QByteArray bytes(int count)
{
    if (count < 0)
        throw SecureRandomError("negative byte count");
    QByteArray data(count, Qt::Uninitialized);
    qsizetype filled = 0;
    // getrandom may return fewer bytes than asked (after a signal, or for
    // large requests); a return of zero would loop forever, so it counts as
    // a failure.
    while (filled < data.size()) {
        const long got = current()(data.data() + filled, static_cast<unsigned long>(data.size() - filled), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw SecureRandomError(std::string("no random bytes from the system: ")
                                    + (got < 0 ? std::strerror(errno) : "nothing returned"));
        filled += got;
    }
    return data;
}

void setSourceForTesting(Source source)
{
    current() = source ? source : systemSource;
}

} // namespace tessaly::SecureRandom
