/*
 * Keeps text settings in one INI file, addressed by application, section and key. Each read or
 * write opens its own QSettings on the path settings_file() gives at that moment, so a changed
 * override takes effect from the next call. Names are escaped on the way in and unescaped when a
 * section is listed.
 */
#include "outside/settings_store.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace outside {

namespace {

QString g_override;

// Every character outside [A-Za-z0-9_-.] becomes %XXXX (UTF-16 code unit),
// so QSettings never sees a group separator or a character it rewrites.
QString escape(const QString& s) {
    // A slash becomes "%002f". The percent sign is itself escaped, as "%0025", so unescape cannot
    // mistake one in a name for the start of an escape.
    QString out;
    for (QChar c : s) {
        const ushort u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
            u == '_' || u == '-' || u == '.')
            out += c;
        else
            out += QLatin1Char('%') + QStringLiteral("%1").arg(u, 4, 16, QLatin1Char('0'));
    }
    return out;
}

// Reverses escape: "a%002fb" gives "a/b". A percent sign without a four-digit hex number after it
// is copied as it stands.
QString unescape(const QString& s) {
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 4 < s.size()) {
            bool ok = false;
            const ushort u = s.mid(i + 1, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(u);
                i += 4;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

QSettings open_store() { return QSettings(settings_file(), QSettings::IniFormat); }

QString group(const QString& app, const QString& section) {
    return escape(app) + '/' + escape(section);
}

}  // namespace

QString settings_file() {
    if (!g_override.isEmpty()) return g_override;
    const QByteArray env = qgetenv("PELORIN_SETTINGS_FILE");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.config");
    return dir + QStringLiteral("/Quendra/settings.ini");
}

void set_settings_file(const QString& path) { g_override = path; }

bool save_setting(const QString& app, const QString& section, const QString& key,
                  const QString& value) {
    QSettings s = open_store();
    s.beginGroup(group(app, section));
    s.setValue(escape(key), value);
    s.endGroup();
    // QSettings delays its writes; sync() forces this one out, so that status() can tell whether
    // it failed.
    s.sync();
    return s.status() == QSettings::NoError;
}

QString get_setting(const QString& app, const QString& section, const QString& key,
                    const QString& default_value) {
    QSettings s = open_store();
    s.beginGroup(group(app, section));
    const QVariant v = s.value(escape(key));
    s.endGroup();
    // An invalid variant means the key is absent; a stored empty text is valid and does not give
    // the default.
    if (!v.isValid()) return default_value;
    return v.toString();
}

void delete_setting(const QString& app, const QString& section, const QString& key) {
    QSettings s = open_store();
    s.beginGroup(group(app, section));
    if (key.isEmpty())
        s.remove(QString());
    else
        s.remove(escape(key));
    s.endGroup();
    s.sync();
}

std::vector<std::pair<QString, QString>> section_settings(const QString& app,
                                                          const QString& section) {
    QSettings s = open_store();
    s.beginGroup(group(app, section));
    std::vector<std::pair<QString, QString>> rows;
    // childKeys() gives the escaped names, so the value is read with k as it is and just the
    // returned name is unescaped.
    for (const QString& k : s.childKeys()) rows.emplace_back(unescape(k), s.value(k).toString());
    s.endGroup();
    return rows;
}

}  // namespace outside
