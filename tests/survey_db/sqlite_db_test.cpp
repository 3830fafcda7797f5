// The database wrapper: bound values stay values, Val() orders lines,
// transactions roll back.
#include "survey_db/sqlite_db.h"

#include <QUuid>

#include "test_env.h"

using namespace survey_db;

namespace {

QString scratch_db() {
    return testenv::temp_dir() + '/' + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".db";
}

TEST(SqliteWrapper, ValTakesTheLeadingNumber) {
    // Expected values by hand from the lenient reading rule.
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"1200N", 1200}, {"  12.5 W", 12.5}, {"-3e2x", -300}, {"1D3", 1000},  {"L7", 0},
        {"", 0},         {"1 2 3", 123},     {"0.5.5", 0.5},  {"+.25", 0.25}, {"7E", 7},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(leading_number(c.text), c.expected) << c.text;

    Database db;
    db.open(scratch_db(), Database::Mode::Create);
    Statement st = db.prepare("SELECT Val(?), Val(NULL), Val(42)");
    st.bind_all(QStringLiteral("35W"));
    ASSERT_TRUE(st.step());
    EXPECT_DOUBLE_EQ(st.get_double(0), 35.0);
    EXPECT_DOUBLE_EQ(st.get_double(1), 0.0);
    EXPECT_DOUBLE_EQ(st.get_double(2), 42.0);
}

TEST(SqliteWrapper, BoundTextIsNeverSql) {
    Database db;
    db.open(scratch_db(), Database::Mode::Create);
    db.exec("CREATE TABLE t (name TEXT)");
    const QString hostile = QStringLiteral("O'Neil'; DROP TABLE t; --");
    db.prepare("INSERT INTO t VALUES (?)").bind_all(hostile).run();
    Statement q = db.prepare("SELECT COUNT(*) FROM t WHERE name = ?");
    q.bind_all(hostile);
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.get_int(0), 1);
}

TEST(SqliteWrapper, FloatsMatchAsStoredAndTransactionsRollBack) {
    Database db;
    db.open(scratch_db(), Database::Mode::Create);
    db.exec("CREATE TABLE r (rate SINGLE)");
    db.prepare("INSERT INTO r VALUES (?)").bind_all(0.1f).run();
    Statement q = db.prepare("SELECT COUNT(*) FROM r WHERE rate = ?");
    q.bind_all(0.1f);  // the float 0.1, not the double 0.1
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.get_int(0), 1);

    {
        Transaction tr(db);
        db.exec("DELETE FROM r");
    }  // not committed
    Statement c = db.prepare("SELECT COUNT(*) FROM r");
    ASSERT_TRUE(c.step());
    EXPECT_EQ(c.get_int(0), 1);

    EXPECT_THROW(db.prepare("SELECT * FROM missing_table"), DbError);
}

// A cached statement is prepared once and lent to one user at a time: a
// second user while the first holds it gets a statement of its own, and
// each lease starts reset with no value bound, also after a failed step.
// Closing empties the cache: the same text then runs on the new file.
TEST(SqliteWrapper, CachedStatementsArePreparedOnceAndLentOneAtATime) {
    const char* const read = "SELECT v FROM t WHERE k = ?";
    Database db;
    db.open(scratch_db(), Database::Mode::Create);
    db.exec("CREATE TABLE t (k INTEGER UNIQUE, v TEXT)");
    db.exec("INSERT INTO t VALUES (1, 'one'), (2, 'two')");
    sqlite3_stmt* kept = nullptr;
    {
        auto first = db.cached(read);
        kept = first->handle();
        first->bind_all(1);
        ASSERT_TRUE(first->step());
        auto inner = db.cached(read);
        EXPECT_NE(inner->handle(), kept);
        inner->bind_all(2);
        ASSERT_TRUE(inner->step());
        EXPECT_EQ(inner->get_text(0), "two");
        EXPECT_EQ(first->get_text(0), "one");
    }
    {
        auto again = db.cached(read);
        EXPECT_EQ(again->handle(), kept);
        EXPECT_FALSE(again->step());  // k = NULL: the binding of 1 is gone
        again->reset();
        again->bind_all(2);
        ASSERT_TRUE(again->step());
        EXPECT_EQ(again->get_text(0), "two");
    }
    const char* const add = "INSERT INTO t VALUES (?, ?)";
    {
        auto twice = db.cached(add);
        twice->bind_all(1, "uno");
        EXPECT_THROW(twice->run(), DbError);
    }
    db.cached(add)->bind_all(3, "three").run();
    {
        auto three = db.cached(read);
        three->bind_all(3);
        ASSERT_TRUE(three->step());
        EXPECT_EQ(three->get_text(0), "three");
    }

    db.open(scratch_db(), Database::Mode::Create);
    db.exec("CREATE TABLE t (k INTEGER, v TEXT)");
    db.exec("INSERT INTO t VALUES (1, 'new file')");
    auto fresh = db.cached(read);
    fresh->bind_all(1);
    ASSERT_TRUE(fresh->step());
    EXPECT_EQ(fresh->get_text(0), "new file");
}

}  // namespace
