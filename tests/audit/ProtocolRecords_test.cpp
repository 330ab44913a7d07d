// Protocol records against the Firebird test server: their saves and reads, what the rows keep (never a
// credential), and the hub notice of a record's end. Rows of these tests have ids beginning "EXEC-" or
// made by the server.
#include "Zedirivez/Horse/DAO/statusProtocol.h"
#include "Zedirivez/Horse/controllers/ProtocolRequest.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "tests/audit/AuditPeers.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>

#include <regex>

using json = nlohmann::ordered_json;
using audit_tests::ProtocolRow;
using testing_support::Sql;

namespace audit_tests {

// Reads the row with plain SQL on a connection of its own, past the DAO, so a check on it shows
// what the table holds and not what the DAO makes of it.
std::map<std::string, TValue> ProtocolRow(const std::string& id) {
    return TLibFunctionsDatabase::newConnection()->GetValueFromSql(
        "SELECT STATUS, RESPONSE_CONTENT, TOKEN, REQUEST_CONTENT, USER_NAME, DATA_INICIO, DATA_FIM, CHECKED "
        "FROM TBL_PROTOCOLO_REQUISICOES WHERE ID = '" + id + "'");
}

}  // namespace audit_tests

namespace {

class ProtocolRecords : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The inserts below use fixed ids, so rows left
    // by an earlier run have to go first; this run's rows stay until the next one.
    static void SetUpTestSuite() { Sql("DELETE FROM TBL_PROTOCOLO_REQUISICOES WHERE ID STARTING WITH 'EXEC-'"); }
};

}  // namespace

TEST_F(ProtocolRecords, ANewRecordGetsItsIdStartAndTheTokenColumnHoldsNoToken) {
    auto db = TLibFunctionsDatabase::newConnection();
    TStatusProtocolDAO dao(db);
    // The upkeep has added the token column as a text blob.
    auto column = db->GetValueFromSql(
        "SELECT F.RDB$FIELD_TYPE AS T FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
        "WHERE R.RDB$RELATION_NAME = 'TBL_PROTOCOLO_REQUISICOES' AND R.RDB$FIELD_NAME = 'TOKEN'");
    // RDB$RELATION_FIELDS names only the domain of a column, so the query joins RDB$FIELDS for the
    // type. Firebird's code for a BLOB is 261.
    EXPECT_EQ(column["T"].ToInt64(), 261);

    TTblProtocoloRequisicoes record;
    // Fid stays unset, so the save has to make one. The 9 is there to be overruled: a new record
    // starts at status 0, in the object as in the row.
    record.Fstatus = 9;
    record.Fuser_name = "D'Ávila";
    record.FToken = "Bearer " + std::string(5000, 'x');
    record.Fresponse_content = "início";
    record.Frequest_content = std::make_shared<TRequestContent>();
    record.Frequest_content->header["authorization"] = "Bearer segredo";
    record.Frequest_content->header["alias"] = "a1";
    record.Frequest_content->body = R"({"senha":"s","n":"ç"})";
    dao.AppendEditRecord(record);
    EXPECT_TRUE(std::regex_match(record.Fid, std::regex("[0-9A-F]{32}"))) << record.Fid;
    EXPECT_EQ(record.Fstatus, 0);
    EXPECT_FALSE(record.Fdata_inicio.empty());
    EXPECT_TRUE(record.Fdata_fim.empty());
    auto row = ProtocolRow(record.Fid);
    EXPECT_EQ(row["STATUS"].ToInt64(), 0);
    EXPECT_EQ(row["TOKEN"].AsText(), "***");
    EXPECT_EQ(row["USER_NAME"].AsText(), "D'Ávila");
    EXPECT_EQ(row["RESPONSE_CONTENT"].AsText(), "início");
    const std::string content = row["REQUEST_CONTENT"].AsText();
    // The raw text is searched before it is parsed, so the credential is caught wherever it
    // stands, even inside the body, which is a string within the JSON.
    EXPECT_EQ(content.find("segredo"), std::string::npos);
    json parsed = json::parse(content);
    EXPECT_EQ(parsed["header"]["authorization"], "***");
    // The body is stored as JSON text inside JSON and needs a second parse. Comparing parsed
    // values leaves spacing out of the check.
    EXPECT_EQ(json::parse(parsed["body"].get<std::string>()), json::parse(R"({"senha":"***","n":"ç"})"));

    // An update writes the end, the status and the response, and nothing of the creation.
    record.Fstatus = 2;
    record.Fchecked = 1;
    record.Fdata_fim = "15/12/2026 10:11:12";
    record.Fresponse_content = "fim";
    // The name is changed and the request content dropped so that an update that wrote them would
    // show; the row must keep "D'Ávila" and the first content.
    record.Fuser_name = "outro";
    record.Frequest_content.reset();
    const std::string start = record.Fdata_inicio;
    dao.AppendEditRecord(record);
    row = ProtocolRow(record.Fid);
    EXPECT_EQ(row["STATUS"].ToInt64(), 2);
    EXPECT_EQ(row["CHECKED"].ToInt64(), 1);
    EXPECT_EQ(row["RESPONSE_CONTENT"].AsText(), "fim");
    EXPECT_EQ(row["USER_NAME"].AsText(), "D'Ávila");
    EXPECT_EQ(row["REQUEST_CONTENT"].AsText(), content);
    EXPECT_EQ(record.Fdata_inicio, start);
    // "15/12/2026 10:11:12" is 19 characters long; whatever the field holds after the seconds is
    // not judged.
    EXPECT_EQ(record.Fdata_fim.substr(0, 19), "15/12/2026 10:11:12");

    auto read = dao.GetProtocol(record.Fid);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Fid, record.Fid);
    EXPECT_EQ(read->Fstatus, 2);
    ASSERT_TRUE(read->Frequest_content);
    // The alias comes back from the stored JSON, so masking the credentials leaves the other
    // headers readable.
    EXPECT_EQ(read->Frequest_content->header.at("alias"), "a1");
    json j = read->ToJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    // ordered_json keeps the order of insertion, so this fixes both which keys go out and their
    // order. The user name, the token and the request content are not among them.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "status", "checked", "dataInicio", "dataFim", "responseContent"}));
}

TEST_F(ProtocolRecords, IdsLoseBracesAndHyphensAndReadsOfOddRowsBehave) {
    auto db = TLibFunctionsDatabase::newConnection();
    TStatusProtocolDAO dao(db);
    TTblProtocoloRequisicoes record;
    record.Fid = "{EXEC-AB-CD}";
    record.Fstatus = 2;
    dao.AppendEditRecord(record);
    EXPECT_EQ(record.Fid, "EXECABCD");
    // The saved id has lost its hyphen, so the suite's clean-up by 'EXEC-' would not match it.
    Sql("DELETE FROM TBL_PROTOCOLO_REQUISICOES WHERE ID = 'EXECABCD'");

    EXPECT_EQ(dao.GetProtocol("EXEC-none"), nullptr);
    Sql("INSERT INTO TBL_PROTOCOLO_REQUISICOES (ID, STATUS) VALUES ('EXEC-empty', 0)");
    // The hyphenated id is found as it stands: hyphens are taken out on a save, not on a read.
    auto read = dao.GetProtocol("EXEC-empty");
    ASSERT_TRUE(read);
    // A null REQUEST_CONTENT gives a null pointer, so callers must test it before use.
    EXPECT_FALSE(read->Frequest_content);
    Sql("INSERT INTO TBL_PROTOCOLO_REQUISICOES (ID, STATUS, REQUEST_CONTENT) VALUES ('EXEC-bad', 0, '[1]')");
    // "[1]" is valid JSON but no object. The read raises a runtime_error, which nlohmann's own
    // exceptions are not derived from.
    EXPECT_THROW(dao.GetProtocol("EXEC-bad"), std::runtime_error);
}

TEST(ProtocolNotice, CarriesTheStatusAsVariantAndStoresOnlyWhenAsked) {
    TTblProtocoloRequisicoes record;
    record.Fid = "ABC";
    record.Fstatus = 4;
    TRequestContent req;
    req.header["prefix-user"] = "pfx";
    const std::string token = "Bearer " + testing_support::AdminToken();
    json info = TProtocolRequestController::Notice(req, record, token, 5, TtypeProcesso::tpInfo, TtypeMessage::tmPrivate, false);
    // The top-level codes go as strings ("4" for status 4), while the record under message.data
    // keeps its status as a number.
    EXPECT_EQ(info["variant"], "4");
    EXPECT_EQ(info["typeMessage"], "2");
    EXPECT_EQ(info["typeProcess"], "3");
    EXPECT_EQ(info["internalEntity"], "5");
    EXPECT_EQ(info["sendTo"], "SYSDBA");
    EXPECT_EQ(info["prefix-user"], "pfx");
    // A header missing from the request gives an empty alias, not a missing key.
    EXPECT_EQ(info["alias"], "");
    EXPECT_FALSE(info.contains("armazena"));
    EXPECT_EQ(info["message"]["data"]["id"], "ABC");
    EXPECT_EQ(info["message"]["data"]["status"], 4);
    json file = TProtocolRequestController::Notice(req, record, token, 0, TtypeProcesso::tpFile, TtypeMessage::tmPrivate, false);
    // A tpFile notice is marked for storing even with the last argument false; the tpInfo one
    // above, with the same argument, has no such key. An entity of 0 is left out, where 5 went as
    // "5".
    EXPECT_EQ(file["armazena"], true);
    EXPECT_FALSE(file.contains("internalEntity"));
}
