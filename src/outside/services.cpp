/*
 * Gathers the program's dealings with the operating system: its folders, crash notes, waits that
 * keep the event loop running, memory figures, and checks of shared libraries and files. The crash
 * part is the only one with lasting state: install_crash_handlers fills the globals once, and the
 * signal and terminate handlers later read them. The signal numbers are translated to
 * Windows-style exception codes, whose names go into the note. The memory and module queries parse
 * files under /proc afresh at each call.
 */
#include "outside/services.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <set>
#include <typeinfo>

#include "outside/version.h"

namespace outside {

// The environment variable wins and is taken unchecked. Otherwise an executable in /opt/bin leads
// to /opt/share/Quendrix if that folder exists, and to /opt/bin if not. Without an application
// object the current folder stands in for the executable's.
QString program_folder() {
    const QByteArray env = qgetenv("PELORIN_PROGRAM_FOLDER");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    const QString exe_dir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    // Installed: <prefix>/bin/Pelorin and <prefix>/share/Quendrix.
    const QString installed = QDir(exe_dir).absoluteFilePath(QStringLiteral("../share/Quendrix"));
    if (QFileInfo(installed).isDir()) return QDir::cleanPath(installed);
    return exe_dir;
}

// Creates the folder on each call, but returns the path even when that fails, so callers must
// still handle a failed write.
QString user_data_folder() {
    QString dir;
    const QByteArray env = qgetenv("PELORIN_USER_FOLDER");
    if (!env.isEmpty()) {
        dir = QString::fromLocal8Bit(env);
    } else {
        QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
        dir = base + QStringLiteral("/Quendrix");
    }
    QDir().mkpath(dir);
    return dir;
}

QString temp_folder() { return QDir::tempPath(); }

int version_major() { return PELORIN_VERSION_MAJOR; }
int version_minor() { return PELORIN_VERSION_MINOR; }
int version_revision() { return PELORIN_VERSION_PATCH; }

// ---- crash handling -----------------------------------------------------------

namespace {

// Filled in advance, so that a handler needn't build a path or allocate memory while the process
// is failing.
char g_crash_path[4096];
// The main thread's stack, to tell a stack overflow from other faults.
std::uintptr_t g_stack_low = 0;
std::uintptr_t g_stack_high = 0;
// The handlers run on a stack of their own, so that a stack overflow can
// still be noted.
alignas(16) char g_alt_stack[64 * 1024];

struct CodeName {
    std::uint32_t code;
    const char* name;
};
constexpr CodeName kCodeNames[] = {
    {0x80000001u, "Guard Page Violation"},
    {0x80000002u, "Data Type Misalignment"},
    {0x80000003u, "Breakpoint"},
    {0x80000004u, "Single Step"},
    {0xC0000005u, "Access Violation"},
    {0xC0000006u, "In Page Error"},
    {0xC0000008u, "Invalid Handle"},
    {0xC000001Du, "Illegal Instruction"},
    {0xC0000025u, "Non Continuable Exception"},
    {0xC0000026u, "Invalid Disposition"},
    {0xC000008Cu, "Array Bounds Exceeded"},
    {0xC000008Du, "Float Denormal Operand"},
    {0xC000008Eu, "Divide By Zero"},
    {0xC000008Fu, "Floating Point Inexact Result"},
    {0xC0000090u, "Invalid Operation"},
    {0xC0000091u, "Float Overflow"},
    {0xC0000092u, "Float Stack Check"},
    {0xC0000093u, "Float Underflow"},
    {0xC0000094u, "Integer Divide By Zero"},
    {0xC0000095u, "Integer Overflow"},
    {0xC0000096u, "Privileged Instruction"},
    {0xC00000FDu, "Stack Overflow"},
    {0xC000013Au, "Control-C Exit"},
};

// Null for a code that isn't in the table; code_text then prints the number.
const char* table_name(std::uint32_t code) {
    for (const CodeName& c : kCodeNames)
        if (c.code == code) return c.name;
    return nullptr;
}

// Async-signal-safe: the table name, or "Unknown (&HXXXXXXXX)".
void code_text(std::uint32_t code, char* out, std::size_t size) {
    if (const char* n = table_name(code)) {
        std::snprintf(out, size, "%s", n);
        return;
    }
    std::snprintf(out, size, "Unknown (&H%08X)", static_cast<unsigned>(code));
}

// Uses plain system calls, because the heap and stdio may be damaged after a fault. Standard error
// gets the note even when the file can't be opened. The write results are dropped, as nothing
// could be done about them here.
void append_note(const char* what) {
    const int fd = ::open(g_crash_path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
        const char head[] = "Pelorin ended after a fatal fault: ";
        (void)!::write(fd, head, sizeof head - 1);
        (void)!::write(fd, what, std::strlen(what));
        (void)!::write(fd, "\n", 1);
        ::close(fd);
    }
    const char prefix[] = "Pelorin: fatal fault: ";
    (void)!::write(2, prefix, sizeof prefix - 1);
    (void)!::write(2, what, std::strlen(what));
    (void)!::write(2, "\n", 1);
}

void on_signal(int sig, siginfo_t* info, void*) {
    std::uint32_t code = exception_code_for_signal(sig, info ? info->si_code : 0);
    // The window runs from 256 KiB below the low end to 64 KiB above it: with the low end at
    // 0x800000, a fault at 0x7FF000 counts as overflow. Unknown bounds are both 0 and switch the
    // test off. An overflow on another thread keeps the access-violation code.
    if (sig == SIGSEGV && info && g_stack_high > g_stack_low) {
        const auto addr = reinterpret_cast<std::uintptr_t>(info->si_addr);
        // A fault just below or at the low end of the stack is an overflow.
        if (addr + 256 * 1024 >= g_stack_low && addr < g_stack_low + 64 * 1024) code = 0xC00000FDu;
    }
    char name[64];
    code_text(code, name, sizeof name);
    char text[128];
    std::snprintf(text, sizeof text, "%s (signal %d)", name, sig);
    append_note(text);
    // Never resumed: the default action ends the process.
    std::signal(sig, SIG_DFL);
    // The signal is blocked while its handler runs, so this one arrives as the handler returns.
    // The process then dies of the same signal, and its parent sees the true cause.
    std::raise(sig);
}

// Rethrowing is the way to reach the exception's type and text. Terminate can also run without an
// exception, or with one not derived from std::exception; the general text then stays. The abort
// adds no second note, as SIGABRT isn't among the signals handled here.
void on_terminate() {
    std::string what = "unhandled exception";
    if (auto e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            what += std::string(" (") + typeid(ex).name() + "): " + ex.what();
        } catch (...) {
        }
    }
    append_note(what.c_str());
    std::abort();
}

}  // namespace

// Signals without a counterpart give 0, which is shown as "Unknown (&H00000000)".
std::uint32_t exception_code_for_signal(int sig, int si_code) {
    switch (sig) {
        case SIGSEGV:
            return 0xC0000005u;
        case SIGBUS:
            // An si_code of 0 means that no detail is known, as when crash_name asks; it counts as
            // misalignment.
            return si_code == BUS_ADRALN || si_code == 0 ? 0x80000002u : 0xC0000006u;
        case SIGFPE:
            switch (si_code) {
                case FPE_INTDIV:
                    return 0xC0000094u;
                case FPE_INTOVF:
                    return 0xC0000095u;
                case FPE_FLTDIV:
                    return 0xC000008Eu;
                case FPE_FLTOVF:
                    return 0xC0000091u;
                case FPE_FLTUND:
                    return 0xC0000093u;
                case FPE_FLTRES:
                    return 0xC000008Fu;
                case FPE_FLTSUB:
                    return 0xC000008Cu;
                case FPE_FLTINV:
                    return 0xC0000090u;
                // Also reached with si_code 0, so a bare SIGFPE reads as "Divide By Zero".
                default:
                    return 0xC000008Eu;
            }
        case SIGILL:
            return si_code == ILL_PRVOPC || si_code == ILL_PRVREG ? 0xC0000096u : 0xC000001Du;
        case SIGTRAP:
            return 0x80000003u;
        case SIGABRT:
            return 0xC0000025u;
        case SIGINT:
            return 0xC000013Au;
        default:
            return 0u;
    }
}

QString exception_code_name(std::uint32_t code) {
    char text[64];
    code_text(code, text, sizeof text);
    return QString::fromLatin1(text);
}

QString crash_name(int sig) { return exception_code_name(exception_code_for_signal(sig, 0)); }

// Call it on the main thread: the stack bounds and the alternate stack are those of the calling
// thread. The path and bounds are set before the handlers are installed, so no handler finds them
// unset.
void install_crash_handlers() {
    const QByteArray p = (user_data_folder() + QStringLiteral("/Pelorin_crash.txt")).toLocal8Bit();
    std::snprintf(g_crash_path, sizeof g_crash_path, "%s", p.constData());
    pthread_attr_t attr;
    // If either query fails the bounds stay 0 and overflows are reported as access violations.
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* addr = nullptr;
        std::size_t size = 0;
        if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
            g_stack_low = reinterpret_cast<std::uintptr_t>(addr);
            g_stack_high = g_stack_low + size;
        }
        pthread_attr_destroy(&attr);
    }
    stack_t ss{};
    ss.ss_sp = g_alt_stack;
    ss.ss_size = sizeof g_alt_stack;
    ss.ss_flags = 0;
    sigaltstack(&ss, nullptr);
    std::set_terminate(on_terminate);
    struct sigaction sa {};
    sa.sa_sigaction = on_signal;
    // SA_ONSTACK moves the handler to the alternate stack; after an overflow the normal one has no
    // room for its frame. SA_SIGINFO supplies the fault address and si_code.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigaction(sig, &sa, nullptr);
}

// ---- event-loop friendly waits ------------------------------------------------

namespace {

// Waits `ms` milliseconds in an event loop of its own that processes
// `flags`; a plain sleep where there is no application.
void pause_for(int ms, QEventLoop::ProcessEventsFlags flags) {
    if (!QCoreApplication::instance()) {
        ::usleep(static_cast<useconds_t>(ms) * 1000);
        return;
    }
    QEventLoop loop;
    // With the loop as its context, the timer can't fire into a loop that no longer exists.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(flags);
}

}  // namespace

// Clicks and keys are held back until a later event pass, so they can't re-enter the waiting
// caller; timers and repaints go on.
void pause_with_events(int ms) { pause_for(ms, QEventLoop::ExcludeUserInputEvents); }

// Input handlers run during the wait, so the caller must expect its state to have changed
// afterwards.
void pause_with_input(int ms) { pause_for(ms, QEventLoop::AllEvents); }

void process_events() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// ---- memory and modules -------------------------------------------------------

namespace {

// The "Name: value kB" lines of a file under /proc, as name (with its colon)
// -> bytes; empty when the file cannot be read. Files under /proc report no
// size: they are read whole, never by atEnd().
std::map<QByteArray, std::uint64_t> proc_kilobyte_fields(const QString& path) {
    std::map<QByteArray, std::uint64_t> fields;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return fields;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        // "MemTotal:   16 kB" becomes the key "MemTotal:" with 16 * 1024 = 16384. Every number is
        // scaled, so only fields given in kB are meaningful.
        if (parts.size() >= 2) fields[parts[0]] = parts[1].toULongLong() * 1024;
    }
    return fields;
}

// An absent field can't be told from a true zero here.
std::uint64_t field_or_zero(const std::map<QByteArray, std::uint64_t>& fields, const char* name) {
    const auto it = fields.find(name);
    return it == fields.end() ? 0 : it->second;
}

}  // namespace

bool memory_status(MemoryStatus& out) {
    const auto meminfo = proc_kilobyte_fields(QStringLiteral("/proc/meminfo"));
    // The one failure exit, taken before anything is written, so out stays as it was.
    if (!meminfo.count("MemTotal:")) return false;
    const std::uint64_t total = field_or_zero(meminfo, "MemTotal:");
    const std::uint64_t avail = field_or_zero(meminfo, "MemAvailable:");
    out.total_physical = total;
    out.available_physical = avail;
    out.total_swap = field_or_zero(meminfo, "SwapTotal:");
    out.free_swap = field_or_zero(meminfo, "SwapFree:");
    // The integer division cuts the free share, which rounds the load up: 5 of 16 available gives
    // 100 - 31 = 69.
    out.load_percent = total ? static_cast<int>(100 - (avail * 100) / total) : 0;
    // Virtual: the address-space limit (or the user half of a 64-bit space)
    // and what this process has not yet mapped of it.
    struct rlimit lim {};
    // 2^47 bytes, or 128 TiB, applies when no address-space limit is set.
    std::uint64_t limit = 1ULL << 47;
    if (getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) limit = lim.rlim_cur;
    const std::uint64_t mapped =
        field_or_zero(proc_kilobyte_fields(QStringLiteral("/proc/self/status")), "VmSize:");
    out.total_virtual = limit;
    // Unsigned subtraction would wrap to a huge value if more were mapped than the limit.
    out.available_virtual = limit > mapped ? limit - mapped : 0;
    return true;
}

// A library appears in the maps once per mapped segment, so the set drops repeats while the vector
// keeps the order of first appearance. Lines without a slash, such as the heap, are skipped. ".so"
// may stand anywhere in the path, which admits names like libm.so.6.
std::vector<QString> loaded_modules() {
    QFile f(QStringLiteral("/proc/self/maps"));
    std::vector<QString> out;
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
    std::set<QString> seen;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromLocal8Bit(raw).trimmed();
        const qsizetype slash = line.indexOf('/');
        if (slash < 0) continue;
        const QString path = line.mid(slash);
        if (!path.contains(QStringLiteral(".so"))) continue;
        if (seen.insert(path).second) out.push_back(path);
    }
    return out;
}

bool module_loaded(const QString& path) {
    const QString want = QFileInfo(path).canonicalFilePath();
    for (const QString& m : loaded_modules()) {
        // Canonical paths let a symbolic link match its target. They are empty for files that
        // don't exist, and without the guard two such files would count as equal.
        if (m == path || (!want.isEmpty() && QFileInfo(m).canonicalFilePath() == want)) return true;
    }
    return false;
}

// Gives 2 on Linux, 1 on another system and 0 when uname fails.
int get_os_platform() {
    struct utsname u {};
    if (::uname(&u) != 0) return 0;
    return std::strcmp(u.sysname, "Linux") == 0 ? 2 : 1;
}

void* test_load_library(const QString& path, QString& error) {
    error.clear();
    ::dlerror();  // forget an older failure
    // RTLD_LAZY lets a library load even if some of its functions can't be resolved yet. The
    // caller owns the handle and returns it through free_library.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        error = why ? QString::fromLocal8Bit(why) : QStringLiteral("unknown failure");
    }
    return handle;
}

void free_library(void* handle) {
    if (handle) ::dlclose(handle);
}

// True only for a regular file, after following links. A folder gives false with no failure text,
// and so does a path that is absent or barred by permissions; other errors are described in
// failure.
bool look_for_file(const QString& path, QString& failure) {
    failure.clear();
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) return S_ISREG(st.st_mode);
    // Saved at once, since later calls may overwrite errno.
    const int e = errno;
    if (e != ENOENT && e != ENOTDIR && e != EACCES)
        failure = QString::fromLocal8Bit(std::strerror(e));
    return false;
}

}  // namespace outside
