/*
 * Puts its own fsync, close and rename before the system's and makes one chosen call fail. A
 * FailingWriteStep fills the one shared record, each replaced function asks fails_now() about its
 * call, and a call not picked goes on to the kernel. As the record is shared, a second live object
 * would overwrite the first one's settings.
 */
#include "write_faults.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string_view>

namespace testenv {

namespace {

struct Fault {
    std::atomic<bool> armed{false};
    WriteStep step = WriteStep::sync;
    int left = 0;
    int error = EIO;
    std::atomic<bool> met{false};
};
Fault fault;

// A temporary file of the replacing writer, by its name.
bool writer_temporary(std::string_view path) {
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name.starts_with(".pelorin_") && name.ends_with(".part");
}

bool open_writer_temporary(int fd) {
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink adds no closing zero, so the length it returns bounds the name.
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    return n > 0 && writer_temporary(std::string_view(path, static_cast<std::size_t>(n)));
}

// True when this call is the one to fail.
template <class IsWriters>
bool fails_now(WriteStep step, IsWriters is_writers) {
    // The name test comes last, so unarmed calls skip the /proc lookup and calls on other files
    // are not counted.
    if (!fault.armed.load() || fault.step != step || !is_writers()) return false;
    // With nth = 2 the first match leaves 1 and passes; the second leaves 0 and fails.
    if (--fault.left > 0) return false;
    fault.armed = false;
    fault.met = true;
    return true;
}

}  // namespace

FailingWriteStep::FailingWriteStep(WriteStep step, int nth, int error) {
    fault.step = step;
    fault.left = nth;
    fault.error = error;
    fault.met = false;
    // Armed last, so a thread that sees the flag also sees the settings above.
    fault.armed = true;
}

FailingWriteStep::~FailingWriteStep() { fault.armed = false; }

bool FailingWriteStep::met() const { return fault.met.load(); }

}  // namespace testenv

using testenv::WriteStep;

extern "C" int fsync(int fd) {
    if (testenv::fails_now(WriteStep::sync, [fd] { return testenv::open_writer_temporary(fd); })) {
        errno = testenv::fault.error;
        return -1;
    }
    // A plain fsync call here would come back to this function without end.
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

// As the system does when a close reports an error: the descriptor is
// released all the same.
extern "C" int close(int fd) {
    if (testenv::fails_now(WriteStep::close, [fd] { return testenv::open_writer_temporary(fd); })) {
        ::syscall(SYS_close, fd);
        // Set after the real close, which may change errno itself.
        errno = testenv::fault.error;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_close, fd));
}

extern "C" int rename(const char* from, const char* to) {
    if (testenv::fails_now(WriteStep::rename, [from] { return testenv::writer_temporary(from); })) {
        errno = testenv::fault.error;
        return -1;
    }
    return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}
