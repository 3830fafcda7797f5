// The one way a file of the program (and of its numerical library) reaches
// the disk. The bytes go into a new temporary file beside the target; each
// write, the flush to the disk and the close are checked, and only when all
// of them succeeded does the temporary file take the target's name, in one
// rename. On any failure the temporary file is removed, an earlier file of
// that name stays byte for byte as it was, and the failure carries the
// system's own error number (ENOSPC: "No space left on device").
//
// A target name that is a symbolic link is refused: a link planted in an
// output folder must not lead a write to a file elsewhere. Files the
// program keeps for the user (the preferences file) may follow a link the
// user made, on request.
//
// A new file gets the mode 0666 (0777 for a run file) less the bits of the
// user's umask, also when it replaces an earlier file.
//
// Plain C++ and POSIX only: the numerical library links it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace base {

// How a write ended. `error` is the system's error number of the step that
// failed, 0 when every step succeeded; `link` is set when the target name
// was refused as a symbolic link (the error number is then ELOOP).
struct WriteResult {
    int error = 0;
    bool link = false;
    explicit operator bool() const { return error == 0 && !link; }
    // Why, in the system's words, or the refusal of a link.
    std::string reason() const;
};

struct WriteOptions {
    // A script the user runs: the run bits come with the read bits.
    bool runnable = false;
    // A link at the target name is followed to the file it names, which is
    // then replaced (beside itself); otherwise a link is refused.
    bool follow_link = false;
    // When given, the temporary file beside the target is named this stem
    // and a random tail (temporary_name_from), so that its owner knows it
    // for its own once a crash left it there.
    std::string temporary_stem = {};
};

// The tail that ends the name of a temporary file made with a stem: this
// many characters drawn from these. An owner that looks for its leftovers
// matches exactly this tail after its stem.
inline constexpr std::string_view kTemporaryTailCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
inline constexpr int kTemporaryTailLength = 8;

// `stem` followed by a tail drawn at random.
std::string temporary_name_from(const std::string& stem);

// True when the name `path` is a symbolic link (whatever it leads to).
bool is_symbolic_link(const std::filesystem::path& path);

// One file being replaced, for writers that produce their bytes in pieces
// or that hand the temporary file to another writer (the numerical
// library). Without a successful commit() the temporary file is removed
// when the object goes, and the target is never touched.
class ReplacingFile {
  public:
    explicit ReplacingFile(std::filesystem::path path, WriteOptions options = {});
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Checks the target name and makes the temporary file beside it.
    bool open();
    // Appends bytes to the temporary file.
    bool write(std::string_view bytes);
    // Appends what is left of the open file `fd` (copy_contents); a failure
    // to read it fails the write.
    bool write_from(int fd);
    // Flushes the temporary file to the disk and closes it; it is then
    // complete (and may be read or written by name in between).
    bool finish();
    // Finishes when not yet done and gives the temporary file the target's
    // name. Only the first failure counts: after one, nothing is committed.
    bool commit();

    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& temporary() const { return temporary_; }
    const WriteResult& result() const { return result_; }

  private:
    bool fail(int error);

    std::filesystem::path path_;
    std::filesystem::path temporary_;
    WriteOptions options_;
    WriteResult result_;
    int fd_ = -1;
    bool opened_ = false;
    bool finished_ = false;
    bool committed_ = false;
};

// Copies what is left of the open file `in` (from its offset to its end)
// to the open file `out` at its offset: in the kernel where the two files
// allow it (copy_file_range, which shares the data on file systems that
// can), else by reading and writing. `copied`, when given, becomes the
// number of bytes copied. Returns 0, or the system's error number of the
// step that failed.
int copy_contents(int in, int out, std::uint64_t* copied = nullptr);

// Replaces the file at `path` with `bytes`.
WriteResult replace_file(const std::filesystem::path& path, std::string_view bytes,
                         WriteOptions options = {});

// Files that belong together (a run folder, the files of one line): every
// name is checked first, then every file is written and flushed to a
// temporary file, and they are renamed into place only when all are
// complete. While they are renamed, each earlier file stays reachable under
// a second name (a hard link beside it, where the file system has them), so
// that a rename that fails puts every earlier file back and removes the new
// ones: on any failure the folder holds what it held before. Only a crash
// between the renames can leave some files new and the others earlier
// (with the second names and temporary files beside them). `failed` is the
// index of the file a failure belongs to.
struct FileBytes {
    std::filesystem::path path;
    std::string_view bytes;
    WriteOptions options = {};
};
WriteResult replace_files(std::span<const FileBytes> files, std::size_t& failed);

}  // namespace base
