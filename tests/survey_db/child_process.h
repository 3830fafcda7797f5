// Starting the tests' child process (survey_child) and reading what it
// says, line by line, so that a test can kill it at a moment it names.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <QStringList>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

namespace survey_test {

class ChildProcess {
  public:
    // Starts survey_child with `args`; as user `uid` (group `gid`) when
    // `uid` is not -1 (the caller must be root).
    explicit ChildProcess(const QStringList& args, uid_t uid = static_cast<uid_t>(-1),
                          gid_t gid = static_cast<gid_t>(-1)) {
        std::vector<std::string> texts{PELORIN_BIN_DIR "/survey_child"};
        for (const QString& a : args) texts.push_back(a.toStdString());
        std::vector<char*> argv;
        for (auto& t : texts) argv.push_back(t.data());
        argv.push_back(nullptr);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only calls that are safe between fork and exec.
            ::dup2(fds[1], STDOUT_FILENO);
            if (uid != static_cast<uid_t>(-1)) {
                if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                    ::_exit(126);
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        fd_ = fds[0];
    }
    ~ChildProcess() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        if (fd_ >= 0) ::close(fd_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0 && fd_ >= 0; }

    // Reads lines until one equals `stop` (true) or the child's output ends
    // (false). Every line read is kept in lines().
    bool read_until(const std::string& stop) {
        std::string line;
        while (next_line(line)) {
            lines_.push_back(line);
            if (line == stop) return true;
        }
        return false;
    }
    // Reads lines for `span` of time (or until the output ends).
    void read_for(std::chrono::microseconds span) {
        const auto until = std::chrono::steady_clock::now() + span;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() < 0) return;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return;
            std::string line;
            if (!next_line(line)) return;
            lines_.push_back(line);
        }
    }
    // Kills the child where it stands and reads what it wrote before.
    void kill_now() {
        ::kill(pid_, SIGKILL);
        read_until(std::string(1, '\0'));  // to the end of its output
    }
    // Waits for the child to end; returns its wait status.
    int wait() {
        if (reaped_) return status_;
        while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        return status_;
    }
    const std::vector<std::string>& lines() const { return lines_; }

  private:
    bool next_line(std::string& line) {
        for (;;) {
            const auto end = buffer_.find('\n');
            if (end != std::string::npos) {
                line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return true;
            }
            char chunk[4096];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (buffer_.empty()) return false;
                line.swap(buffer_);
                buffer_.clear();
                return true;
            }
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    std::string buffer_;
    std::vector<std::string> lines_;
};

}  // namespace survey_test
