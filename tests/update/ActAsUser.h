#pragma once

// Root passes where permission bits stop a user: a read-only folder, another
// user's file. Tests of what a user meets there call actAsUser() first: run
// as root, it gives up (for good, for this thread and every program it
// starts) the capabilities that override permission bits, and keeps the one
// that changes a file's owner, so that the test can still set up another
// user's file. Header-only, for tests/update/.

#include <cerrno>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tessaly::test {

inline bool runningAsRoot()
{
    return ::geteuid() == 0;
}

// True when permission bits now apply to this process as to a user.
inline bool actAsUser()
{
    if (!runningAsRoot())
        return true;
    const int overriding[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};
    for (const int cap : overriding) {
        // Out of the bounding set: programs started from here (the script,
        // the swap program) cannot have it back.
        if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0 && errno != EINVAL)
            return false;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const int cap : overriding) {
        const unsigned bit = 1u << (cap % 32);
        data[cap / 32].effective &= ~bit;
        data[cap / 32].permitted &= ~bit;
        data[cap / 32].inheritable &= ~bit;
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace tessaly::test
