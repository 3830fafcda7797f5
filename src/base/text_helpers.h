// Text, path and line helpers that every reader and writer of the program
// calls: cutting paths apart, reading lines of text files whatever their line
// ends, cutting lines into tokens or delimited fields, and padding values to
// fixed-width columns.
//
// Positions in texts count from 1 where a routine speaks of positions.
// Trimming removes blanks (the space character) only, never tabs or NULs;
// the readers of file heads trim all white space instead (QString::trimmed),
// as some writers indent them with tabs.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

class QIODevice;

namespace base {

// ---- trimming (blanks only) -------------------------------------------------
QString trim_blanks(const QString& text);
QString ltrim_blanks(const QString& text);
QString rtrim_blanks(const QString& text);

// ---- paths --------------------------------------------------------------------
// A path separator is "\" or "/": names written on Windows and local paths
// both work.

// The trimmed path up to its last dot (the last dot anywhere, also one in a
// folder name; a leading dot gives the empty text); without a dot, the
// trimmed path. "C:\data.old\line1" -> "C:\data".
QString strip_extension(const QString& path);

// The text after the last dot of the file part; empty when the file part has
// no dot, its first dot is its last character, or it ends in a dot.
QString file_extension(const QString& path);

// The text after the last separator (the whole text without one), trimmed,
// then one trailing NUL character removed.
QString file_name_from_path(const QString& path);

// Everything up to and including the last separator; empty without one.
// Not trimmed.
QString folder_from_path(const QString& path);

// ---- tokens and fields ------------------------------------------------------------

// Cuts the next token off the front of `line` and returns it. Tokens end at
// a blank, comma, apostrophe, semicolon or tab. Leading blanks are skipped;
// a comma right after the blank that ended a token is taken as part of that
// separator, so "a , b" gives "a", "b" while "a,,b" gives "a", "", "b". A line
// that begins with a tab, comma, apostrophe or semicolon gives an empty token
// first. An empty or all-blank line gives the empty text and is emptied.
QString next_token(QString& line);

// Splits `line` into fields at one delimiter character (the first character
// of `delimiter`, a comma when it is empty).
//
// `count` on entry limits the number of fields (0: no limit); when it was 0
// it becomes the number of fields found. `fields` is resized to the count
// passed in (all empty first), or to the number found when it was 0; field
// number i is fields[i - 1]. `line` keeps what was not split (when the count
// limited the split), otherwise it becomes empty.
//
// A field that begins with a double quote runs to the closing quote (the
// delimiter and blanks inside it are part of the field); the quotes are not
// part of the field, text between the closing quote and the next separator
// is. A line that holds no delimiter at all is cut with
// next_token. Fields are trimmed of blanks; a stray double quote at the start
// or end of a field is dropped. Two delimiters in a row give an empty field;
// a delimiter at the end of the line gives no trailing empty field.
void split_delimited_line(int& count, QString& line, const QString& delimiter,
                          std::vector<QString>& fields);

// The text right-aligned in a field of `width` characters: blanks in front
// when shorter, its first `width` characters when longer. A width of 0 or
// less gives the empty text.
QString pad_to_width(const QString& text, int width);

// Splits the trimmed text at the first occurrence of `delimiter`: returns the
// text before it (trimmed) and sets `rest` to the text after it (trimmed).
// Without an occurrence, returns the trimmed text and empties `rest`.
QString split_at_delimiter(const QString& delimiter, const QString& text, QString& rest);

// ---- lines of text files ------------------------------------------------------------
//
// The readers take an open device, read from its current position and leave
// it open. A line ends at a line feed, a carriage return, or a carriage return
// followed by a line feed; the end is not returned. Every other character of
// the line is kept, however long the line. Bytes that are valid UTF-8 are read
// as UTF-8, anything else as Windows-1252. A UTF-8 byte-order mark at the very
// start of the file is skipped. At the end of the file the result is the empty
// text; callers test QIODevice::atEnd() before relying on an empty line.

QString read_line(QIODevice& file);
// As read_line, with every tab turned into a blank.
QString read_unix_line(QIODevice& file);

// `result` := 0 when a carriage return occurs among the first 512 bytes from
// the current position, 1 otherwise (also for a file that begins with a UTF-8
// byte-order mark); the file is then positioned at its first byte.
void detect_line_ending(QIODevice& file, int& result);

// Bytes of a text file as text: UTF-8 when they are valid UTF-8, otherwise
// Windows-1252.
QString decode_text_bytes(const QByteArray& bytes);

}  // namespace base
