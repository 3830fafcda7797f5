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

}  // namespace
