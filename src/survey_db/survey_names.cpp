/*
 * Works out names for the files kept beside a survey, measuring each in encoded bytes against the
 * folder's limit. Most go through owned_name, which gets the step, the text to follow it and the
 * bytes to hold back, and turns to a cut name with a hash when the full one would not fit. Nothing
 * is stored: leftover_pattern builds the stems again with temporary_stem, so a changed rule there
 * reaches both the making and the finding of temporary files. Files an earlier rule named would
 * then no longer match.
 */
#include "survey_db/survey_names.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "base/replacing_file.h"

namespace survey_db::names {

namespace {

const QString kMark = QStringLiteral("~pelorin-");
const QString kBeforeRecovery = QStringLiteral(".before-recovery");
// The digits of the hash a shortened name carries.
constexpr int kHashDigits = 16;

QString folder_of(const QString& path) { return QFileInfo(path).absolutePath(); }

// The longest beginning of `name`, in whole characters, that takes at most
// `bytes` bytes.
QString cut_to(const QString& name, int bytes) {
    QString cut;
    for (qsizetype i = 0; i < name.size();) {
        // The two halves of a surrogate pair move together, as half a pair cannot be encoded as a
        // character.
        const qsizetype width = name[i].isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QString next = name.mid(i, width);
        // The whole beginning is measured in encoded bytes, not in QString units. In UTF-8, "aéé"
        // takes 5 bytes, so a limit of 4 keeps "aé", 3 bytes. A limit of zero or less gives an
        // empty text.
        if (name_bytes(cut + next) > bytes) break;
        cut += next;
        i += width;
    }
    return cut;
}

// "<name>~pelorin-<step><rest>" when it fits in the folder with `room`
// bytes to spare, else the survey's name cut and the hash of the whole
// name after the step: "<cut>~pelorin-<step>-<hash><rest>".
QString owned_name(const QString& path, const QString& step, const QString& rest, int room) {
    const QString name = QFileInfo(path).fileName();
    const int longest = longest_name(folder_of(path));
    const QString full = name + kMark + step + rest;
    // With a limit of 255, step "new", rest "." and 16 bytes of room, 13 bytes follow the name, so
    // a name of up to 226 bytes stays whole.
    if (name_bytes(full) + room <= longest) return full;
    // The hash is taken of the name before it is cut, so long names that differ only near their
    // end still get different stems.
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(QFile::encodeName(name), QCryptographicHash::Sha256)
            .toHex()
            .left(kHashDigits));
    // The marker is never cut, only the survey's name before it. In the example above it takes 30
    // bytes, which leaves 255 - 16 - 30 = 209 for the name.
    const QString marker = kMark + step + '-' + hash + rest;
    return cut_to(name, longest - room - name_bytes(marker)) + marker;
}

}  // namespace

int name_bytes(const QString& name) { return static_cast<int>(QFile::encodeName(name).size()); }

int longest_name(const QString& folder) {
    // pathconf gives -1 both on failure and where there is no fixed limit, so a folder that does
    // not exist is given 255.
    const long longest = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return longest > 0 && longest < 4096 ? static_cast<int>(longest) : 255;
}

QString temporary_stem(const QString& path, const char* step) {
    return owned_name(path, QLatin1String(step), QStringLiteral("."),
                      base::kTemporaryTailLength + kJournalTailBytes);
}

QString recovery_copy(const QString& path) {
    return folder_of(path) + '/' +
           owned_name(path, QStringLiteral("before-recovery"), QString(), kJournalTailBytes);
}

QString failed_recovery_copy(const QString& path, int k) {
    const QString name = QFileInfo(path).fileName();
    // The first copy has no number: `k` of 1 gives ".before-recovery", 2 gives
    // ".before-recovery.2".
    const QString tail = kBeforeRecovery + (k > 1 ? '.' + QString::number(k) : QString());
    const int room = longest_name(folder_of(path)) - kJournalTailBytes - name_bytes(tail);
    return folder_of(path) + '/' + cut_to(name, room) + tail;
}

QRegularExpression leftover_pattern(const QString& path, const QString& backup) {
    QStringList stems;
    // A survey's name may hold characters with a meaning in a pattern, such as dots and brackets,
    // so each stem is escaped.
    for (const char* step : {kCompactStep, kRecoveryStep, kNewStep})
        stems << QRegularExpression::escape(temporary_stem(path, step));
    stems << QRegularExpression::escape(temporary_stem(backup, kCopyStep));
    const QString tail = QStringLiteral("[%1]{%2}(-journal|-wal|-shm)?")
                             .arg(QRegularExpression::escape(QString::fromLatin1(
                                 base::kTemporaryTailCharacters.data(),
                                 static_cast<qsizetype>(base::kTemporaryTailCharacters.size()))))
                             .arg(base::kTemporaryTailLength);
    // The brackets round the stems make the tail apply to each of them, and the anchors make the
    // whole file name match, so a longer name that merely contains a stem is left alone.
    return QRegularExpression(
        QRegularExpression::anchoredPattern('(' + stems.join('|') + ')' + tail));
}

QString name_too_long(const QString& path, const QString& backup, bool journal_room) {
    const QString folder = folder_of(path);
    const int longest = longest_name(folder);
    // A survey that is there has a name the folder took; one the program
    // makes must leave room for its journal.
    const int survey_bytes = name_bytes(QFileInfo(path).fileName());
    // With a limit of 255, a name of 247 bytes passes and one of 248 is refused.
    if (journal_room && survey_bytes > longest - kJournalTailBytes)
        return QStringLiteral(
                   "the name %1 is too long: a survey in this folder may be named with at most "
                   "%2 bytes, so that the journal SQLite keeps beside it fits; this name takes %3")
            .arg(QFileInfo(path).fileName())
            .arg(longest - kJournalTailBytes)
            .arg(survey_bytes);
    const int backup_bytes = name_bytes(QFileInfo(backup).fileName());
    if (backup_bytes > longest)
        return QStringLiteral(
                   "the name of the survey's backup, %1, is too long: a file in this folder may "
                   "be named with at most %2 bytes; this name takes %3")
            .arg(QFileInfo(backup).fileName())
            .arg(longest)
            .arg(backup_bytes);
    return {};
}

}  // namespace survey_db::names
