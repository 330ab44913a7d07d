// Paging: the SELECT prefix from the request's headers, the counts recorded back into them, and the
// count queries run on the real Firebird test server.
#include "Zedirivez/Horse/middlewares/xvPaginate.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/types/report.h"
#include "platform/db/DataSet.h"
#include "src/RegisterRouters.h"

#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using THeaders = std::map<std::string, std::string>;

// Builds the input that the tests vary: a GET request with the given headers. The path matters
// too, because the same paging headers give an empty prefix when it is "/".
horse::THorseRequest Request(const THeaders& headers, const std::string& path = "/api/v2/lista") {
    horse::THorseRequest req;
    req.Init(horse::TMethodType::mtGet, "GET", path, "", "127.0.0.1", 0);
    for (auto& [k, v] : headers) req.Headers().AddOrSetValue(k, v);
    return req;
}

// Returns "(absent)" for a missing header, so a test can tell a count that was never written from
// one written as "0".
std::string Header(const horse::THorseRequest& req, const std::string& name) {
    std::string v;
    return req.Headers().TryGetValue(name, v) ? v : "(absent)";
}

// FirebirdVersion is static and outlives a test. It is set to 3 on both sides, so a test that
// stops early at another version can't change the result of the next one.
class Paging : public ::testing::Test {
protected:
    void SetUp() override { TDatabaseSettings::FirebirdVersion = 3; }
    void TearDown() override { TDatabaseSettings::FirebirdVersion = 3; }
};

TEST_F(Paging, SelectPrefix) {
    struct TCase {
        THeaders headers;
        bool count, distinct;
        int version;
        std::string expected;
    };
    // Pages count from 1: page 3 of size 10 skips (3 - 1) * 10 = 20 rows.
    const THeaders page3 = {{"XV-Paginate", "true"}, {"offset", "10"}, {"page", "3"}};
    // Only "true", in either case, turns paging on; "1" and "yes" give an empty prefix. Page 0 and
    // a missing page both read as the first page. Without an offset there is no FIRST/SKIP, and
    // DISTINCT is dropped even when asked for. The window column appears for versions 3 and 5 but
    // not 2. Each part brings its own spaces, hence the two between DISTINCT and COUNT, and the
    // comparison is exact.
    const std::vector<TCase> cases = {
        {{{"offset", "10"}, {"page", "3"}}, true, true, 3, ""},
        {{{"XV-Paginate", "TRUE"}, {"offset", "10"}, {"page", "3"}}, false, false, 3, " first 10 skip 20"},
        {{{"XV-Paginate", "1"}, {"offset", "10"}}, true, false, 3, ""},
        {{{"XV-Paginate", "yes"}, {"offset", "10"}}, true, false, 3, ""},
        {{{"XV-Paginate", "true"}, {"offset", "10"}, {"page", "0"}}, false, false, 3, " first 10 skip 0"},
        {{{"XV-Paginate", "true"}, {"offset", "10"}}, false, false, 3, " first 10 skip 0"},
        {page3, false, true, 3, " first 10 skip 20 DISTINCT "},
        {page3, true, false, 3, " first 10 skip 20 COUNT(*) OVER() QTD_REGISTROS, "},
        {page3, true, true, 5, " first 10 skip 20 DISTINCT  COUNT(*) OVER() QTD_REGISTROS, "},
        {page3, true, true, 2, " first 10 skip 20 DISTINCT "},
        {{{"XV-Paginate", "true"}}, true, true, 3, " COUNT(*) OVER() QTD_REGISTROS, "},
        {{{"XV-Paginate", "true"}}, true, false, 2, ""},
    };
    for (auto& c : cases) {
        // The version must be set before the call, since it decides whether the window column is
        // added.
        TDatabaseSettings::FirebirdVersion = c.version;
        auto req = Request(c.headers);
        EXPECT_EQ(TLibFunctionsDatabase::getpaginateHeader(req, c.count, c.distinct), c.expected)
            << "version " << c.version << " count " << c.count << " distinct " << c.distinct;
    }
    // The last table case leaves version 2 behind; the later checks that expect the window column
    // need 3.
    TDatabaseSettings::FirebirdVersion = 3;
    // A page size or number that is no integer from 0 up refuses the request before any statement.
    for (const THeaders& bad : {THeaders{{"XV-Paginate", "true"}, {"offset", "ten"}, {"page", "2"}},
                                THeaders{{"XV-Paginate", "true"}, {"offset", "10"}, {"page", "-2"}}}) {
        auto req = Request(bad);
        EXPECT_THROW(TLibFunctionsDatabase::getpaginateHeader(req, false, true), std::invalid_argument);
    }
    // Page and size near 2^31: the first row to skip is computed in 64 bits, and FIRST and SKIP take 32-bit
    // integers, so a page that starts beyond them is refused rather than wrapped into a negative SKIP.
    struct TBig {
        std::string offset, page, expected;  // expected "": refused
    };
    // The limit applies to the rows skipped. 65536 * (32768 - 1) = 2147418112 still fits, while
    // page 32769 would skip 65536 * 32768 = 2147483648, one past the largest 32-bit integer, and
    // is refused. Size 2147483647 on page 2 skips exactly the limit and is accepted.
    for (const TBig& c : {TBig{"2147483647", "1", " first 2147483647 skip 0"},
                          TBig{"2147483647", "2", " first 2147483647 skip 2147483647"},
                          TBig{"65536", "32768", " first 65536 skip 2147418112"},
                          TBig{"2147483647", "3", ""}, TBig{"65536", "32769", ""}, TBig{"1000", "2147483647", ""},
                          TBig{"2147483647", "2147483647", ""}}) {
        auto req = Request({{"XV-Paginate", "true"}, {"offset", c.offset}, {"page", c.page}});
        if (!c.expected.empty()) {
            EXPECT_EQ(TLibFunctionsDatabase::getpaginateHeader(req, false, false), c.expected) << c.offset << " x " << c.page;
            continue;
        }
        // A try block instead of EXPECT_THROW, because the message is checked as well: it must
        // name the page first and then the page size. ADD_FAILURE is reached only if the call
        // returns normally.
        try {
            TLibFunctionsDatabase::getpaginateHeader(req, false, false);
            ADD_FAILURE() << c.offset << " x " << c.page << " was not refused";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), "Cabeçalho de paginação inválido: a página " + c.page + " de " + c.offset +
                                                 " registros começa além do registro 2147483647");
        }
    }
    // With paging off the offset is not validated: "ten", refused above, passes here and gives an
    // empty prefix.
    auto unpaged = Request({{"offset", "ten"}});
    EXPECT_EQ(TLibFunctionsDatabase::getpaginateHeader(unpaged, false, true), "");
    auto root = Request(page3, "/");
    EXPECT_EQ(TLibFunctionsDatabase::getpaginateHeader(root, true, false), "");
    EXPECT_EQ(TLibFunctionsDatabase::getpaginateHeader(nullptr, true, false), "");
    // Leaving out both flags gives the bare FIRST/SKIP, the same as passing false for each.
    auto plain = Request(page3);
    EXPECT_EQ(TLibFunctionsDatabase::getpaginateHeader(plain), " first 10 skip 20");

    // A snapshot reads the same headers from its own list.
    auto live = Request(page3);
    TRequestContent snapshot(&live);
    snapshot.DetachRequest();
    EXPECT_EQ(TLibFunctionsDatabase::getpaginateHeader(snapshot, true, false),
              " first 10 skip 20 COUNT(*) OVER() QTD_REGISTROS, ");
}

TEST_F(Paging, RecordingAKnownCount) {
    struct TCase {
        std::string offset;
        int rows;
        std::string total;
    };
    // The total is the number of pages, rounded up: 25 rows by 10 make 3, and 30 rows make 3 with
    // no empty extra page. With an offset of 0 or none there is nothing to divide by, so the total
    // equals the row count. totalReg is the row count in every case.
    const std::vector<TCase> cases = {{"10", 25, "3"}, {"10", 30, "3"}, {"10", 1, "1"}, {"0", 25, "25"}, {"", 7, "7"}};
    for (auto& c : cases) {
        THeaders h = {{"XV-Paginate", "true"}};
        // An empty offset stands for a header that is not sent at all, not for one sent with an
        // empty value.
        if (!c.offset.empty()) h["offset"] = c.offset;
        auto req = Request(h);
        TLibFunctionsDatabase::getpaginateCount(req, c.rows);
        EXPECT_EQ(Header(req, "total"), c.total) << c.offset << " / " << c.rows;
        EXPECT_EQ(Header(req, "totalReg"), std::to_string(c.rows)) << c.offset << " / " << c.rows;
    }
}

TEST_F(Paging, SnapshotThatRefersToItsRequestWritesBothLists) {
    auto live = Request({{"XV-Paginate", "true"}, {"offset", "10"}});
    TRequestContent snapshot(&live);
    // One call on the snapshot has to update the request as well, since the snapshot was not
    // detached from it. The snapshot's list is read under "totalreg" in lower case, the request's
    // under "totalReg".
    TLibFunctionsDatabase::getpaginateCount(snapshot, 25);
    EXPECT_EQ(snapshot.header["total"], "3");
    EXPECT_EQ(snapshot.header["totalreg"], "25");
    EXPECT_EQ(Header(live, "total"), "3");
    EXPECT_EQ(Header(live, "totalReg"), "25");
    // The state read back from either carries the count.
    EXPECT_EQ(ReadPaginate(snapshot).FtotalReg, 25);
    EXPECT_EQ(ReadPaginate(live).Ftotal, 3);
}


// The tests share one table holding IDs 1 to 25 and only read it, so their order doesn't matter.
// The inherited SetUp keeps the version at 3, which the window column needs.
class PagingOnServer : public Paging {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(testing_support::UseTestDatabase()) << "the test script starts Firebird (scripts/test.sh)";
        auto db = TLibFunctionsDatabase::newConnection();
        // Firebird's procedural blocks can't contain DDL directly, so CREATE TABLE goes through
        // EXECUTE STATEMENT, and only when the table is missing.
        db->ExecuteSql(
            "EXECUTE BLOCK AS BEGIN "
            "IF (NOT EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'NBT_PAGE')) THEN "
            "EXECUTE STATEMENT 'CREATE TABLE NBT_PAGE (ID INTEGER NOT NULL PRIMARY KEY)'; END");
        // The table may still hold rows from an earlier run, and inserting the same IDs again
        // would break the primary key.
        db->ExecuteSql("DELETE FROM NBT_PAGE");
        db->ExecuteSql(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
            "WHILE (I <= 25) DO BEGIN INSERT INTO NBT_PAGE (ID) VALUES (:I); I = I + 1; END END");
    }
};

TEST_F(PagingOnServer, CountQueries) {
    auto db = TLibFunctionsDatabase::newConnection();
    struct TCase {
        std::string table, where;
        std::string total, totalReg;
    };
    // The table argument may be a plain name, a SELECT with leading blanks in lower case, or a
    // WITH statement. ID > 5 leaves 20 rows, thus 2 pages of 10; a filter that matches nothing
    // records "0" for both, not absent headers.
    const std::vector<TCase> cases = {
        {"NBT_PAGE", "", "3", "25"},
        {"NBT_PAGE", "ID <= 12", "2", "12"},
        {"  select ID from NBT_PAGE where ID > 5", "", "2", "20"},
        {"WITH T AS (SELECT ID FROM NBT_PAGE) SELECT * FROM T", "", "3", "25"},
        {"NBT_PAGE", "ID > 100", "0", "0"},
    };
    for (auto& c : cases) {
        // The request asks for page 2, yet the counts cover the whole result, not the rows of that
        // page.
        auto req = Request({{"XV-Paginate", "true"}, {"offset", "10"}, {"page", "2"}});
        TLibFunctionsDatabase::getpaginateCount(req, *db, "*", c.table, c.where);
        EXPECT_EQ(Header(req, "total"), c.total) << c.table << " " << c.where;
        EXPECT_EQ(Header(req, "totalReg"), c.totalReg) << c.table << " " << c.where;
    }

    auto statement = Request({{"XV-Paginate", "true"}, {"offset", "10"}});
    TLibFunctionsDatabase::getpaginateCountSql(statement, *db, "SELECT ID FROM NBT_PAGE WHERE ID <= 21");
    EXPECT_EQ(Header(statement, "total"), "3");
    EXPECT_EQ(Header(statement, "totalReg"), "21");

    // Without paging nothing is counted.
    auto off = Request({{"offset", "10"}});
    TLibFunctionsDatabase::getpaginateCount(off, *db, "*", "NBT_PAGE", "");
    TLibFunctionsDatabase::getpaginateCountSql(off, *db, "SELECT ID FROM NBT_PAGE");
    EXPECT_EQ(Header(off, "total"), "(absent)");
    EXPECT_EQ(Header(off, "totalReg"), "(absent)");

    // A failing count reaches the caller.
    auto bad = Request({{"XV-Paginate", "true"}});
    // Paging has to be on here, because otherwise the count would be skipped and the missing table
    // never noticed.
    EXPECT_ANY_THROW(TLibFunctionsDatabase::getpaginateCount(bad, *db, "*", "NBT_PAGE_MISSING", ""));
}

// The largest page the prefix accepts is one the database runs (FIRST and SKIP read 32-bit integers).
TEST_F(PagingOnServer, TheLargestAcceptedPageRuns) {
    auto db = TLibFunctionsDatabase::newConnection();
    auto req = Request({{"XV-Paginate", "true"}, {"offset", "2147483647"}, {"page", "2"}});
    // The prefix ends with a comma after the window column, so a select list must follow it
    // directly; TMP.* supplies it. All 25 rows fall within the 2147483647 skipped, so the set is
    // empty.
    auto query = db->GetDataSet(" SELECT " + TLibFunctionsDatabase::getpaginateHeader(req, true, false) +
                                    " TMP.* FROM (SELECT ID FROM NBT_PAGE) TMP ",
                                true);
    EXPECT_EQ(query->DataSet().RecordCount(), 0);
}

// The list code's order: the paged statement with the window column, then the count from its first row.
TEST_F(PagingOnServer, PagedStatementCarriesTheRowCount) {
    auto db = TLibFunctionsDatabase::newConnection();
    const std::string inner = "SELECT ID FROM NBT_PAGE";
    struct TCase {
        std::string page;
        std::vector<int> ids;
    };
    // The ids are the first and last expected on the page: page 3 skips 20 rows and holds 21 to
    // 25, five rows.
    for (const TCase& c : {TCase{"1", {1, 10}}, TCase{"3", {21, 25}}}) {
        auto req = Request({{"XV-Paginate", "true"}, {"offset", "10"}, {"page", c.page}});
        const std::string sql = " SELECT " + TLibFunctionsDatabase::getpaginateHeader(req, true, false) +
                                " TMP.* FROM (" + inner + " ORDER BY ID) TMP ";
        auto query = db->GetDataSet(sql, true);
        auto& ds = query->DataSet();
        // Stops the test before any field is read, since an empty page has no row to carry the
        // count.
        ASSERT_GT(ds.RecordCount(), 0) << sql;
        ds.First();
        EXPECT_EQ(ds.FieldByName("ID").AsInteger(), c.ids[0]);
        EXPECT_EQ(ds.RecordCount(), c.ids[1] - c.ids[0] + 1);
        // The window count is computed before FIRST and SKIP cut the result, so even the five-row
        // page reports 25, which is recorded as 3 pages without a second query.
        TLibFunctionsDatabase::getpaginateCount(req, ds.FieldByName("QTD_REGISTROS").AsInteger());
        EXPECT_EQ(Header(req, "total"), "3");
        EXPECT_EQ(Header(req, "totalReg"), "25");
    }
}

}  // namespace
