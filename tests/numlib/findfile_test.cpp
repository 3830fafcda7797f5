// FINDFILEINPATH and the version entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "numlib_test_env.h"
#include "qnd_numlib.h"

namespace fs = std::filesystem;

namespace {

// Sets PATH for one test and puts it back afterwards.
struct PathGuard {
    std::string saved;
    // Tells an unset PATH from an empty one, so the destructor can remove the variable instead of
    // leaving it set to an empty string.
    bool had = false;
    explicit PathGuard(const std::string& value) {
        // The value is copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* p = std::getenv("PATH")) saved = p, had = true;
        setenv("PATH", value.c_str(), 1);
    }
    ~PathGuard() {
        if (had)
            setenv("PATH", saved.c_str(), 1);
        else
            unsetenv("PATH");
    }
};

// The buffer's current size is passed as its capacity, so callers must size it before the call.
int find(const std::string& name, std::string& buffer) {
    return FINDFILEINPATH(name.data(), static_cast<int>(name.size()), buffer.data(),
                          static_cast<int>(buffer.size()));
}

}  // namespace

TEST(FindFileInPath, FirstDirectoryInOrderWins) {
    const fs::path base = fs::path(numtest::temp_dir()) / "find";
    fs::create_directories(base / "a");
    fs::create_directories(base / "b");
    fs::create_directories(base / "b" / "sub.d");
    std::ofstream(base / "a" / "only_a.txt") << "x";
    std::ofstream(base / "a" / "both.txt") << "x";
    std::ofstream(base / "b" / "both.txt") << "x";
    // The list holds an empty entry between the colons and a trailing slash after b, so the search
    // has to cope with both.
    PathGuard guard((base / "a").string() + "::" + (base / "b").string() + "/");

    std::string buffer(256, ' ');
    const std::string a_both = (base / "a" / "both.txt").string();
    EXPECT_EQ(find("both.txt", buffer), static_cast<int>(a_both.size()));
    EXPECT_EQ(buffer.substr(0, a_both.size()), a_both);
    EXPECT_EQ(buffer[a_both.size()], '\0');
    EXPECT_EQ(buffer[a_both.size() + 1], ' ');  // the rest is left alone

    struct Row {
        const char* name;
        int result;
    };
    // From either folder ../a/both.txt leads to an existing file, so -1 means the name was
    // refused, not that nothing was found.
    const Row rows[] = {
        {"nowhere.txt", 0},    {"sub.d", 0},  // a folder is no file
        {"a/only_a.txt", -1},                 // no folder part
        {"../a/both.txt", -1}, {"..", -1},   {"", -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string b(256, ' ');
        EXPECT_EQ(find(r.name, b), r.result);
        EXPECT_EQ(b, std::string(256, ' '));
    }
    // A buffer too short for the path is left alone.
    std::string tiny(8, ' ');
    // only_a.txt does exist in a, so -2 comes from the 8-byte buffer and differs from the 0 for a
    // missing file.
    EXPECT_EQ(find("only_a.txt", tiny), -2);
    EXPECT_EQ(tiny, std::string(8, ' '));
}

TEST(Version, AnswersWithTheBuildVersion) {
    // Starting b and c at -1 keeps an unwritten argument from passing as version 0.
    int a = 0, b = -1, c = -1;
    QND_DLL_VERSION(&a, &b, &c);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, QND_TEST_VERSION_MAJOR);
    EXPECT_EQ(c, QND_TEST_VERSION_MINOR);
}
