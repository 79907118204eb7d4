// The database seam, the same table on SQLite and PostgreSQL: every kind of
// value through bound parameters and through insertRows, the counts, the
// transactions, two connections at once, and the errors as the user meets
// them, the server vanishing mid-import among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include "kvd/archive/database.h"
#include "kvd/archive/postgres/postgres_text.h"
#include "tests/archive/backend_fixture.h"
#include "tests/archive/test_server.h"

namespace zel::archive::test {

namespace {

std::string seamTable(Dialect d) {
  const bool pg = d == Dialect::Postgres;
  const std::string integer = pg ? "BIGINT" : "INTEGER";
  return "CREATE TABLE seam (id " + integer + " PRIMARY KEY, n " + integer + ", x " +
         (pg ? "DOUBLE PRECISION" : "REAL") + ", t TEXT, b " + (pg ? "BYTEA" : "BLOB") + ", at " +
         (pg ? "TIMESTAMP(0) WITHOUT TIME ZONE" : "TEXT") + "); CREATE TABLE child (id " + integer +
         " PRIMARY KEY, seam_id " + integer + " NOT NULL REFERENCES seam)";
}

// Rows (id, n) with the given ids.
std::vector<Value> idRows(const std::vector<std::int64_t>& ids) {
  std::vector<Value> values;
  for (const auto id : ids) {
    values.push_back(Value::of(id));
    values.push_back(Value::of(id * 10));
  }
  return values;
}

constexpr std::string_view kIdColumns[] = {"id", "n"};

std::string everyByte() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

struct RoundTrip {
  const char* name;
  const char* column;
  Value value;
  bool readsNull;
};

std::vector<RoundTrip> roundTrips() {
  static const std::string bytes = everyByte();
  const double inf = std::numeric_limits<double>::infinity();
  return {
      {"null", "n", Value::null(), true},
      {"zero", "n", Value::of(0), false},
      {"minus one", "n", Value::of(-1), false},
      {"2^32-1", "n", Value::of(4294967295LL), false},
      {"2^53", "n", Value::of(9007199254740992LL), false},
      {"int64 min", "n", Value::of(std::numeric_limits<std::int64_t>::min()), false},
      {"0.1", "x", Value::ofReal(0.1), false},
      {"1.352f", "x", Value::ofReal(static_cast<double>(1.352f)), false},
      {"minus zero", "x", Value::ofReal(-0.0), false},
      {"1e-300", "x", Value::ofReal(1e-300), false},
      {"NaN", "x", Value::ofReal(std::nan("")), true},
      {"infinity", "x", Value::ofReal(inf), true},
      {"minus infinity", "x", Value::ofReal(-inf), true},
      {"quotes", "t", Value::ofText("it's \"quoted\" ''"), false},
      {"semicolons", "t", Value::ofText("a;b;;c;"), false},
      {"backslashes", "t", Value::ofText("C:\\lab\\data\\"), false},
      {"COPY's markers", "t", Value::ofText("\\N"), false},
      {"end of data", "t", Value::ofText("\\."), false},
      {"tabs and newlines", "t", Value::ofText("a\tb\nc\r\nd\n"), false},
      {"Cyrillic", "t", Value::ofText("Радон-222, торон: Школа № 5"), false},
      {"injection", "t", Value::ofText("'); DROP TABLE seam; --"), false},
      {"empty text", "t", Value::ofText(""), false},
      {"every byte", "b", Value::ofBlob(bytes), false},
      {"empty blob", "b", Value::ofBlob(""), false},
      {"an integer as a real", "x", Value::of(186), false},
      {"timestamp", "at", Value::ofText("2024-03-01 07:05:09"), false},
      {"first second of year 1", "at", Value::ofText("0001-01-01 00:00:00"), false},
      {"29 February 2000", "at", Value::ofText("2000-02-29 12:00:00"), false},
      {"last second of 9999", "at", Value::ofText("9999-12-31 23:59:59"), false},
      {"last second of 1999", "at", Value::ofText("1999-12-31 23:59:59"), false},
  };
}

void expectReadBack(const Row& row, const RoundTrip& c, bool sqlite) {
  ASSERT_EQ(row.isNull(0), c.readsNull) << c.name;
  if (c.readsNull) return;
  switch (c.value.kind) {
    case Value::Kind::Integer: EXPECT_EQ(row.integer(0), c.value.integer) << c.name; break;
    case Value::Kind::Real: {
      const double got = row.real(0);
      // SQLite keeps an integral real as an integer, so -0.0 reads back as
      // 0.0 there; the record's stored bytes keep the sign.
      if (sqlite && got == 0 && c.value.real == 0) break;
      EXPECT_EQ(std::memcmp(&got, &c.value.real, sizeof got), 0) << c.name << ": " << got;
      break;
    }
    case Value::Kind::Text: EXPECT_EQ(row.text(0), c.value.bytes) << c.name; break;
    case Value::Kind::Blob: EXPECT_EQ(row.blob(0), c.value.bytes) << c.name; break;
    case Value::Kind::Null: break;
  }
}

class DatabaseSeam : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (!HasFatalFailure()) db_->execute(seamTable(db_->dialect()));
  }
};

TEST_P(DatabaseSeam, EveryValueReadsBackThroughParametersAndInsertRows) {
  const auto cases = roundTrips();
  std::int64_t id = 0;
  for (const bool viaInsertRows : {false, true}) {
    for (const RoundTrip& c : cases) {
      ++id;
      const Value row[] = {Value::of(id), c.value};
      const std::string_view columns[] = {"id", c.column};
      if (viaInsertRows) {
        EXPECT_EQ(db_->insertRows("seam", columns, row, true), 1) << c.name;
      } else {
        EXPECT_EQ(db_->run("INSERT INTO seam (id, " + std::string(c.column) + ") VALUES ($1, $2)", row), 1);
      }
      // The value bound as a parameter finds the row too.
      const std::string where = c.readsNull ? " IS NULL" : " = $2";
      int rows = 0;
      db_->run("SELECT " + std::string(c.column) + " FROM seam WHERE id = $1 AND " + c.column + where,
               std::span(row, c.readsNull ? 1 : 2), [&](const Row& r) {
                 ++rows;
                 expectReadBack(r, c, !postgres());
               });
      EXPECT_EQ(rows, 1) << c.name << (viaInsertRows ? " through insertRows" : " through run");
    }
  }
}

TEST_P(DatabaseSeam, CountsWhatChanged) {
  EXPECT_EQ(db_->insertRows("seam", kIdColumns, idRows({1, 2, 3}), false), 3);
  // Two already there, one twice in the same rows: two new.
  EXPECT_EQ(db_->insertRows("seam", kIdColumns, idRows({2, 4, 3, 5, 4}), true), 2);
  EXPECT_EQ(db_->insertRows("seam", kIdColumns, {}, true), 0);
  EXPECT_EQ(db_->run("UPDATE seam SET t = $1 WHERE id > $2", std::vector{Value::ofText("x"), Value::of(2)}), 3);
  EXPECT_EQ(db_->run("SELECT id FROM seam", {}, [](const Row&) {}), 0);
  EXPECT_EQ(db_->run("DELETE FROM seam WHERE id = $1", std::vector{Value::of(5)}), 1);
  std::vector<std::int64_t> returned;
  EXPECT_EQ(db_->run("INSERT INTO seam (id) VALUES ($1) RETURNING id", std::vector{Value::of(9)},
                     [&](const Row& r) { returned.push_back(r.integer(0)); }),
            1);
  EXPECT_EQ(returned, std::vector<std::int64_t>{9});
  EXPECT_EQ(count(*db_, "SELECT count(*) FROM seam"), 5);
}

// Rows in one call: around the statements' own batches, and past them,
// with every value where it belongs.
TEST_P(DatabaseSeam, ManyRowsInOneCallAreEachStoredOnce) {
  const std::string_view columns[] = {"id", "n", "t", "at"};
  std::int64_t first = 0;
  for (const std::size_t rows : {1, 63, 64, 65, 129, 3000}) {
    std::vector<std::string> texts, times;
    for (std::size_t k = 0; k < rows; ++k) {
      texts.push_back("row " + std::to_string(first + static_cast<std::int64_t>(k)));
      times.push_back("2019-07-0" + std::to_string(1 + k % 9) + " 10:00:00");
    }
    std::vector<Value> values;
    for (std::size_t k = 0; k < rows; ++k) {
      const auto id = first + static_cast<std::int64_t>(k);
      values.insert(values.end(), {Value::of(id), Value::of(id * 7), Value::ofText(texts[k]), Value::ofText(times[k])});
    }
    EXPECT_EQ(db_->insertRows("seam", columns, values, false), static_cast<std::int64_t>(rows)) << rows;
    // The same rows again, and one more: only that one is new.
    values.insert(values.end(), {Value::of(first + static_cast<std::int64_t>(rows)), Value::null(), Value::null(),
                                 Value::null()});
    EXPECT_EQ(db_->insertRows("seam", columns, values, true), 1) << rows;
    const auto last = first + static_cast<std::int64_t>(rows) - 1;
    const Value range[] = {Value::of(first), Value::of(last)};
    db_->run("SELECT count(*), sum(n), min(t), max(at) FROM seam WHERE id BETWEEN $1 AND $2", range,
             [&](const Row& row) {
               EXPECT_EQ(row.integer(0), static_cast<std::int64_t>(rows));
               EXPECT_EQ(row.integer(1), 7 * (first + last) * static_cast<std::int64_t>(rows) / 2);
               EXPECT_EQ(row.text(2), *std::min_element(texts.begin(), texts.end()));
               EXPECT_EQ(row.text(3), "2019-07-0" + std::to_string(1 + std::min<std::size_t>(rows - 1, 8)) + " 10:00:00");
             });
    first += static_cast<std::int64_t>(rows) + 1;
  }
}

// The rows an insert returns are the ones it stored, not those it skipped,
// whether it is the caller's transaction or its own.
TEST_P(DatabaseSeam, InsertReturnsTheRowsItStored) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> ids;
    std::set<std::int64_t> stored;
  };
  const Case cases[] = {
      {"all new", {1, 2, 3}, {1, 2, 3}},
      {"some known, one twice", {3, 4, 2, 5, 4}, {4, 5}},
      {"all known", {1, 5}, {}},
      {"past a statement's rows", {}, {}},
  };
  for (const bool inTransaction : {false, true}) {
    const std::int64_t base = inTransaction ? 1000 : 0;
    for (const Case& c : cases) {
      std::vector<std::int64_t> ids;
      std::set<std::int64_t> expected;
      for (const auto id : c.ids) ids.push_back(base + id);
      for (const auto id : c.stored) expected.insert(base + id);
      if (ids.empty()) {
        for (std::int64_t id = 100; id < 400; ++id) ids.push_back(base + id);
        expected.insert(ids.begin(), ids.end());
      }
      static constexpr std::string_view kReturned[] = {"n", "id"};
      std::set<std::int64_t> returned;
      if (inTransaction) db_->begin();
      const auto inserted = db_->insertRows("seam", kIdColumns, idRows(ids), true, kReturned, [&](const Row& row) {
        EXPECT_EQ(row.integer(0), row.integer(1) * 10) << c.name;
        returned.insert(row.integer(1));
      });
      if (inTransaction) db_->commit();
      EXPECT_EQ(returned, expected) << c.name << (inTransaction ? " in a transaction" : "");
      EXPECT_EQ(inserted, static_cast<std::int64_t>(expected.size())) << c.name;
    }
  }
}

TEST_P(DatabaseSeam, RefusalsAreConstraintErrors) {
  db_->insertRows("seam", kIdColumns, idRows({1}), false);
  const std::vector<std::function<void()>> refused = {
      [&] { db_->run("INSERT INTO seam (id) VALUES ($1)", std::vector{Value::of(1)}); },
      [&] { db_->insertRows("seam", kIdColumns, idRows({2, 1}), false); },
      [&] { db_->run("INSERT INTO child (id, seam_id) VALUES (1, $1)", std::vector{Value::of(7)}); },
  };
  for (std::size_t k = 0; k < refused.size(); ++k) {
    try {
      refused[k]();
      ADD_FAILURE() << "case " << k << " was not refused";
    } catch (const DatabaseError& e) {
      EXPECT_EQ(e.kind(), DatabaseError::Kind::Constraint) << "case " << k << ": " << e.what();
    }
  }
  EXPECT_EQ(count(*db_, "SELECT count(*) FROM seam"), 1);
}

TEST_P(DatabaseSeam, RolledBackTransactionLeavesNothing) {
  db_->rollback();  // none open: nothing happens
  db_->begin();
  db_->run("INSERT INTO seam (id) VALUES (1)");
  db_->insertRows("seam", kIdColumns, idRows({2, 3}), false);
  db_->insertRows("seam", kIdColumns, idRows({4, 5}), true);
  db_->rollback();
  EXPECT_EQ(count(*db_, "SELECT count(*) FROM seam"), 0);
  // The staging of the rolled-back insert is made anew.
  EXPECT_EQ(db_->insertRows("seam", kIdColumns, idRows({4, 5}), true), 2);
}

TEST_P(DatabaseSeam, ConnectionStaysUsableWhenARowHandlerThrows) {
  db_->insertRows("seam", kIdColumns, idRows({1, 2, 3, 4}), false);
  EXPECT_THROW(db_->run("SELECT id FROM seam", {}, [](const Row&) { throw std::runtime_error("stop"); }),
               std::runtime_error);
  EXPECT_EQ(count(*db_, "SELECT count(*) FROM seam"), 4);
}

TEST_P(DatabaseSeam, GeneratedIdsFollowTheOrderTheRowsAreGivenIn) {
  const bool pg = db_->dialect() == Dialect::Postgres;
  db_->execute(std::string("CREATE TABLE numbered (id ") +
               (pg ? "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY" : "INTEGER PRIMARY KEY") +
               ", n BIGINT NOT NULL UNIQUE)");
  static constexpr std::string_view kColumns[] = {"n"};
  static constexpr std::string_view kReturned[] = {"n", "id"};
  std::map<std::int64_t, std::int64_t> ids;  // by n
  for (const std::vector<std::int64_t>& given : {std::vector<std::int64_t>{30, 10, 20, 10, 40, 25},
                                                 std::vector<std::int64_t>{5, 20, 1, 35}}) {
    std::vector<Value> values;
    for (std::int64_t n : given) values.push_back(Value::of(n));
    db_->insertRows("numbered", kColumns, values, true, kReturned,
                    [&](const Row& row) { ids[row.integer(0)] = row.integer(1); });
  }
  std::vector<std::int64_t> inOrder;
  for (std::int64_t n : {30, 10, 20, 40, 25, 5, 1, 35}) inOrder.push_back(ids.at(n));
  EXPECT_TRUE(std::is_sorted(inOrder.begin(), inOrder.end()));
  EXPECT_EQ(std::set<std::int64_t>(inOrder.begin(), inOrder.end()).size(), inOrder.size());
}

INSTANTIATE_BACKENDS(DatabaseSeam);

class PostgresSeam : public DatabaseSeam {};

TEST_P(PostgresSeam, ReadOnlyServerSaysSo) {
  db_->execute("SET default_transaction_read_only = on");
  try {
    db_->run("INSERT INTO seam (id) VALUES (1)");
    FAIL() << "the insert was not refused";
  } catch (const DatabaseError& e) {
    EXPECT_EQ(e.kind(), DatabaseError::Kind::ReadOnly) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, PostgresSeam, ::testing::Values(std::string("postgres")), backendName);

TEST(PostgresStore, ServerStoppedMidImportIsLostAndLeavesNothing) {
  TestServer server;
  auto db = openPostgres(server.uri());
  db->execute(seamTable(Dialect::Postgres));
  std::vector<std::int64_t> ids(5000);
  for (std::size_t k = 0; k < ids.size(); ++k) ids[k] = static_cast<std::int64_t>(k);
  db->begin();
  db->insertRows("seam", kIdColumns, idRows(ids), true);
  server.crash();
  try {
    db->insertRows("seam", kIdColumns, idRows({9001, 9002}), true);
    db->commit();
    FAIL() << "the work went on without a server";
  } catch (const DatabaseError& e) {
    EXPECT_EQ(e.kind(), DatabaseError::Kind::Lost) << e.what();
    EXPECT_NE(std::string(e.what()).find("closed the connection"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(db->describe()), std::string::npos) << e.what();
  }
  db->rollback();
  EXPECT_THROW(db->run("SELECT 1"), DatabaseError);
  server.start();
  EXPECT_EQ(count(*openPostgres(server.uri()), "SELECT count(*) FROM seam"), 0);
}

TEST(PostgresStore, NoServerNamesWhereButNoPassword) {
  try {
    openPostgres("postgresql://lab:s3cret@%2Ftmp%2Fkvd-no-such-server/radon_archive");
    FAIL() << "connected to nothing";
  } catch (const DatabaseError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("/tmp/kvd-no-such-server"), std::string::npos) << message;
    EXPECT_NE(message.find("radon_archive"), std::string::npos) << message;
    EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
  }
}

TEST(PostgresStore, DescriptionsHaveNoPassword) {
  const std::pair<const char*, const char*> cases[] = {
      {"postgresql://lab:s3cret@db.lab/archive", "postgresql://lab@db.lab/archive"},
      {"postgres://lab@db.lab:5433/archive?password=s3cret&sslmode=require",
       "postgres://lab@db.lab:5433/archive?sslmode=require"},
      {"postgresql://db.lab/archive?password=s3cret", "postgresql://db.lab/archive"},
      {"postgresql://lab:p%40ss@db.lab", "postgresql://lab@db.lab"},
      {"host=db.lab password='s e' dbname=archive", "host=db.lab dbname=archive"},
  };
  for (const auto& [uri, shown] : cases) EXPECT_EQ(postgres::withoutPassword(uri), shown) << uri;
}

}  // namespace

}  // namespace zel::archive::test
