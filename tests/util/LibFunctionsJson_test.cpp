// TLibFunctions datasets to JSON and back, the GET-into-dataset call (against a fake peer), the local log
// service's Get, and the value helpers: JSON dates, ".ath" files, Coalesce, request-record release and the
// server-certificate check.
#include "Zedirivez/lib/LibFunctionsHttp.h"
#include "Zedirivez/lib/LibFunctionsJson.h"

#include "Zedirivez/interfaces/connection.h"
#include "Zedirivez/lib/LocalStorage.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/text/BrFormat.h"
#include "platform/web/WorkerPool.h"
#include "tests/fakes/FakeHttpPeer.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using json = nlohmann::ordered_json;
using platform::db::TFieldDef;
using testing_support::TFakeHttpPeer;
using testing_support::TTempDir;

// Size comes before scale, so Def("B", ftBCD, 8, 2) is a decimal with two places. Precision is set
// for ftBCD only.
TFieldDef Def(const std::string& name, TFieldType type, int size = 0, int scale = 0) {
    TFieldDef d;
    d.Name = name;
    d.DataType = type;
    d.Size = size;
    d.Scale = scale;
    d.Precision = type == TFieldType::ftBCD ? 18 : 0;
    return d;
}

// Fields have to exist before rows are appended, and each row lists its values in the order of the
// fields. First() matters because the exports begin at the current position. An empty rows
// argument gives a data set with fields and no records.
TMemDataSet Make(const std::vector<TFieldDef>& defs, const std::vector<std::vector<TValue>>& rows) {
    TMemDataSet ds;
    for (const auto& d : defs) ds.AddField(d);
    for (const auto& r : rows) ds.AppendRow(r);
    ds.First();
    return ds;
}

const TDateTime kDay = TBrFormat::EncodeDateTime(2026, 12, 14);
const TDateTime kMoment = TBrFormat::EncodeDateTime(2026, 12, 14, 10, 5, 9);
// 30/12/1899 is day zero of TDateTime, so this value is a bare time of day: 36309 of 86400
// seconds, about 0.42.
const TDateTime kClock = TBrFormat::EncodeDateTime(1899, 12, 30, 10, 5, 9);

// One field of every type, a row of values and a row of nulls.
TMemDataSet EveryType() {
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold, so a detour
    // through floating point would show as ...992. Decimal(12345, -2) is 123.45. The null row
    // needs one value for each of the twelve fields, and other tests address fields by index, so a
    // new field belongs at the end and changes that 12.
    return Make({Def("SI", TFieldType::ftSmallint), Def("I", TFieldType::ftInteger), Def("L", TFieldType::ftLargeint),
                 Def("F", TFieldType::ftFloat), Def("B", TFieldType::ftBCD, 8, 2), Def("D", TFieldType::ftDate),
                 Def("DT", TFieldType::ftDateTime), Def("T", TFieldType::ftTime), Def("S", TFieldType::ftString, 20),
                 Def("FX", TFieldType::ftFixedChar, 2), Def("M", TFieldType::ftMemo), Def("BL", TFieldType::ftBoolean)},
                {{TValue::Int(3), TValue::Int(-7), TValue::Int(9007199254740993LL), TValue::Float(1.5), TValue::Decimal(12345, -2),
                  TValue::Date(kDay), TValue::DateTime(kMoment), TValue::Time(kClock), TValue::Text("C:\\dir\\\"x\""),
                  TValue::Text("AB"), TValue::Text("memo ação"), TValue::Bool(true)},
                 std::vector<TValue>(12)});
}

// It hands out its own data set by reference and ignores SQL and parameters; open() does not
// rewind. The position therefore carries over from one export to the next, and a caller that wants
// the rows again must call First().
class TFakeDataSet : public IDataSet {
public:
    explicit TFakeDataSet(TMemDataSet ds) : ds_(std::move(ds)) {}
    IDataSet& clearParameters() override { return *this; }
    IDataSet& addParameter(const std::string&, const TValue&) override { return *this; }
    void setSQL(const std::string&, bool) override {}
    TMemDataSet& DataSet() override { return ds_; }
    IDataSet& open() override { return *this; }

private:
    TMemDataSet ds_;
};

// Log lines of the unit go to the "log" pool; none may outlive the test.
class JsonDataSetTest : public ::testing::Test {
protected:
    void TearDown() override { horse::TWorkerPools::Pool("log").WaitIdle(); }
};

}  // namespace

TEST_F(JsonDataSetTest, ExportWithFieldTypesKeepsTextAsItIs) {
    TMemDataSet ds = Make({Def("ID", TFieldType::ftInteger), Def("NOME", TFieldType::ftString, 20)},
                          {{TValue::Int(7), TValue::Text("a\\b")}});
    // With field types, the first element describes the fields under their stored names, while the
    // keys of the rows are in lower case.
    json out = TLibFunctions::DataSetToJson(ds, true);
    EXPECT_EQ(out.dump(), R"([{"fieldTypes":[{"field":"ID","type":"ftInteger","size":0,"requerid":0},)"
                          R"({"field":"NOME","type":"ftString","size":20,"requerid":0}]},{"id":7,"nome":"a\\b"}])");
    EXPECT_EQ(out[1]["nome"].get<std::string>(), "a\\b");  // one backslash after decoding, as stored
}

TEST_F(JsonDataSetTest, ValuesFollowTheFieldTypes) {
    // An export leaves its data set at the end, so each of the three calls gets a fresh one; a
    // second export of the same set would find no rows left.
    TMemDataSet a = EveryType(), b = EveryType(), c = EveryType();
    json typed = TLibFunctions::DataSetToJson(a, true);
    json plain = TLibFunctions::DataSetToJson(b, false);
    json client = TLibFunctions::ClientDataSetToJson(c, true);

    // One description element and two rows; the export without types below has the two rows only.
    ASSERT_EQ(typed.size(), 3u);
    EXPECT_EQ(typed[1].dump(), R"({"si":3,"i":-7,"l":9007199254740993,"f":1.5,"b":123.45,"d":"2026-12-14T00:00:00.000Z",)"
                               R"("dt":"2026-12-14T10:05:09.000Z","t":"10:05:09","s":"C:\\dir\\\"x\"","fx":"AB",)"
                               R"("m":"memo ação","bl":"True"})");
    // Nulls: the number 0 for numbers, dates and times, empty text for the rest.
    EXPECT_EQ(typed[2].dump(), R"({"si":0,"i":0,"l":0,"f":0,"b":0,"d":0,"dt":0,"t":0,"s":"","fx":"","m":"","bl":""})");

    EXPECT_EQ(plain.size(), 2u);
    // Without field types, dates are written day first for reading, where the typed export above
    // uses the ISO form.
    EXPECT_EQ(plain[0]["d"], "14/12/2026");
    EXPECT_EQ(plain[0]["dt"], "14/12/2026 10:05:09");
    EXPECT_EQ(plain[0]["t"], "10:05:09");
    EXPECT_EQ(plain[0]["l"], 9007199254740993LL);

    EXPECT_EQ(client[1]["l"], "9007199254740993");  // large integers travel as text here
    // A null large integer follows its text form in this variant: empty text, not the number 0.
    EXPECT_EQ(client[2]["l"], "");
    EXPECT_EQ(client[1]["i"], -7);

    std::vector<std::string> types;
    // For ftBCD the exported "size" is the scale, 2, and not the declared size of 8. The import
    // relies on that to restore the decimal places.
    for (const auto& d : typed[0]["fieldTypes"]) types.push_back(d["type"].get<std::string>() + ":" + d["size"].dump());
    EXPECT_EQ(types, (std::vector<std::string>{"ftSmallint:0", "ftInteger:0", "ftLargeint:0", "ftFloat:0", "ftBCD:2", "ftDate:0",
                                               "ftDateTime:0", "ftTime:0", "ftString:20", "ftFixedChar:2", "ftMemo:0",
                                               "ftBoolean:0"}));
}

TEST_F(JsonDataSetTest, EmptyDataSetGivesOneMarkedRow) {
    TMemDataSet ds = Make({Def("ID", TFieldType::ftInteger), Def("NOME", TFieldType::ftString, 20), Def("D", TFieldType::ftDate)}, {});
    // No records still give one row, holding the same zeros and empty texts as a null row. Only
    // "isempty" tells it from real data, so a reader must look at that key first.
    EXPECT_EQ(TLibFunctions::DataSetToJson(ds, false).dump(), R"([{"id":0,"nome":"","d":0,"isempty":"True"}])");
    json typed = TLibFunctions::DataSetToJson(ds, true);
    ASSERT_EQ(typed.size(), 2u);
    // The typed export declares the marker as a field too, so that the description covers every
    // key of the row.
    EXPECT_EQ(typed[0]["fieldTypes"].back().dump(), R"({"field":"isempty","type":"ftBoolean","size":0,"requerid":0})");
    EXPECT_EQ(typed[1]["isempty"], "True");
}

TEST_F(JsonDataSetTest, RowsRunFromTheCurrentPositionAndAFailingRowIsMarked) {
    TMemDataSet ds = Make({Def("A", TFieldType::ftString, 5), Def("N", TFieldType::ftInteger), Def("Z", TFieldType::ftString, 5)},
                          {{TValue::Text("r0"), TValue::Int(0), TValue::Text("z")},
                           {TValue::Text("r1"), TValue::Text("not a number"), TValue::Text("z")},
                           {TValue::Text("r2"), TValue::Int(2), TValue::Text("z")}});
    // Record numbers count from 0, so the export starts at the second row and r0 is not in the
    // result.
    ds.SetRecNo(1);
    json out = TLibFunctions::DataSetToJson(ds, false);
    ASSERT_EQ(out.size(), 2u);
    // Reading N raises because its text is no integer. The row keeps what was written before the
    // failure, gets a null "Erro", and loses the fields after it, here Z. The export then carries
    // on with the next row.
    EXPECT_EQ(out[0].dump(), R"({"a":"r1","Erro":null})");
    EXPECT_EQ(out[1].dump(), R"({"a":"r2","n":2,"z":"z"})");
    EXPECT_TRUE(ds.Eof());
}

TEST_F(JsonDataSetTest, InterfaceOverloadsReadTheInterfacesDataSet) {
    auto ds = std::make_shared<TFakeDataSet>(Make({Def("L", TFieldType::ftLargeint)}, {{TValue::Int(5)}}));
    EXPECT_EQ(TLibFunctions::DataSetToJson(ds, false).dump(), R"([{"l":5}])");
    // The first export has moved the shared data set to its end, so it is rewound before the
    // second one.
    ds->DataSet().First();
    EXPECT_EQ(TLibFunctions::ClientDataSetToJson(ds, false).dump(), R"([{"l":"5"}])");
    // An empty interface pointer raises an ordinary exception instead of being dereferenced.
    EXPECT_THROW(TLibFunctions::DataSetToJson(std::shared_ptr<IDataSet>(), true), std::runtime_error);
}

TEST_F(JsonDataSetTest, TypedRoundTripGivesTheSameFieldsAndRows) {
    // Both exports must be readable by the same import, although one writes large integers as
    // numbers and the other as text.
    for (bool client : {false, true}) {
        TMemDataSet source = EveryType();
        json exported = client ? TLibFunctions::ClientDataSetToJson(source, true) : TLibFunctions::DataSetToJson(source, true);
        TMemDataSet back;
        // This field has to be gone afterwards: the import replaces the structure of its target
        // and does not add to it. The field count below would be 13 otherwise.
        back.AddField(Def("OLD", TFieldType::ftString));
        TLibFunctions::JsonToDataSet(json{{"data", exported}}, back, true);
        TMemDataSet original = EveryType();
        ASSERT_EQ(back.FieldCount(), original.FieldCount());
        ASSERT_EQ(back.RecordCount(), 2);
        EXPECT_EQ(back.RecNo(), 0);
        for (int k = 0; k < original.FieldCount(); ++k) {
            EXPECT_EQ(back.FieldDefs()[k].Name, original.FieldDefs()[k].Name);
            EXPECT_EQ(back.FieldDefs()[k].DataType, original.FieldDefs()[k].DataType) << original.FieldDefs()[k].Name;
            EXPECT_EQ(back.Fields(k).AsString(), original.Fields(k).AsString()) << original.FieldDefs()[k].Name << " client " << client;
        }
        // Index 4 is the decimal field B and index 8 the text field S; one "size" entry of the
        // JSON feeds the scale of the first and the size of the second.
        EXPECT_EQ(back.FieldDefs()[4].Scale, 2);
        EXPECT_EQ(back.FieldDefs()[8].Size, 20);
        // The null row comes back with the format's zeros: dates and times as no value again.
        back.Next();
        EXPECT_TRUE(back.FieldByName("D").IsNull());
        EXPECT_TRUE(back.FieldByName("T").IsNull());
        // An integer written as 0 for null cannot be told from a real zero, so unlike the dates it
        // comes back as 0.
        EXPECT_EQ(back.FieldByName("I").AsInteger(), 0);
    }
}

TEST_F(JsonDataSetTest, TypedRoundTripOfAnEmptyDataSetKeepsTheFieldsAndNoRow) {
    TMemDataSet ds = Make({Def("ID", TFieldType::ftInteger), Def("NOME", TFieldType::ftString, 20)}, {});
    TMemDataSet back;
    TLibFunctions::JsonToDataSet(json{{"data", TLibFunctions::DataSetToJson(ds, true)}}, back, true);
    // The third field is the "isempty" one that the export declared. The marker row itself is not
    // loaded, hence no records.
    ASSERT_EQ(back.FieldCount(), 3);
    EXPECT_EQ(back.FieldDefs()[2].Name, "isempty");
    EXPECT_EQ(back.FieldDefs()[2].DataType, TFieldType::ftBoolean);
    EXPECT_EQ(back.RecordCount(), 0);
}

TEST_F(JsonDataSetTest, TypedImportWithoutFieldTypesMakesMemoAndFloatFields) {
    TMemDataSet ds;
    // The fields come from the first row alone, so "c" in the second row has no field and is
    // dropped. Numbers become ftFloat even when the first one is whole, which lets 2.5 fit later.
    TLibFunctions::JsonToDataSet(json::parse(R"({"data":[{"a":"x","b":1},{"a":"y","b":2.5,"c":9}]})"), ds, true);
    ASSERT_EQ(ds.FieldCount(), 2);
    EXPECT_EQ(ds.FieldDefs()[0].DataType, TFieldType::ftMemo);
    EXPECT_EQ(ds.FieldDefs()[1].DataType, TFieldType::ftFloat);
    ASSERT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.FieldByName("a").AsString(), "x");
    ds.Next();
    EXPECT_DOUBLE_EQ(ds.FieldByName("b").AsFloat(), 2.5);

    // Keys are matched to fields without regard to case; a marker row is never data.
    TLibFunctions::JsonToDataSet(json::parse(R"({"data":[{"fieldTypes":[{"field":"ID","type":"ftInteger","size":0,"requerid":-1}]},)"
                                             R"({"Id":4},{"id":5,"isempty":true}]})"),
                                 ds, true);
    ASSERT_EQ(ds.FieldCount(), 1);
    // The row with "isempty" set to the JSON value true is skipped just like one holding the text
    // "True", so only the row with 4 counts.
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 4);
}

TEST_F(JsonDataSetTest, TypedImportFailuresRaisePlainExceptions) {
    // In turn: no enclosing object, no "data", "data" that is not an array, rows that are not
    // objects, and two values that do not fit their declared type. The last two fail only after
    // the fields have been defined, and still no row may remain.
    const std::vector<std::string> bad = {
        R"([{"a":1}])",
        R"({"rows":[]})",
        R"({"data":{"a":1}})",
        R"({"data":[1,2]})",
        R"({"data":[{"fieldTypes":[{"field":"N","type":"ftInteger"}]},{"n":"abc"}]})",
        R"({"data":[{"fieldTypes":[{"field":"D","type":"ftDate"}]},{"d":"yesterday"}]})",
    };
    for (const auto& text : bad) {
        TMemDataSet ds;
        EXPECT_THROW(TLibFunctions::JsonToDataSet(json::parse(text), ds, true), std::runtime_error) << text;
        EXPECT_EQ(ds.RecordCount(), 0) << text;
    }
}

TEST_F(JsonDataSetTest, AdapterImportTypesFieldsFromTheValues) {
    TMemDataSet ds;
    TLibFunctions::JsonToDataSet(json::parse(R"([{"n":1,"x":1,"s":"ab","b":true,"o":{"k":1},"mix":1,"nil":null},)"
                                             R"({"n":2,"x":2.75,"s":"ação","b":false,"o":null,"mix":"a","extra":1}])"),
                                 ds, false);
    // Again the names come from the first row, so "extra" is dropped, but the types look at all
    // rows: 1 and 2.75 make "x" a float, 1 and "a" make "mix" text. A column with nothing but
    // nulls becomes text as well.
    ASSERT_EQ(ds.FieldCount(), 7);
    std::vector<TFieldType> types;
    for (const auto& d : ds.FieldDefs()) types.push_back(d.DataType);
    EXPECT_EQ(types, (std::vector<TFieldType>{TFieldType::ftLargeint, TFieldType::ftFloat, TFieldType::ftString, TFieldType::ftBoolean,
                                              TFieldType::ftMemo, TFieldType::ftString, TFieldType::ftString}));
    EXPECT_EQ(ds.FieldByName("s").Value().RawText(), "ab");
    // The size is that of the longest text, counted in characters: "ação" has 4, though it takes 6
    // bytes in UTF-8.
    EXPECT_EQ(ds.FieldDefs()[2].Size, 4);
    // A nested object is kept as its JSON text in a memo field.
    EXPECT_EQ(ds.FieldByName("o").AsString(), R"({"k":1})");
    EXPECT_EQ(ds.FieldByName("mix").AsString(), "1");
    EXPECT_TRUE(ds.FieldByName("nil").IsNull());
    ds.Next();
    EXPECT_DOUBLE_EQ(ds.FieldByName("x").AsFloat(), 2.75);  // not cut to the first row's integer
    EXPECT_FALSE(ds.FieldByName("b").AsBoolean());
    EXPECT_TRUE(ds.FieldByName("o").IsNull());

    // A single object is read as one row. The empty array after it removes every field of the
    // target.
    TLibFunctions::JsonToDataSet(json::parse(R"({"id":3})"), ds, false);
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName("id").AsInteger(), 3);
    TLibFunctions::JsonToDataSet(json::array(), ds, false);
    EXPECT_EQ(ds.FieldCount(), 0);
    EXPECT_THROW(TLibFunctions::JsonToDataSet(json::parse("[1]"), ds, false), std::runtime_error);
}

TEST_F(JsonDataSetTest, GetLoadsTheAnswersData) {
    TFakeHttpPeer peer;
    TMemDataSet typedSource = Make({Def("ID", TFieldType::ftInteger), Def("NOME", TFieldType::ftString, 10)},
                                   {{TValue::Int(1), TValue::Text("um")}, {TValue::Int(2), TValue::Text("dois")}});
    const std::string typedRows = TLibFunctions::DataSetToJson(typedSource, true).dump();
    struct TCase {
        std::string answer;
        std::vector<std::string> fields;
        int rows;
        TFieldType firstType;
    };
    // The rows may stand directly in "data", under "rows" inside it, or be a single object. The
    // type of the first field shows which import ran: ftInteger can only come from the field types
    // in the answer, while plain values give ftLargeint.
    const std::vector<TCase> cases = {
        {R"({"data":[{"id":1,"nome":"um"},{"id":2,"nome":"dois"}]})", {"id", "nome"}, 2, TFieldType::ftLargeint},
        {R"({"data":)" + typedRows + "}", {"ID", "NOME"}, 2, TFieldType::ftInteger},
        {R"({"data":{"rows":[{"id":1}]}})", {"id"}, 1, TFieldType::ftLargeint},
        {R"({"data":{"rows":)" + typedRows + "}}", {"ID", "NOME"}, 2, TFieldType::ftInteger},
        {R"({"data":{"id":5,"nome":"x"}})", {"id", "nome"}, 1, TFieldType::ftLargeint},
    };
    for (const auto& c : cases) {
        peer.Answer("/rows/", 200, c.answer);  // a query string gets a "/" in front of it
        TRecSendRequest req;
        req.New();
        req.BaseURL = peer.BaseUrl();
        req.EndPoint = "rows";
        req.TerminarComBarra = false;
        req.GetQuery().Add("page", "1");
        TMemDataSet ds;
        TLibFunctions::get(req, ds);
        std::vector<std::string> names;
        for (const auto& d : ds.FieldDefs()) names.push_back(d.Name);
        EXPECT_EQ(names, c.fields) << c.answer;
        EXPECT_EQ(ds.RecordCount(), c.rows) << c.answer;
        if (!ds.FieldDefs().empty()) {
            EXPECT_EQ(ds.FieldDefs()[0].DataType, c.firstType) << c.answer;
        }
        // get() clears the request it was given, so a record has to be filled again before another
        // call.
        EXPECT_EQ(req.GetQuery().Count(), 0u);  // the record's lists are released
    }
}

TEST_F(JsonDataSetTest, GetRaisesForRefusalsAndLeavesTheDataSetForAnEmptyAnswer) {
    TFakeHttpPeer peer;
    // Each call builds its own request, because get() empties the record it receives. There is no
    // query here, so the path keeps its plain form without the slash.
    auto run = [&](int status, const std::string& body, TMemDataSet& ds) {
        peer.Answer("/rows", status, body);
        TRecSendRequest req;
        req.New();
        req.BaseURL = peer.BaseUrl();
        req.EndPoint = "rows";
        req.TerminarComBarra = false;
        TLibFunctions::get(req, ds);
    };
    TMemDataSet ds = Make({Def("KEEP", TFieldType::ftInteger)}, {{TValue::Int(1)}});
    // The message itself matters here: the body of a refusal becomes the text of the exception,
    // and EXPECT_THROW would check the type only.
    try {
        run(404, "registro não encontrado", ds);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "registro não encontrado");
    }
    // An empty body counts as success without data, so the caller's fields and rows stay as they
    // were.
    run(200, "", ds);
    EXPECT_EQ(ds.FieldDefs()[0].Name, "KEEP");
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_THROW(run(200, "not json", ds), std::runtime_error);
    EXPECT_THROW(run(201, "[1,2]", ds), std::runtime_error);
}

TEST_F(JsonDataSetTest, LocalStorageGetLoadsTheServicesTypedAnswer) {
    TFakeHttpPeer peer;
    TTempDir dir;
    // These settings are static and shared with every other test of the program, so they are kept
    // here and put back at the end.
    const std::string savedHost = TServerSettings::LogServiceHost;
    const int savedPort = TServerSettings::LogServicePort;
    TServerSettings::LogServiceHost = "127.0.0.1";
    TServerSettings::LogServicePort = peer.Port();
    std::string name = dir.Path() + "sdb/entries.xdb";
    TLocalStorage storage(name);

    TMemDataSet entries = Make({Def("TITLE", TFieldType::ftString, 40), Def("STATUS", TFieldType::ftInteger)},
                               {{TValue::Text("log"), TValue::Int(0)}});
    peer.Answer("/nimbrel/logs/get", 200, json{{"data", TLibFunctions::DataSetToJson(entries, true)}}.dump());
    TMemDataSet got = storage.Get("log");
    ASSERT_EQ(got.FieldCount(), 2);
    ASSERT_EQ(got.RecordCount(), 1);
    EXPECT_EQ(got.FieldByName("TITLE").AsString(), "log");
    auto sent = peer.WaitFor(1, [](const auto& r) { return r.path == "/nimbrel/logs/get"; });
    ASSERT_EQ(sent.size(), 1u);
    // The two dumps are compared as text, so the order of the keys counts too: FILENAME, then
    // TITLE.
    EXPECT_EQ(sent[0].body, json({{"FILENAME", name}, {"TITLE", "log"}}).dump());

    peer.Answer("/nimbrel/logs/get", 500, R"({"data":[{"a":1}]})");
    // The status decides before the body does: rows that come with a 500 are not loaded.
    EXPECT_EQ(storage.Get("log").FieldCount(), 0);
    peer.Answer("/nimbrel/logs/get", 200, R"({"data":[{"fieldTypes":[{"field":"N","type":"ftInteger"}]},{"n":"x"}]})");
    // The value does not fit its integer field. Unlike the import, Get does not raise; it answers
    // with a data set that has no fields, so the caller never sees the declared structure without
    // its rows.
    TMemDataSet failed = storage.Get("log");
    EXPECT_EQ(failed.FieldCount(), 0);
    EXPECT_EQ(failed.RecordCount(), 0);

    TServerSettings::LogServiceHost = savedHost;
    TServerSettings::LogServicePort = savedPort;
}

TEST(JsonValues, JSONDateReadsFixedPositions) {
    const TDateTime expected = TBrFormat::EncodeDateTime(2026, 12, 14, 10, 5, 9);
    // Only the positions of the digits count: other separators are accepted, and whatever follows
    // the seconds, here milliseconds and zone, is ignored.
    for (const std::string text : {"2026-12-14T10:05:09", "2026-12-14T10:05:09.123Z", "2026/12/14 10h05m09"})
        EXPECT_DOUBLE_EQ(TLibFunctions::JSONDate_To_Datetime(text), expected) << text;
    for (const std::string text : {"abc", "", "2026-12-14", "2026-13-14T10:05:09", "2026-02-30T00:00:00", "2026-12-14T24:00:00",
                                   "20x6-12-14T10:05:09"}) {
        // Unreadable text gives the current time, which no fixed value can match, so the result is
        // bracketed by two clock readings. A date without a time falls in this group, as do 30
        // February and hour 24.
        TDateTime before = TBrFormat::Now();
        TDateTime got = TLibFunctions::JSONDate_To_Datetime(text);
        TDateTime after = TBrFormat::Now();
        EXPECT_GE(got, before) << text;
        EXPECT_LE(got, after) << text;
    }
}

TEST(JsonValues, LoadFileToObjectReadsAthFilesOfTheExecutablesFolder) {
    TTempDir dir, outside;
    // UsePlaces points the server's folders at the temporary one, so the configuration folder is
    // remembered and restored at the end.
    const std::string saved = TServerPlaces::ConfigDir;
    testing_support::UsePlaces(dir);
    dir.Write("token.ath", std::string("\xEF\xBB\xBF") + "conteúdo\n");
    dir.Write("sub/x.ath", "sub");
    dir.Write("empty.ath", "");
    outside.Write("secret.ath", "secret");
    // Path() ends in a separator: parent_path() removes it, and filename() then gives the folder's
    // own name. The names built from it lead out of the folder to an existing file, so an empty
    // answer means a refusal and not just a wrong path.
    const std::string outsideName = std::filesystem::path(outside.Path()).parent_path().filename().string();

    // The byte order mark is removed, while the line break at the end is content and stays.
    EXPECT_EQ(TLibFunctions::LoadFileToObject("token"), "conteúdo\n");
    EXPECT_EQ(TLibFunctions::LoadFileToObject("sub\\x"), "sub");
    EXPECT_EQ(TLibFunctions::LoadFileToObject("empty"), "");
    EXPECT_EQ(TLibFunctions::LoadFileToObject("missing"), "");
    EXPECT_EQ(TLibFunctions::LoadFileToObject("../" + outsideName + "/secret"), "");
    EXPECT_EQ(TLibFunctions::LoadFileToObject("..\\" + outsideName + "\\secret"), "");
    TServerPlaces::ConfigDir = saved;
}

TEST(JsonValues, CoalesceTakesTheDefaultForMissingValuesAndItsKindOtherwise) {
    // The kind is compared as well as the raw contents, so the text "12" does not pass for the
    // integer 12.
    auto same = [](const TValue& a, const TValue& b) {
        return a.Kind() == b.Kind() && a.RawInt() == b.RawInt() && a.RawFloat() == b.RawFloat() && a.RawText() == b.RawText();
    };
    struct TCase {
        TValue value, def, expected;
    };
    // The default decides the kind of the result even when its own value is not used: Text("12")
    // with an integer default gives Int(12). Numbers and text convert with a decimal comma, and
    // dates are read day first. A null default has no kind to impose, so the value passes
    // unchanged.
    const std::vector<TCase> cases = {
        {TValue::Text("  "), TValue::Int(0), TValue::Int(0)},
        {TValue::Text("12"), TValue::Int(0), TValue::Int(12)},
        {TValue::Null(), TValue::Text("x"), TValue::Text("x")},
        {TValue::Text(""), TValue::Int(5), TValue::Int(5)},
        {TValue::Int(3), TValue::Text(""), TValue::Text("3")},
        {TValue::Float(2.5), TValue::Text(""), TValue::Text("2,5")},
        {TValue::Text("12,5"), TValue::Float(0), TValue::Float(12.5)},
        {TValue::Float(7), TValue::Int(0), TValue::Int(7)},
        {TValue::Text("true"), TValue::Bool(false), TValue::Bool(true)},
        {TValue::Text("14/12/2026"), TValue::Date(0), TValue::Date(kDay)},
        {TValue::Text("x"), TValue::Null(), TValue::Text("x")},
    };
    for (size_t k = 0; k < cases.size(); ++k)
        EXPECT_TRUE(same(TLibFunctions::Coalesce(cases[k].value, cases[k].def), cases[k].expected)) << "case " << k;
    // Text that is present but cannot be converted raises; the default is for missing values only.
    EXPECT_THROW(TLibFunctions::Coalesce(TValue::Text("abc"), TValue::Int(0)), EVariantTypeCastError);

    // The list form takes the first value that is neither null nor blank and keeps its kind; if
    // none is left, the result is null.
    EXPECT_EQ(TLibFunctions::Coalesce({TValue::Null(), TValue::Text(" "), TValue::Text("a"), TValue::Int(1)}).RawText(), "a");
    EXPECT_TRUE(TLibFunctions::Coalesce({TValue::Null(), TValue::Text("")}).IsNull());
    EXPECT_TRUE(TLibFunctions::Coalesce(std::vector<TValue>{}).IsNull());

    EXPECT_EQ(TLibFunctions::IIF(true, "a", "b"), "a");
    EXPECT_EQ(TLibFunctions::IIF(false, 1, 2), 2);
}

TEST(JsonValues, ClearParamsReleasesTheRecordAndAnswersEmpty) {
    TRecSendRequest req;
    req.New();
    req.GetHeader().Add("h", "1");
    req.GetQuery().Add("q", "1");
    req.GetParams().Add("p", "1");
    req.GetFile() = "bytes";
    TRecResponse res = TLibFunctions::ClearParams(req);
    EXPECT_EQ(res.StatusCode, 0);
    EXPECT_TRUE(res.Content.empty());
    EXPECT_TRUE(res.Headers.empty());
    // The counts are unsigned, so their sum is 0 only when all three lists are empty.
    EXPECT_EQ(req.GetHeader().Count() + req.GetQuery().Count() + req.GetParams().Count(), 0u);
    EXPECT_TRUE(req.GetFile().empty());
}

namespace {

// A small certificate authority and server certificates for the certificate check.
struct TCert {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    // The struct owns both pointers, and OpenSSL's free functions accept null, so an unfilled one
    // can be destroyed too. Pass it by reference: a copy would free the same objects twice.
    ~TCert() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    std::string Pem() const {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, cert);
        char* data = nullptr;
        long len = BIO_get_mem_data(bio, &data);
        // BIO_get_mem_data returns a pointer into the BIO's own buffer, so the text is copied
        // before BIO_free releases it.
        std::string out(data, static_cast<size_t>(len));
        BIO_free(bio);
        return out;
    }
};

void AddExt(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    // The extension values used here need no configuration database, so the context is told that
    // there is none.
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    // X509_add_ext stores a copy, at the end because of the -1, so the extension made here still
    // has to be freed.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for `cn`, signed by `issuer` (self-signed when null), a CA or a TLS server with `san`.
void MakeCert(TCert& out, const char* cn, const TCert* issuer, bool ca, const char* san) {
    // The counter outlives the calls, so certificates with the same issuer name get different
    // serial numbers.
    static long serial = 1;
    out.key = EVP_EC_gen("P-256");
    out.cert = X509_new();
    // The field counts from 0, so 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(out.cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(out.cert), serial++);
    // Validity starts an hour in the past, so the certificate is already valid when it is checked
    // straight away, and ends a day from now.
    X509_gmtime_adj(X509_getm_notBefore(out.cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(out.cert), 86400);
    X509_set_pubkey(out.cert, out.key);
    X509_NAME* name = X509_get_subject_name(out.cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    // Without an issuer the certificate names itself as issuer and is signed below with its own
    // key.
    X509* issuerCert = issuer ? issuer->cert : out.cert;
    X509_set_issuer_name(out.cert, X509_get_subject_name(issuerCert));
    AddExt(out.cert, issuerCert, NID_basic_constraints, ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
    AddExt(out.cert, issuerCert, NID_key_usage, ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
    if (!ca) AddExt(out.cert, issuerCert, NID_ext_key_usage, "serverAuth");
    if (san) AddExt(out.cert, issuerCert, NID_subject_alt_name, san);
    // Signing comes last because the signature covers the names, dates, key and extensions; a
    // change after it would make the signature invalid.
    X509_sign(out.cert, issuer ? issuer->key : out.key, EVP_sha256());
}

}  // namespace

TEST(JsonValues, OnValidateCertificateAcceptsOnlyTrustedCertificatesForTheirHost) {
    TTempDir dir;
    TCert ca, server, stranger;
    MakeCert(ca, "Test CA", nullptr, true, nullptr);
    MakeCert(server, "localhost", &ca, false, "DNS:localhost,IP:127.0.0.1");
    // It has the right host name but is self-signed and absent from the trusted file, so its
    // refusal can only come from the missing trust.
    MakeCert(stranger, "localhost", nullptr, false, "DNS:localhost");
    dir.Write("ca.pem", ca.Pem());

    // The system's trusted authorities are read from SSL_CERT_FILE; nothing else runs while it changes.
    horse::TWorkerPools::Pool("log").WaitIdle();
    const char* saved = std::getenv("SSL_CERT_FILE");
    // The text is copied because setenv may invalidate what getenv returned; afterwards the
    // pointer only tells whether the variable was set.
    const std::string savedValue = saved ? saved : "";
    setenv("SSL_CERT_FILE", dir.File("ca.pem").c_str(), 1);

    struct TCase {
        std::string host, pem;
        bool accepted;
    };
    const std::vector<TCase> cases = {
        {"localhost", server.Pem(), true},
        {"127.0.0.1", server.Pem(), true},
        {"localhost", server.Pem() + ca.Pem(), true},
        {"example.com", server.Pem(), false},
        {"127.0.0.2", server.Pem(), false},
        {"", server.Pem(), false},
        {"localhost", stranger.Pem(), false},
        {"localhost", "not a certificate", false},
        {"localhost", "", false},
    };
    for (const auto& c : cases) {
        // The flag starts as the opposite of the expected answer, so a check that never writes it
        // fails in every case.
        bool accepted = !c.accepted;
        TLibFunctions::OnValidateCertificate(nullptr, c.host, c.pem, accepted);
        EXPECT_EQ(accepted, c.accepted) << c.host << " " << c.pem.substr(0, 20);
    }

    // A variable that was unset is removed again, not set to empty text, since the two are
    // different states for whoever reads it.
    if (saved) setenv("SSL_CERT_FILE", savedValue.c_str(), 1);
    else unsetenv("SSL_CERT_FILE");
}
