/*
 * Checks the text helpers from small tables of input and expected result: cutting paths apart,
 * taking tokens and delimited fields off a line, padding, and reading lines from a device. Several
 * helpers work in place, so next_token and split_delimited_line shorten the line they are given,
 * and the tests check what remains as well as what is returned. Outputs are often filled with a
 * stale value first, to show that the helper overwrites them. The line readers share the position
 * of one device: detect_line_ending goes first and rewinds it, then the reader it selects carries
 * on from the start.
 */
#include "base/text_helpers.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include "test_env.h"

namespace {

// Converts to std::string so that gtest can compare the lists with the tables and print them when
// they differ; empty entries are kept in place.
std::vector<std::string> std_strings(const std::vector<QString>& v) {
    std::vector<std::string> out;
    for (const auto& s : v) out.push_back(s.toStdString());
    return out;
}

TEST(PathHelpers, CutPathsApart) {
    // The last dot of the whole path decides for strip_extension, even one in a folder name, while
    // file_extension looks only at the file name: the first case gives "C:\\data" and an empty
    // extension. Outer blanks are trimmed, but strip_extension keeps the blank before "file.txt",
    // which file_name_from_path drops.
    struct {
        const char* path;
        const char* stripped;
        const char* ext;
        const char* name;
        const char* folder;
    } cases[] = {
        {"C:\\data.old\\line1", "C:\\data", "", "line1", "C:\\data.old\\"},
        {"name", "name", "", "name", ""},
        {"a.b.c", "a.b", "c", "a.b.c", ""},
        {"a.", "a", "", "a.", ""},
        {".profile", "", "profile", ".profile", ""},
        {"C:\\x\\ file.txt ", "C:\\x\\ file", "txt", "file.txt", "C:\\x\\"},
        {"C:\\x\\y.txt", "C:\\x\\y", "txt", "y.txt", "C:\\x\\"},
        {"/home/me/survey 1/L100.edi", "/home/me/survey 1/L100", "edi", "L100.edi",
         "/home/me/survey 1/"},
        {"  ", "", "", "", ""},
    };
    for (const auto& c : cases) {
        const QString p = QString::fromLatin1(c.path);
        EXPECT_EQ(base::strip_extension(p).toStdString(), c.stripped) << c.path;
        EXPECT_EQ(base::file_extension(p).toStdString(), c.ext) << c.path;
        EXPECT_EQ(base::file_name_from_path(p).toStdString(), c.name) << c.path;
        EXPECT_EQ(base::folder_from_path(p).toStdString(), c.folder) << c.path;
    }
    // One trailing NUL of a name taken from a fixed buffer is dropped.
    EXPECT_EQ(base::file_name_from_path(QStringLiteral("C:\\a\\b.dat") + QChar(0)), "b.dat");
    // Trimming removes blanks only.
    EXPECT_EQ(base::trim_blanks(QStringLiteral(" \ta\t ")), "\ta\t");
}

TEST(NextToken, CutsTokensInOrder) {
    // A separator that directly follows another gives an empty token, as does one at the start of
    // the line. A quote is a separator as well, so "'q' r" begins with an empty token.
    struct {
        const char* line;
        std::vector<std::string> tokens;
    } cases[] = {
        {"  12.5, 3 ;x", {"12.5", "3", "", "x"}},
        {"a , b", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"\tz", {"", "z"}},
        {",z", {"", "z"}},
        {"'q' r", {"", "q", "r"}},
        {"a\t,b", {"a", "", "b"}},  // only a blank absorbs a following comma
        {"FREQ=10 ROT=0", {"FREQ=10", "ROT=0"}},
    };
    // The loop ends only because each call takes its token and the separator off the line, and a
    // line of blanks is emptied too.
    for (const auto& c : cases) {
        QString line = QString::fromLatin1(c.line);
        std::vector<std::string> got;
        while (!line.isEmpty()) got.push_back(base::next_token(line).toStdString());
        EXPECT_EQ(got, c.tokens) << c.line;
    }
    // The same line step by step. The comma and the blank after it go with "12.5". The blank after
    // "3" absorbs a comma but not a semicolon, so ";x" remains and its next token is empty.
    QString line = QStringLiteral("  12.5, 3 ;x");
    EXPECT_EQ(base::next_token(line), "12.5");
    EXPECT_EQ(line, "3 ;x");
    EXPECT_EQ(base::next_token(line), "3");
    EXPECT_EQ(line, ";x");
    for (const char* blank : {"", "    "}) {
        QString l = QString::fromLatin1(blank);
        EXPECT_EQ(base::next_token(l), "");
        EXPECT_TRUE(l.isEmpty());
    }
}

TEST(SplitDelimitedLine, Fields) {
    struct Case {
        const char* line;
        const char* delimiter;
        // 0 asks for all fields. A positive number asks for exactly that many: "a,b" with 4 is
        // filled up with two empty fields, while "a,b,c" with 2 leaves "c" in the line.
        int count_in;
        // Counts the fields returned, fill-up fields included. A delimiter at the very end adds no
        // field, so "a,b," gives 2.
        int count_out;
        std::vector<std::string> fields;
        const char* rest;
    } cases[] = {
        {"a, b,,c", ",", 0, 4, {"a", "b", "", "c"}, ""},
        {"\"x\",y", ",", 0, 2, {"x", "y"}, ""},
        {"1 2 3", ",", 0, 3, {"1", "2", "3"}, ""},
        {"a,b,c", ",", 2, 2, {"a", "b"}, "c"},
        {"a,b", ",", 4, 4, {"a", "b", "", ""}, ""},
        {"a,b,", ",", 0, 2, {"a", "b"}, ""},
        {"a;b", "", 0, 2, {"a", "b"}, ""},  // no comma in the line: cut as tokens
        // A quoted field keeps its delimiters and blanks up to the closing quote.
        {"\"Zone 55, AGD66\",tmerc,\"a b\"", ",", 0, 3, {"Zone 55, AGD66", "tmerc", "a b"}, ""},
        {"\"no end, here", ",", 0, 1, {"no end, here"}, ""},
        {"\"a b\" c", ",", 0, 2, {"a b", "c"}, ""},
        {"\"a b\";c", ",", 0, 2, {"a b", "c"}, ""},
        {"\"a b\" , c", "|", 0, 2, {"a b", "c"}, ""},  // no "|": cut as tokens
        {"\"x\"y,z", ",", 0, 2, {"xy", "z"}, ""},      // text after the quote stays in the field
        {"\"x\" ,z", ",", 0, 2, {"x", "z"}, ""},
        // Only the first character of the delimiter text counts.
        {"a|b;c|d", "|;", 0, 3, {"a", "b;c", "d"}, ""},
        {"  7   8  9 ", " ", 0, 3, {"7", "8", "9"}, ""},
        {"ab\",c", ",", 0, 2, {"ab", "c"}, ""},
        {"", ",", 0, 0, {}, ""},
    };
    for (const auto& c : cases) {
        int count = c.count_in;
        QString line = QString::fromLatin1(c.line);
        // The old entry must be gone afterwards, even for the empty line that yields no fields.
        std::vector<QString> fields{QStringLiteral("stale")};
        base::split_delimited_line(count, line, QString::fromLatin1(c.delimiter), fields);
        EXPECT_EQ(count, c.count_out) << c.line;
        EXPECT_EQ(std_strings(fields), c.fields) << c.line;
        EXPECT_EQ(line.toStdString(), c.rest) << c.line;
    }
}

TEST(TextHelpers, PadAndSplitAtDelimiter) {
    // Text is set to the right within the width. Longer text keeps its first characters, so
    // "123456" in 4 becomes "1234", and a width of zero or less gives an empty string.
    struct {
        const char* text;
        int width;
        const char* padded;
    } pads[] = {
        {"12", 5, "   12"}, {"123456", 4, "1234"}, {"abc", 3, "abc"},
        {"", 3, "   "},     {"abc", 0, ""},        {"abc", -2, ""},
    };
    for (const auto& c : pads)
        EXPECT_EQ(base::pad_to_width(QString::fromLatin1(c.text), c.width).toStdString(), c.padded)
            << c.text << " " << c.width;

    struct {
        const char* text;
        const char* head;
        const char* rest;
    } splits[] = {
        {" Zone 55 | AMG55 ", "Zone 55", "AMG55"},
        {"plain", "plain", ""},
        {"|tail", "", "tail"},
        {"head|", "head", ""},
        {"a|b|c", "a", "b|c"},
    };
    // Only the first delimiter cuts, so "a|b|c" leaves "b|c", and both parts are trimmed. Without
    // a delimiter the rest is still set to empty, which the stale value shows.
    for (const auto& c : splits) {
        QString rest = QStringLiteral("stale");
        EXPECT_EQ(base::split_at_delimiter("|", QString::fromLatin1(c.text), rest).toStdString(),
                  c.head);
        EXPECT_EQ(rest.toStdString(), c.rest) << c.text;
    }
}

// Reads until the device is at its end, so a final line end does not produce an extra empty line.
// QBuffer accepts new data only while closed, hence setData before open.
std::vector<std::string> read_all(const QByteArray& bytes, bool unix_reader) {
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    std::vector<std::string> lines;
    while (!buf.atEnd())
        lines.push_back(
            (unix_reader ? base::read_unix_line(buf) : base::read_line(buf)).toStdString());
    return lines;
}

TEST(LineReaders, EveryLineEndAndEveryCharacter) {
    const std::vector<std::string> abc{"ab", "cd", "ef"};
    EXPECT_EQ(read_all("ab\rcd\nef", true), abc);
    EXPECT_EQ(read_all("ab\r\ncd\r\nef\r\n", false), abc);
    EXPECT_EQ(read_all("ab\ncd\ref", false), abc);
    // Each CR LF is one end, so two in a row enclose a single empty line.
    EXPECT_EQ(read_all("a\r\n\r\nb", false), (std::vector<std::string>{"a", "", "b"}));
    // The unix reader turns tabs into blanks; read_line keeps them.
    EXPECT_EQ(read_all("a\tb", true), std::vector<std::string>{"a b"});
    EXPECT_EQ(read_all("a\tb", false), std::vector<std::string>{"a\tb"});
    // Control characters and characters above 126 are kept.
    EXPECT_EQ(read_all(QByteArray("x\x01y\x7fz", 5), true),
              std::vector<std::string>{"x\x01y\x7fz"});
    // UTF-8 when valid, Windows-1252 otherwise; a byte-order mark at the start is skipped.
    QBuffer buf;
    // The literals are split because c, a and f are hex digits and would otherwise be drawn into
    // the escape before them. The encoding is chosen for each line: C3 A9 is valid UTF-8, while E9
    // followed by a blank is not.
    buf.setData(
        QByteArray("\xEF\xBB\xBF"
                   "caf\xC3\xA9\n"
                   "caf\xE9 \x80\x81\n"));
    buf.open(QIODevice::ReadOnly);
    EXPECT_EQ(base::read_unix_line(buf), QStringLiteral(u"café"));
    // Windows-1252 assigns no character to 81, so it comes through as U+0081 and is not lost.
    EXPECT_EQ(base::read_unix_line(buf), QString(QStringLiteral(u"café €") + QChar(0x81)));
    EXPECT_TRUE(buf.atEnd());
    // Reading at the end gives an empty text, the same as an empty line, so a caller has to ask
    // atEnd to tell them apart.
    EXPECT_EQ(base::read_line(buf), "");
    // Long lines come back whole.
    // A CR LF split across the readers' 4096-byte chunks is still one line end.
    EXPECT_EQ(read_all(QByteArray(4095, 'x') + "\r\ny", false),
              (std::vector<std::string>{std::string(4095, 'x'), "y"}));
    // Longer than seven chunks of 4096 bytes, so the line has to be joined from several reads.
    const QByteArray longline(30000, 'x');
    EXPECT_EQ(read_all(longline + "\nend", true),
              (std::vector<std::string>{std::string(30000, 'x'), "end"}));
}

TEST(LineReaders, DetectLineEnding) {
    // 0 means that a CR LF was found near the start, 1 that it was not. Only a limited stretch is
    // searched: a CR as the 512th character still counts, one as the 600th does not. An empty
    // device gives 1.
    struct {
        QByteArray bytes;
        int skip;
        int expected;
    } cases[] = {
        {"a\r\nb", 0, 0},
        {"a\nb", 0, 1},
        {QByteArray(599, 'x') + "\r\n", 0, 1},  // first CR is the 600th character
        {QByteArray(511, 'x') + "\r\n", 0, 0},  // ... the 512th
        {"\xEF\xBB\xBFx\r\n", 0, 1},
        {"ab\rc", 3, 1},  // reads from the current position
        {"", 0, 1},
    };
    for (const auto& c : cases) {
        QBuffer buf;
        buf.setData(c.bytes);
        buf.open(QIODevice::ReadOnly);
        buf.seek(c.skip);
        // Neither of the two answers, so a result left unset would fail.
        int result = -7;
        base::detect_line_ending(buf, result);
        EXPECT_EQ(result, c.expected) << c.bytes.left(20).toStdString();
        // The device is put back to its very start, not to where it stood: the case that begins at
        // 3 also ends at 0.
        EXPECT_EQ(buf.pos(), 0);
    }
    // On a real file, then read on with the chosen reader.
    const QString path = testenv::temp_dir() + "/lines.txt";
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(
        "\xEF\xBB\xBF"
        "first\nsecond\n");
    // Closing flushes the bytes to disk before the file is opened again for reading.
    out.close();
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    int mode = -1;
    base::detect_line_ending(in, mode);
    EXPECT_EQ(mode, 1);
    // Comes out whole because the detection rewound the file, and without the byte-order mark,
    // which the reader skips.
    EXPECT_EQ(base::read_unix_line(in), "first");
    EXPECT_EQ(base::read_unix_line(in), "second");
}

}  // namespace
