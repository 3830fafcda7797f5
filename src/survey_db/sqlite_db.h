// A thin RAII layer over the SQLite C API: one open database, prepared
// statements with bound values, and a transaction guard.
//
// Every value reaches SQL through a bound parameter; SQL texts are fixed in
// the code (table and column names only ever come from the program's own
// lists). A failure of the engine throws DbError carrying the engine's
// description; the program's routines catch it where they report to the
// user or return a status, so no exception leaves the database layer's
// public routines.
//
// Every connection opened here has the SQL function Val(text) registered:
// the leading number of the text (blanks skipped, a point as decimal sign),
// 0 when the text has none; the stations are ordered by Val(SurveyLine).
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace survey_db {

// A failure of the database engine: `what()` is the engine's description.
class DbError : public std::runtime_error {
  public:
    DbError(const std::string& message, int code) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }
    QString description() const { return QString::fromUtf8(what()); }

  private:
    int code_;
};

// The kind of value a result column holds in the current row.
enum class ColumnKind { Integer, Real, Text, Blob, Null };

// One prepared statement. Parameters are numbered from 1, columns from 0.
class Statement {
  public:
    Statement() = default;
    // Prepares `sql`; `kept` tells SQLite the statement is to be run many
    // times over a long while (a statement of the cache).
    Statement(sqlite3* db, std::string_view sql, bool kept = false);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binding. A float is bound as the double of the very same value, so a
    // single-precision column matches what was stored; a bool as -1/0 (BIT).
    void bind(int index, int value);
    void bind(int index, std::int64_t value);
    void bind(int index, double value);
    void bind(int index, float value);
    void bind(int index, bool value);
    void bind(int index, const QString& value);
    void bind(int index, const char* value);
    void bind(int index, const QByteArray& blob);
    void bind(int index, std::nullptr_t);
    template <typename T>
    void bind(int index, const std::optional<T>& value) {
        if (value)
            bind(index, *value);
        else
            bind(index, nullptr);
    }
    // Binds the values to parameters 1, 2, ... in order.
    template <typename... Ts>
    Statement& bind_all(const Ts&... values) {
        int i = 0;
        (bind(++i, values), ...);
        return *this;
    }

    // Runs one step: true when a row is ready, false when the statement is
    // done. Throws DbError on failure.
    bool step();
    // Runs the statement to its end (for statements that return no rows).
    void run();
    // Makes the statement ready to run again; bindings stay unless cleared.
    void reset();
    void clear_bindings();

    int column_count() const;
    QString column_name(int col) const;
    // Index of the named column of the result, or -1.
    int column_index(std::string_view name) const;
    bool is_null(int col) const;
    ColumnKind column_kind(int col) const;
    std::int64_t get_int64(int col) const;
    int get_int(int col) const;
    double get_double(int col) const;
    QString get_text(int col) const;
    QByteArray get_blob(int col) const;
    // The same, by column name; an unknown name throws DbError.
    bool is_null(std::string_view name) const { return is_null(require(name)); }
    int get_int(std::string_view name) const { return get_int(require(name)); }
    double get_double(std::string_view name) const { return get_double(require(name)); }
    QString get_text(std::string_view name) const { return get_text(require(name)); }
    QByteArray get_blob(std::string_view name) const { return get_blob(require(name)); }
    // A BIT column: true for any nonzero value.
    bool get_bool(std::string_view name) const { return get_int64(require(name)) != 0; }

    sqlite3_stmt* handle() const { return stmt_; }

  private:
    int require(std::string_view name) const;
    void check(int rc) const;
    sqlite3_stmt* stmt_ = nullptr;
    sqlite3* db_ = nullptr;
};

// A statement lent by the database's cache (Database::cached), used like a
// Statement through -> and *. When the lease ends, the statement is reset
// and its bindings cleared, ready for the next one. A lease must end
// before its database closes.
class CachedStatement {
  public:
    CachedStatement(CachedStatement&& other) noexcept;
    CachedStatement& operator=(CachedStatement&&) = delete;
    CachedStatement(const CachedStatement&) = delete;
    CachedStatement& operator=(const CachedStatement&) = delete;
    ~CachedStatement();

    Statement* operator->() { return statement_; }
    Statement& operator*() { return *statement_; }

  private:
    friend class Database;
    // A lease of the cache's statement, marked lent until it ends.
    CachedStatement(Statement& statement, bool& lent);
    // A statement of its own, prepared for this lease alone.
    explicit CachedStatement(Statement&& own);

    Statement own_;
    Statement* statement_ = nullptr;
    bool* lent_ = nullptr;
};

// One open database file. Closing (or destruction) finalises the cache's
// statements and nothing else left over: other statements must not outlive
// their database.
class Database {
  public:
    enum class Mode { ReadWrite, ReadOnly, Create };

    Database() = default;
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the file; ReadWrite and ReadOnly require an existing file,
    // Create makes it when missing. Throws DbError.
    void open(const QString& path, Mode mode = Mode::ReadWrite);
    void close();
    bool is_open() const { return db_ != nullptr; }
    const QString& path() const { return path_; }

    // Runs SQL text that carries no values (schema statements, pragmas).
    void exec(std::string_view sql);
    Statement prepare(std::string_view sql);
    // The statement of `sql`, a text fixed in the code, from the
    // connection's cache: prepared at its first use and kept until the
    // database closes, so that a statement run for every group of readings
    // or every station is prepared once. While one lease holds it, another
    // lease of the same text (a routine inside the first one's use) gets a
    // statement prepared for it alone.
    CachedStatement cached(std::string_view sql);
    std::int64_t last_insert_rowid() const;
    int changes() const;

    sqlite3* handle() const { return db_; }

  private:
    struct CacheEntry {
        Statement statement;
        bool lent = false;
    };
    sqlite3* db_ = nullptr;
    QString path_;
    std::unordered_map<std::string, std::unique_ptr<CacheEntry>> cache_;
};

// Begins a transaction; rolls it back on destruction unless committed.
class Transaction {
  public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

  private:
    Database& db_;
    bool done_ = false;
};

// The leading number of a text, as the SQL function Val gives it (the
// program's lenient reading, base::val).
double leading_number(std::string_view text);

}  // namespace survey_db
