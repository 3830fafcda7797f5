#include "outside/services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <set>
#include <typeinfo>
#include <sys/resource.h>
#include <unistd.h>

#include "outside/version.h"

namespace outside {

QString program_folder() {
    const QByteArray env = qgetenv("PELORIN_PROGRAM_FOLDER");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    const QString exe_dir = QCoreApplication::instance()
                                ? QCoreApplication::applicationDirPath()
                                : QDir::currentPath();
    // Installed: <prefix>/bin/Pelorin and <prefix>/share/Quendrix.
    const QString installed = QDir(exe_dir).absoluteFilePath(QStringLiteral("../share/Quendrix"));
    if (QFileInfo(installed).isDir()) return QDir::cleanPath(installed);
    return exe_dir;
}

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

char g_crash_path[4096];

void write_crash_note(const char* what) {
    // Only async-signal-safe calls here: open/write/close.
    FILE* f = std::fopen(g_crash_path, "a");
    if (f) {
        std::fprintf(f, "Pelorin ended after a fatal fault: %s\n", what);
        std::fclose(f);
    }
    const char prefix[] = "Pelorin: fatal fault: ";
    (void)!::write(2, prefix, sizeof prefix - 1);
    (void)!::write(2, what, std::strlen(what));
    (void)!::write(2, "\n", 1);
}

void on_signal(int sig) {
    static char text[128];
    std::snprintf(text, sizeof text, "%s (signal %d)", crash_name(sig).toLatin1().constData(), sig);
    write_crash_note(text);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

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
    write_crash_note(what.c_str());
    std::abort();
}

}  // namespace

QString crash_name(int sig) {
    switch (sig) {
        case SIGSEGV: return QStringLiteral("EXCEPTION_ACCESS_VIOLATION");
        case SIGBUS: return QStringLiteral("EXCEPTION_DATATYPE_MISALIGNMENT");
        case SIGFPE: return QStringLiteral("EXCEPTION_FLT_DIVIDE_BY_ZERO");
        case SIGILL: return QStringLiteral("EXCEPTION_ILLEGAL_INSTRUCTION");
        case SIGABRT: return QStringLiteral("EXCEPTION_NONCONTINUABLE_EXCEPTION");
        default: return QStringLiteral("Unknown exception");
    }
}

void install_crash_handlers() {
    const QByteArray p = (user_data_folder() + QStringLiteral("/Pelorin_crash.txt")).toLocal8Bit();
    std::snprintf(g_crash_path, sizeof g_crash_path, "%s", p.constData());
    std::set_terminate(on_terminate);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(sig, on_signal);
}

// ---- event-loop friendly waits ------------------------------------------------

void pause_with_events(int ms) {
    if (!QCoreApplication::instance()) {
        ::usleep(static_cast<useconds_t>(ms) * 1000);
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void process_events() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void set_busy_pointer(bool busy) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (busy) {
        if (!QApplication::overrideCursor()) QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    }
}

// ---- memory and modules -------------------------------------------------------

bool memory_status(MemoryStatus& out) {
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    std::uint64_t avail = 0, total = 0, swap_total = 0, swap_free = 0;
    bool have_total = false;
    // Files under /proc report no size: read them whole, never by atEnd().
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2) continue;
        const std::uint64_t kb = parts[1].toULongLong();
        if (parts[0] == "MemTotal:") { total = kb * 1024; have_total = true; }
        else if (parts[0] == "MemAvailable:") avail = kb * 1024;
        else if (parts[0] == "SwapTotal:") swap_total = kb * 1024;
        else if (parts[0] == "SwapFree:") swap_free = kb * 1024;
    }
    if (!have_total) return false;
    out.total_physical = total;
    out.available_physical = avail;
    out.total_swap = swap_total;
    out.free_swap = swap_free;
    out.load_percent = total ? static_cast<int>(100 - (avail * 100) / total) : 0;
    // Virtual: the address-space limit (or the user half of a 64-bit space)
    // and what this process has not yet mapped of it.
    struct rlimit lim {};
    std::uint64_t limit = 1ULL << 47;
    if (getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) limit = lim.rlim_cur;
    std::uint64_t mapped = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly | QIODevice::Text)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts[0] == "VmSize:") mapped = parts[1].toULongLong() * 1024;
        }
    }
    out.total_virtual = limit;
    out.available_virtual = limit > mapped ? limit - mapped : 0;
    return true;
}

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
        if (m == path || (!want.isEmpty() && QFileInfo(m).canonicalFilePath() == want)) return true;
    }
    return false;
}

}  // namespace outside
