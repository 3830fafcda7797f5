#include "base/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <random>
#include <system_error>
#include <vector>

namespace base {

namespace fs = std::filesystem;

namespace {

// Where a chain of links ends; empty with `error` set when it does not.
fs::path link_target(const fs::path& path, int& error) {
    fs::path at = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(at, ec))) return at;
        fs::path next = fs::read_symlink(at, ec);
        if (ec) {
            error = ec.value();
            return {};
        }
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    error = ELOOP;
    return {};
}

std::mt19937& random_source() {
    thread_local std::mt19937 random{std::random_device{}() ^ static_cast<unsigned>(::getpid())};
    return random;
}

// A name for a temporary file that no other file of the folder has yet:
// ".part" for a file being written, ".kept" for an earlier file kept under
// a second name while a group of files is renamed.
std::string temporary_name(const char* suffix = ".part") {
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<int> pick(0, sizeof digits - 2);
    std::string name = ".pelorin_";
    for (int i = 0; i < 8; ++i) name += digits[pick(random_source())];
    return name + suffix;
}

// After a rename, the folder's entry reaches the disk too (best effort:
// the file itself is in place, and some file systems refuse a folder).
void sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

fs::path folder_of(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

}  // namespace

std::string temporary_name_from(const std::string& stem) {
    std::uniform_int_distribution<std::size_t> pick(0, kTemporaryTailCharacters.size() - 1);
    std::string name = stem;
    for (int i = 0; i < kTemporaryTailLength; ++i)
        name += kTemporaryTailCharacters[pick(random_source())];
    return name;
}

std::string WriteResult::reason() const {
    if (link) return "the name is a symbolic link, which is not written through";
    if (error == 0) return std::string();
    return std::system_category().message(error);
}

bool is_symbolic_link(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

ReplacingFile::ReplacingFile(fs::path path, WriteOptions options)
    : path_(std::move(path)), options_(options) {}

ReplacingFile::~ReplacingFile() {
    const int saved = errno;
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty() && !committed_) ::unlink(temporary_.c_str());
    errno = saved;
}

bool ReplacingFile::fail(int error) {
    if (result_) result_.error = error != 0 ? error : EIO;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    // The numerical library's callers read the reason from errno.
    errno = result_.error;
    return false;
}

bool ReplacingFile::open() {
    if (opened_) return static_cast<bool>(result_);
    opened_ = true;
    if (is_symbolic_link(path_)) {
        if (!options_.follow_link) {
            fail(ELOOP);
            result_.link = true;
            return false;
        }
        int error = 0;
        fs::path target = link_target(path_, error);
        if (target.empty()) return fail(error);
        path_ = std::move(target);
    }
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return fail(EISDIR);
    const mode_t mode = options_.runnable ? 0777 : 0666;  // less the umask
    const fs::path folder = folder_of(path_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = folder / (options_.temporary_stem.empty()
                                                 ? temporary_name()
                                                 : temporary_name_from(options_.temporary_stem));
        fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd_ >= 0) {
            temporary_ = candidate;
            return true;
        }
        if (errno != EEXIST) return fail(errno);
    }
    return fail(EEXIST);
}

bool ReplacingFile::write(std::string_view bytes) {
    if (!opened_ && !open()) return false;
    if (!result_) return false;
    if (finished_) return fail(EBADF);
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        if (n == 0) return fail(EIO);
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool ReplacingFile::write_from(int fd) {
    if (!opened_ && !open()) return false;
    if (!result_) return false;
    if (finished_) return fail(EBADF);
    if (const int error = copy_contents(fd, fd_); error != 0) return fail(error);
    return true;
}

bool ReplacingFile::finish() {
    if (!opened_ && !open()) return false;
    if (!result_) return false;
    if (finished_) return true;
    if (::fsync(fd_) != 0) return fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return fail(errno);
    finished_ = true;
    return true;
}

bool ReplacingFile::commit() {
    if (committed_) return true;
    if (!finish()) return false;
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) return fail(errno);
    committed_ = true;
    sync_folder(folder_of(path_));
    return true;
}

int copy_contents(int in, int out, std::uint64_t* copied) {
    constexpr std::size_t kPiece = std::size_t{1} << 20, kKernelPiece = std::size_t{1} << 30;
    std::uint64_t done = 0;
    auto end = [&](int error) {
        if (copied) *copied = done;
        return error;
    };
    bool in_kernel = true;
    std::vector<char> buffer;
    for (;;) {
        if (in_kernel) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kKernelPiece, 0);
            if (n > 0) {
                done += static_cast<std::uint64_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // Not between these files (another file system, an old kernel,
            // a kind of file the kernel does not copy), or an end that some
            // files (under /proc) report before their last byte: the rest
            // by hand, from where the copy stands.
            if (n == 0 || errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP ||
                errno == EINVAL) {
                in_kernel = false;
                continue;
            }
            return end(errno);
        }
        if (buffer.empty()) buffer.resize(kPiece);
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return end(errno);
        if (n == 0) return end(0);
        for (ssize_t written = 0; written < n;) {
            const ssize_t w =
                ::write(out, buffer.data() + written, static_cast<std::size_t>(n - written));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return end(errno);
            if (w == 0) return end(EIO);
            written += w;
        }
        done += static_cast<std::uint64_t>(n);
    }
}

WriteResult replace_file(const fs::path& path, std::string_view bytes, WriteOptions options) {
    ReplacingFile file(path, options);
    if (file.open() && file.write(bytes)) file.commit();
    return file.result();
}

namespace {

// A group's failure; errno says it too, for the numerical library's callers.
WriteResult failure(int error, bool link = false) {
    WriteResult result;
    result.error = error;
    result.link = link;
    errno = error;
    return result;
}

// Gives an earlier file at `path` a second name beside it, `kept`. `earlier`
// tells whether there is an earlier file; `kept` stays empty when there is
// none, or when the file system has no hard links (a FAT stick): that file
// then cannot be put back. Returns 0, or the system's error number when the
// second name could not be made for another reason (a full folder).
int keep_earlier(const fs::path& path, bool& earlier, fs::path& kept) {
    kept.clear();
    struct stat st {};
    earlier = ::lstat(path.c_str(), &st) == 0;
    if (!earlier) return errno == ENOENT ? 0 : errno;
    const fs::path folder = folder_of(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = folder / temporary_name(".kept");
        if (::link(path.c_str(), candidate.c_str()) == 0) {
            kept = candidate;
            return 0;
        }
        if (errno == EEXIST) continue;
        if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK || errno == EXDEV) return 0;
        return errno;
    }
    return EEXIST;
}

}  // namespace

WriteResult replace_files(std::span<const FileBytes> files, std::size_t& failed) {
    failed = 0;
    // A refused name stops the group before anything is written.
    for (std::size_t k = 0; k < files.size(); ++k) {
        if (!files[k].options.follow_link && is_symbolic_link(files[k].path)) {
            failed = k;
            return failure(ELOOP, true);
        }
    }
    std::vector<std::unique_ptr<ReplacingFile>> pending;
    pending.reserve(files.size());
    for (const FileBytes& f : files) {
        failed = pending.size();
        auto& file = pending.emplace_back(std::make_unique<ReplacingFile>(f.path, f.options));
        if (!file->open() || !file->write(f.bytes) || !file->finish()) return file->result();
    }

    std::vector<fs::path> kept(pending.size());
    std::vector<char> earlier(pending.size(), 0);
    const auto drop_kept = [&kept](std::size_t from) {
        for (std::size_t k = from; k < kept.size(); ++k)
            if (!kept[k].empty()) ::unlink(kept[k].c_str());
    };
    for (std::size_t k = 0; k < pending.size(); ++k) {
        failed = k;
        bool had = false;
        const int error = keep_earlier(pending[k]->path(), had, kept[k]);
        earlier[k] = had;
        if (error != 0) {
            drop_kept(0);
            return failure(error);
        }
    }
    for (std::size_t k = 0; k < pending.size(); ++k) {
        failed = k;
        if (pending[k]->commit()) continue;
        // Back to the earlier files: each takes its name again, and a new
        // file without an earlier one goes. An earlier file that could not
        // be put back keeps its second name rather than being lost; a new
        // file stays where the earlier one had no second name.
        for (std::size_t j = 0; j < k; ++j) {
            const fs::path& path = pending[j]->path();
            if (!earlier[j]) {
                ::unlink(path.c_str());
            } else if (!kept[j].empty() && ::rename(kept[j].c_str(), path.c_str()) == 0) {
                kept[j].clear();
            }
            sync_folder(folder_of(path));
        }
        drop_kept(k);
        return failure(pending[k]->result().error);
    }
    drop_kept(0);
    failed = 0;
    return {};
}

}  // namespace base
