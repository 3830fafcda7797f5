/*
 * Wraps an SQLite connection, its prepared statements and its transactions in objects that release
 * them on destruction, and turns engine failures into DbError. A statement is prepared, its
 * parameters are bound, step moves it from row to row, and the column getters read the current
 * row. Statements asked for through the cache are lent out: a flag in the cache entry marks the
 * loan, and the end of the lease resets the statement and clears the flag. Closing a database
 * empties that cache before the connection goes.
 */
#include "survey_db/sqlite_db.h"

#include <sqlite3.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "base/number_format.h"

namespace survey_db {

namespace {

// With a connection the text is that of its latest failed call, so this must run before another
// call on it; without one, only the general text for the code is available.
[[noreturn]] void throw_db(sqlite3* db, int rc) {
    const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw DbError(msg ? msg : "unknown database error", rc);
}

// Val(text): the leading number, 0 when there is none.
void sql_val(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // NULL gives 0.0 rather than NULL, so rows without a value sort among the zeros when ordered
    // by Val.
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_double(ctx, 0.0);
        return;
    }
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
        return;
    }
    // The text is asked for before its length: the first call may convert the value to UTF-8, and
    // the byte count must be that of the converted form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int len = sqlite3_value_bytes(argv[0]);
    sqlite3_result_double(ctx, leading_number(std::string_view(text ? text : "", len)));
}

}  // namespace

double leading_number(std::string_view text) {
    return base::val(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

// ---- Statement ------------------------------------------------------------

Statement::Statement(sqlite3* db, std::string_view sql, bool kept) : db_(db) {
    // The byte length is passed because a string_view need not end in a zero byte. With no tail
    // pointer, only the first statement of the text is compiled and whatever follows it is
    // ignored.
    const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                      kept ? SQLITE_PREPARE_PERSISTENT : 0, &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        // A constructor that throws never gets its destructor run, so the handle is released here;
        // finalising null does nothing.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw_db(db, rc);
    }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement::Statement(Statement&& other) noexcept : stmt_(other.stmt_), db_(other.db_) {
    other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    // Without this test a self-assignment would finalise the very handle it is about to keep.
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = other.stmt_;
        db_ = other.db_;
        other.stmt_ = nullptr;
    }
    return *this;
}

void Statement::check(int rc) const {
    if (rc != SQLITE_OK) throw_db(db_, rc);
}

void Statement::bind(int index, int value) { check(sqlite3_bind_int(stmt_, index, value)); }
void Statement::bind(int index, std::int64_t value) {
    check(sqlite3_bind_int64(stmt_, index, value));
}
void Statement::bind(int index, double value) { check(sqlite3_bind_double(stmt_, index, value)); }
void Statement::bind(int index, float value) {
    check(sqlite3_bind_double(stmt_, index, static_cast<double>(value)));
}
void Statement::bind(int index, bool value) {
    check(sqlite3_bind_int(stmt_, index, value ? -1 : 0));
}
// SQLITE_TRANSIENT makes SQLite copy the bytes at once, which is needed because utf8 is gone when
// this returns. A null QString is stored as empty text, not as NULL; bind nullptr or an empty
// optional for that.
void Statement::bind(int index, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    check(sqlite3_bind_text(stmt_, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT));
}
// The length -1 reads up to the terminating zero; a null pointer binds NULL.
void Statement::bind(int index, const char* value) {
    check(sqlite3_bind_text(stmt_, index, value, -1, SQLITE_TRANSIENT));
}
void Statement::bind(int index, const QByteArray& blob) {
    check(sqlite3_bind_blob(stmt_, index, blob.constData(), blob.size(), SQLITE_TRANSIENT));
}
void Statement::bind(int index, std::nullptr_t) { check(sqlite3_bind_null(stmt_, index)); }

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The statement's own error text, then make it reusable.
    const std::string msg = sqlite3_errmsg(db_);
    sqlite3_reset(stmt_);
    throw DbError(msg, rc);
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() { sqlite3_reset(stmt_); }
void Statement::clear_bindings() { sqlite3_clear_bindings(stmt_); }

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

QString Statement::column_name(int col) const {
    return QString::fromUtf8(sqlite3_column_name(stmt_, col));
}

// The comparison is exact, case included, and the first match wins: when a join returns two
// columns named ID, the left one is found.
int Statement::column_index(std::string_view name) const {
    const int n = sqlite3_column_count(stmt_);
    for (int i = 0; i < n; ++i)
        if (name == sqlite3_column_name(stmt_, i)) return i;
    return -1;
}

int Statement::require(std::string_view name) const {
    const int i = column_index(name);
    if (i < 0) throw DbError("no column named " + std::string(name), SQLITE_ERROR);
    return i;
}

bool Statement::is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
ColumnKind Statement::column_kind(int col) const {
    switch (sqlite3_column_type(stmt_, col)) {
        case SQLITE_INTEGER:
            return ColumnKind::Integer;
        case SQLITE_FLOAT:
            return ColumnKind::Real;
        case SQLITE_TEXT:
            return ColumnKind::Text;
        case SQLITE_BLOB:
            return ColumnKind::Blob;
        default:
            return ColumnKind::Null;
    }
}

std::int64_t Statement::get_int64(int col) const { return sqlite3_column_int64(stmt_, col); }
int Statement::get_int(int col) const { return sqlite3_column_int(stmt_, col); }
double Statement::get_double(int col) const { return sqlite3_column_double(stmt_, col); }

// A NULL column gives a null QString, while empty text gives one that is empty but not null.
QString Statement::get_text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    const int n = sqlite3_column_bytes(stmt_, col);
    return p ? QString::fromUtf8(p, n) : QString();
}

// SQLite returns a null pointer for a zero-length blob too, so here it cannot be told from NULL;
// column_kind can tell them apart.
QByteArray Statement::get_blob(int col) const {
    const void* p = sqlite3_column_blob(stmt_, col);
    const int n = sqlite3_column_bytes(stmt_, col);
    return p ? QByteArray(static_cast<const char*>(p), n) : QByteArray();
}

// ---- CachedStatement ------------------------------------------------------

CachedStatement::CachedStatement(Statement& statement, bool& lent)
    : statement_(&statement), lent_(&lent) {
    lent = true;
}

// The lent flag pointer stays null, which tells the destructor there is no cache entry to hand
// back.
CachedStatement::CachedStatement(Statement&& own) : own_(std::move(own)), statement_(&own_) {}

// A statement of its own lives inside the lease, so its address changes with the move and the
// pointer must follow to the new own_. A cached one stays where it is and its pointer is copied.
// Nulling the source's flag pointer keeps its destructor from ending the lease early.
CachedStatement::CachedStatement(CachedStatement&& other) noexcept
    : own_(std::move(other.own_)),
      statement_(other.statement_ == &other.own_ ? &own_ : other.statement_),
      lent_(other.lent_) {
    other.statement_ = nullptr;
    other.lent_ = nullptr;
}

CachedStatement::~CachedStatement() {
    if (!lent_) return;  // its own statement goes with it
    statement_->reset();
    statement_->clear_bindings();
    *lent_ = false;
}

// ---- Database -------------------------------------------------------------

Database::~Database() { close(); }

// The cache entries are on the heap, so moving the map leaves their addresses unchanged and leases
// already given out still point to them.
Database::Database(Database&& other) noexcept
    : db_(other.db_), path_(std::move(other.path_)), cache_(std::move(other.cache_)) {
    other.db_ = nullptr;
    other.cache_.clear();
}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        close();
        db_ = other.db_;
        path_ = std::move(other.path_);
        cache_ = std::move(other.cache_);
        other.db_ = nullptr;
        other.cache_.clear();
    }
    return *this;
}

// The old connection is closed first, so a failed open leaves the object closed, with path_ still
// naming the earlier file.
void Database::open(const QString& path, Mode mode) {
    close();
    int flags = SQLITE_OPEN_READWRITE;
    if (mode == Mode::ReadOnly) flags = SQLITE_OPEN_READONLY;
    if (mode == Mode::Create) flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // No URI interpretation: the path is a file name, whatever it holds.
    sqlite3* db = nullptr;
    const QByteArray p = path.toUtf8();
    const int rc = sqlite3_open_v2(p.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        // SQLite usually hands back a connection even when opening fails, and it must be closed;
        // the message was copied first because it belongs to that connection.
        sqlite3_close_v2(db);
        throw DbError(msg, rc);
    }
    // Codes in DbError are extended from here on: a broken unique constraint gives 2067, whose low
    // byte, 2067 & 255 = 19, is the plain SQLITE_CONSTRAINT.
    sqlite3_extended_result_codes(db, 1);
    // Waits up to 2000 milliseconds for a lock held by another connection before a call fails as
    // busy.
    sqlite3_busy_timeout(db, 2000);
    sqlite3_create_function_v2(db, "Val", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &sql_val,
                               nullptr, nullptr, nullptr);
    db_ = db;
    path_ = path;
}

void Database::close() {
    cache_.clear();  // the cache's statements are finalised first
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void Database::exec(std::string_view sql) {
    if (!db_) throw DbError("the database is not open", SQLITE_MISUSE);
    char* err = nullptr;
    // sqlite3_exec needs a zero-terminated text, which a string_view does not promise. Unlike
    // prepare, it runs every statement in the text.
    const std::string text(sql);
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const std::string msg = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        throw DbError(msg, rc);
    }
}

Statement Database::prepare(std::string_view sql) {
    if (!db_) throw DbError("the database is not open", SQLITE_MISUSE);
    return Statement(db_, sql);
}

CachedStatement Database::cached(std::string_view sql) {
    if (!db_) throw DbError("the database is not open", SQLITE_MISUSE);
    // The key is the exact text: two spellings that differ by one space are prepared and kept
    // separately.
    std::string key(sql);
    auto it = cache_.find(key);
    if (it == cache_.end()) {
        auto entry = std::make_unique<CacheEntry>();
        // Prepared before it enters the map, so SQL that fails to compile throws and leaves no
        // empty entry behind.
        entry->statement = Statement(db_, sql, true);
        it = cache_.emplace(std::move(key), std::move(entry)).first;
    }
    CacheEntry& entry = *it->second;
    // Sharing the statement would let an inner routine rebind and reset it while the outer one is
    // still stepping through its rows. The extra statement is finalised when its lease ends.
    if (entry.lent) return CachedStatement(Statement(db_, sql));
    return CachedStatement(entry.statement, entry.lent);
}

std::int64_t Database::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
int Database::changes() const { return sqlite3_changes(db_); }

// ---- Transaction ----------------------------------------------------------

Transaction::Transaction(Database& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

// A destructor must not throw, least of all while another exception unwinds the stack, so a
// failing ROLLBACK is swallowed.
Transaction::~Transaction() {
    if (!done_ && db_.is_open()) {
        try {
            db_.exec("ROLLBACK");
        } catch (const DbError&) {
            // Nothing more to undo: the engine has rolled back already.
        }
    }
}

void Transaction::commit() {
    db_.exec("COMMIT");
    // Reached only when COMMIT succeeded. If it throws, for instance because the database is busy,
    // done_ stays false and the destructor rolls back.
    done_ = true;
}

}  // namespace survey_db
