#pragma once

// Root passes every permission check, so a test of an unreadable folder
// proves nothing when it runs as root, as CI does. These make file modes bind
// a test as they bind an ordinary user; run as another user they change
// nothing.

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

// For the whole process, every thread: root's effective user is nobody
// until the end of the scope. What the test reaches meanwhile must be open to
// others (folders 0755, files 0644); what it creates is nobody's.
class AsNobody {
public:
    AsNobody() : wasRoot_(geteuid() == 0) {
        if (wasRoot_) ok_ = setegid(kNobody) == 0 && seteuid(kNobody) == 0;
    }
    ~AsNobody() {
        if (!wasRoot_) return;
        (void)seteuid(0);
        (void)setegid(0);
    }
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;
    bool Ok() const { return ok_; }

private:
    static constexpr unsigned kNobody = 65534;
    bool wasRoot_;
    bool ok_ = true;
};

// In a child process between fork and exec: drops for good the capabilities
// that let root past file modes, so that the program it runs keeps none of
// them. Root still owns what it creates. False when that failed.
inline bool DropModeOverrides() {
    if (geteuid() != 0) return true;
    const int caps[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};
    for (const int cap : caps)
        if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0) return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    for (const int cap : caps) {
        const unsigned bit = 1u << (cap % 32);
        data[cap / 32].effective &= ~bit;
        data[cap / 32].permitted &= ~bit;
        data[cap / 32].inheritable &= ~bit;
    }
    return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace testsupport
