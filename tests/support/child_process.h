// Runs a piece of a test in a child process (fork), under limits that would
// otherwise hold for the whole test process: a file-size limit, past which a
// write fails with EFBIG as it would on a full disk (SIGXFSZ is ignored so
// the write returns instead of ending the process), and a umask.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <functional>
#include <string>
#include <type_traits>

namespace testenv {

struct ChildLimits {
    rlim_t file_size = RLIM_INFINITY;
    mode_t umask = 022;
};

namespace detail {

// Runs `work` in a child under `limits`; the text it returned, or one
// starting with "child: " when the child did not get that far.
inline std::string text_from_child(const ChildLimits& limits,
                                   const std::function<std::string()>& work) {
    int channel[2];
    if (::pipe(channel) != 0) return "child: no pipe";
    const pid_t pid = ::fork();
    if (pid < 0) return "child: no fork";
    if (pid == 0) {
        ::close(channel[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{limits.file_size, limits.file_size};
        ::umask(limits.umask);
        std::string text = "child: the limit could not be set";
        if (limits.file_size == RLIM_INFINITY || ::setrlimit(RLIMIT_FSIZE, &limit) == 0) {
            try {
                text = work();
            } catch (...) {
                text = "child: an exception";
            }
        }
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(channel[1], text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child: ended abnormally";
    return text;
}

}  // namespace detail

// The text `work` returned in the child, as a QString when `work` answers
// in the program's text and as a std::string otherwise; a text starting
// with "child: " when the child did not get that far.
template <class Work>
auto in_child(const ChildLimits& limits, Work&& work) {
    if constexpr (std::is_same_v<std::decay_t<std::invoke_result_t<Work&>>, QString>) {
        return QString::fromStdString(
            detail::text_from_child(limits, [&] { return work().toStdString(); }));
    } else {
        return detail::text_from_child(limits, [&] { return std::string(work()); });
    }
}

// The permission bits of a file (without following a link).
inline mode_t file_mode(const QString& path) {
    struct stat st {};
    if (::lstat(path.toLocal8Bit().constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

}  // namespace testenv
