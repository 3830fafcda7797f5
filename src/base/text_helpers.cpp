/*
 * Cuts paths, lines and fields apart and turns the bytes of text files into text. Both line
 * readers go through read_text_line, which collects the bytes up to a line end and decodes them as
 * a whole, so a character split between two chunks is still read correctly. next_token and
 * split_delimited_line consume the caller's line as they go, and share is_token_end as their rule
 * for where a token stops. Nothing is kept between calls except the position of the device.
 */
#include "base/text_helpers.h"

#include <QIODevice>
#include <QStringDecoder>

namespace base {

namespace {

bool is_separator(QChar c) { return c == '\\' || c == '/'; }

// The -1 for no separator is relied on: one more than it is 0, so file_name_from_path then takes
// the whole text.
qsizetype last_separator(const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (is_separator(path[i])) return i;
    return -1;
}

bool is_token_end(QChar c) { return c == ' ' || c == ',' || c == '\'' || c == ';' || c == '\t'; }

// Windows-1252 code points of the bytes 0x80 to 0x9F; the five bytes the
// code page leaves undefined map to the control characters of the same code.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Called before each line but acts only at position 0, so the same three bytes further on stay in
// the text. Peeking leaves a file without the mark where it was; a sequential device is left alone
// because it cannot seek.
void skip_bom_at_start(QIODevice& file) {
    if (file.isSequential() || file.pos() != 0) return;
    char b[3];
    if (file.peek(b, 3) == 3 && static_cast<unsigned char>(b[0]) == 0xEF &&
        static_cast<unsigned char>(b[1]) == 0xBB && static_cast<unsigned char>(b[2]) == 0xBF)
        file.seek(3);
}

QString read_text_line(QIODevice& file, bool tabs_to_blanks) {
    skip_bom_at_start(file);
    QByteArray bytes;
    char chunk[4096];
    for (;;) {
        // Peeking lets the loop consume just the bytes of this line, leaving the rest of the chunk
        // for the next call. At the end of the file, or on a read error, the bytes gathered so far
        // are the line.
        const qint64 n = file.peek(chunk, sizeof chunk);
        if (n <= 0) break;
        qint64 i = 0;
        while (i < n && chunk[i] != '\n' && chunk[i] != '\r') ++i;
        bytes.append(chunk, static_cast<qsizetype>(i));
        // No line end in this chunk: take all of it and look at the next, which is why a line may
        // be longer than the chunk.
        if (i == n) {
            file.skip(n);
            continue;
        }
        // The line end: LF, CR, or CR LF (the LF possibly in the next chunk).
        const bool cr = chunk[i] == '\r';
        file.skip(i + 1);
        char next = 0;
        // For "ab\r\ncd" i is 2, three bytes are skipped, and this peek finds and skips the line
        // feed, so the next line starts at "cd". Without it a CR LF would give an extra empty
        // line.
        if (cr && file.peek(&next, 1) == 1 && next == '\n') file.skip(1);
        break;
    }
    if (tabs_to_blanks) bytes.replace('\t', ' ');
    return decode_text_bytes(bytes);
}

}  // namespace

QString trim_blanks(const QString& text) { return rtrim_blanks(ltrim_blanks(text)); }

QString ltrim_blanks(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    return text.mid(i);
}

QString rtrim_blanks(const QString& text) {
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == ' ') --n;
    return text.left(n);
}

QString strip_extension(const QString& path) {
    const QString t = trim_blanks(path);
    const qsizetype dot = t.lastIndexOf('.');
    if (dot < 0) return t;
    return t.left(dot);
}

QString file_extension(const QString& path) {
    const QString name = file_name_from_path(path);
    const qsizetype first = name.indexOf('.');
    if (first < 0 || first == name.size() - 1) return QString();
    return name.mid(name.lastIndexOf('.') + 1);
}

QString file_name_from_path(const QString& path) {
    QString name = trim_blanks(path.mid(last_separator(path) + 1));
    // The NUL goes after the trimming, so blanks in front of it are kept.
    if (name.endsWith(QChar(0))) name.chop(1);
    return name;
}

QString folder_from_path(const QString& path) {
    const qsizetype sep = last_separator(path);
    if (sep < 0) return QString();
    return path.left(sep + 1);
}

QString next_token(QString& line) {
    const QString work = ltrim_blanks(line) + ' ';
    // Just the appended blank is left, so the line held nothing but blanks.
    if (work.size() == 1) {
        line.clear();
        return QString();
    }
    qsizetype cut = 0;
    while (!is_token_end(work[cut])) ++cut;  // the appended blank ends the search
    const QString token = work.left(cut);
    line = trim_blanks(work.mid(cut + 1));
    // The comma is blanked for the next call to skip: "a , b" leaves "  b". In "a,,b" the token
    // ended at a comma, so the second comma stays and gives an empty token.
    if (work[cut] == ' ' && line.startsWith(',')) line[0] = ' ';
    return token;
}

void split_delimited_line(int& count, QString& line, const QString& delimiter,
                          std::vector<QString>& fields) {
    const QChar delim = delimiter.isEmpty() ? QChar(',') : delimiter[0];
    const int limit = count > 0 ? count : 0;
    fields.assign(static_cast<std::size_t>(limit), QString());
    // Decided once for the whole line, so the rule does not change when the last delimiter has
    // been used up: "a,b c" gives "a" and "b c", not three fields.
    const bool line_has_delimiter = line.contains(delim);
    QString rest = trim_blanks(line);
    int i = 0;
    while (!rest.isEmpty() && !(limit != 0 && i >= limit)) {
        ++i;
        QString field;
        if (rest.startsWith('"')) {
            // A quoted field runs to its closing quote.
            const qsizetype close = rest.indexOf('"', 1);
            // Without a closing quote the field takes all that is left, delimiters included.
            if (close < 0) {
                field = rest.mid(1);
                rest.clear();
            } else {
                field = rest.mid(1, close - 1);
                rest = rest.mid(close + 1);
                // Text after the closing quote belongs to the field up to the
                // separator that ends it, so fields keep their positions.
                if (line_has_delimiter) {
                    // In "a"b,c the text b joins the field, giving ab, and c is left for the next
                    // round.
                    const qsizetype p = rest.indexOf(delim);
                    field += p < 0 ? rest : rest.left(p);
                    rest = p < 0 ? QString() : trim_blanks(rest.mid(p + 1));
                } else {
                    qsizetype j = 0;
                    while (j < rest.size() && !is_token_end(rest[j])) ++j;
                    field += rest.left(j);
                    rest = rest.mid(j);
                    if (!rest.isEmpty()) {
                        // As next_token: a blank and a comma after it are one separator.
                        const bool blank = rest[0] == ' ';
                        rest = trim_blanks(rest.mid(1));
                        if (blank && rest.startsWith(',')) rest = trim_blanks(rest.mid(1));
                    }
                }
            }
            field = trim_blanks(field);
        } else {
            if (line_has_delimiter) {
                const qsizetype p = rest.indexOf(delim);
                if (p < 0) {
                    field = rest;
                    rest.clear();
                } else {
                    field = rest.left(p);
                    rest = trim_blanks(rest.mid(p + 1));
                }
            } else {
                field = next_token(rest);
            }
            if (field.startsWith('"')) field[0] = ' ';
            // The blank put over the quote is removed by the trim that follows, so 12" becomes 12.
            if (field.endsWith('"')) field[field.size() - 1] = ' ';
            field = trim_blanks(field);
        }
        if (limit == 0)
            fields.push_back(field);
        else
            fields[static_cast<std::size_t>(i - 1)] = field;
    }
    // A limit passed in is not lowered: with 5 asked for and 3 found, count stays 5 and the last
    // two fields are empty.
    if (limit == 0) count = i;
    line = trim_blanks(rest);
}

QString pad_to_width(const QString& text, int width) {
    if (width <= 0) return QString();
    if (text.size() < width) return QString(width - text.size(), ' ') + text;
    // An overlong value loses its end: "123456" at width 4 becomes "1234".
    return text.left(width);
}

QString split_at_delimiter(const QString& delimiter, const QString& text, QString& rest) {
    // Working on a copy lets a caller pass the same string as `text` and `rest`.
    const QString t = trim_blanks(text);
    // An empty delimiter counts as not found; indexOf would report it at position 0.
    const qsizetype pos = delimiter.isEmpty() ? -1 : t.indexOf(delimiter);
    if (pos < 0) {
        rest.clear();
        return t;
    }
    rest = trim_blanks(t.mid(pos + delimiter.size()));
    return trim_blanks(t.left(pos));
}

QString read_line(QIODevice& file) { return read_text_line(file, false); }

QString read_unix_line(QIODevice& file) { return read_text_line(file, true); }

void detect_line_ending(QIODevice& file, int& result) {
    result = 1;
    const QByteArray head = file.read(512);
    // A first byte of 0xEF keeps the result at 1 even when carriage returns follow.
    if (!head.isEmpty() && static_cast<unsigned char>(head[0]) != 0xEF && head.contains('\r'))
        result = 0;
    file.seek(0);
}

QString decode_text_bytes(const QByteArray& bytes) {
    // Bytes below 0x80 mean the same in both encodings, so plain ASCII needs no decoder.
    bool ascii = true;
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return QString::fromLatin1(bytes);

    // The flag keeps a leading byte-order mark as a character instead of dropping it; skipping it
    // at the start of a file is left to skip_bom_at_start.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    // One invalid sequence sends the whole input to Windows-1252: the bytes B0 43 are not UTF-8
    // and become a degree sign and "C".
    if (!utf8.hasError()) return text;

    text.clear();
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        // Outside 0x80 to 0x9F the byte value is already the code point; inside, 0x80 takes entry
        // 0 of the table.
        text += (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

}  // namespace base
