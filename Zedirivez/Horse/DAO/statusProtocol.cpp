/*
 * Stores a run's record in one table and reads it back, with the token masked and the outcome text
 * passed through MaskForExit. A write takes two steps inside one transaction: an UPDATE OR INSERT
 * of the short columns that returns the row's id and dates, then an UPDATE that sends the long
 * texts as parameters, addressed by the returned id. A blank id on entry marks a new record and
 * decides which columns both steps touch. Reading fills the record from the row and then parses
 * the request content from its JSON.
 */
#include "Zedirivez/Horse/DAO/statusProtocol.h"

#include "Zedirivez/Horse/DAO/DAOFunctions.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/connections/Transaction.h"
#include "Zedirivez/lib/LibFunctionsFiles.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibFunctionsSql.h"
#include "platform/text/SecretText.h"
#include "platform/text/TextUtil.h"

#include <stdexcept>

using platform::text::IsBlank;
using platform::text::Trim;

namespace {

// TOKEN is named here, so reading fails on a table that lacks the column; the constructor's upkeep
// is there to add it first.
const char* const kSelect =
    "SELECT ID, DATA_INICIO, DATA_FIM, STATUS, TIPO_REQUISICAO, USER_ID, USER_NAME, REQUEST_CONTENT, "
    "RESPONSE_CONTENT, CHECKED, TOKEN FROM TBL_PROTOCOLO_REQUISICOES";

std::string TimestampLiteral(const std::string& AText) {
    // Blank text becomes SQL null, so an update whose end date is blank clears DATA_FIM.
    return IsBlank(AText) ? std::string("null") : TLibFunctions::DateToFBDate(AText, true, true);
}

// What a record keeps of a run's outcome: its text without the secrets of the calls the run made.
std::string Shown(const std::string& AText) { return platform::text::MaskForExit(Trim(AText)); }

std::string ProtocolRowText(const platform::db::TMemDataSet& ds, const char* name) {
    // A column absent from the result and a null value both come back as empty text, so callers
    // cannot tell them apart.
    int i = ds.FindField(name);
    return i < 0 || ds.FieldByName(name).IsNull() ? std::string() : ds.FieldByName(name).AsString();
}

}  // namespace

TStatusProtocolDAO::TStatusProtocolDAO(IConnectionPtr Aconnection) : FConnection(std::move(Aconnection)) {
    try {
        TLibFunctionsDatabase::newConnection()->ExecuteSql(kUpkeep);
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"[TStatusProtocolDAO.Create]", e.what()}, true);
    }
}

TTblProtocoloRequisicoes& TStatusProtocolDAO::AppendEditRecord(TTblProtocoloRequisicoes& A) {
    // Decided before Fid is filled in below; testing later would make each record look like an
    // update.
    const bool isNew = IsBlank(A.Fid);
    if (isNew) {
        A.Fstatus = 0;
        A.Fid = TLibFunctions::NewGUID();
    }
    std::string id;
    // Braces and dashes are dropped so that every spelling of an id matches one row: "{AB-12}"
    // becomes "AB12".
    for (char c : Trim(A.Fid))
        if (c != '{' && c != '}' && c != '-') id += c;
    A.Fid = id;
    try {
        FConnection->ExecuteSql(kUpkeep);
    } catch (const std::exception&) {
        // The column exists already, or this user may not add it: the administrator's upkeep has run.
    }

    using TLibFunctions::QuotedStr;
    std::string columns = "ID", values = QuotedStr(id);
    // Adds a column and its value together, keeping both lists in step. The value is pasted in as
    // SQL, so text must arrive already quoted.
    auto add = [&](const char* column, const std::string& value) {
        columns += std::string(", ") + column;
        values += ", " + value;
    };
    if (isNew) add("DATA_INICIO", IsBlank(A.Fdata_inicio) ? "current_timestamp" : TimestampLiteral(A.Fdata_inicio));
    add("DATA_FIM", TimestampLiteral(A.Fdata_fim));
    add("STATUS", std::to_string(A.Fstatus));
    add("TIPO_REQUISICAO", std::to_string(A.Ftipo_requisicao));
    if (isNew) {
        add("USER_ID", std::to_string(A.Fuser_id));
        add("USER_NAME", QuotedStr(Trim(A.Fuser_name)));
        add("TOKEN", QuotedStr(IsBlank(A.FToken) ? std::string() : std::string("***")));
    }
    add("CHECKED", std::to_string(A.Fchecked));
    // An id that matches no row is inserted, even when the caller supplied it; that row then gets
    // neither start, user nor token from here.
    const std::string sql = "UPDATE OR INSERT INTO TBL_PROTOCOLO_REQUISICOES (" + columns + ") VALUES (" + values +
                            ") MATCHING (ID) RETURNING ID, DATA_INICIO, DATA_FIM";

    TTransaction transaction(*FConnection);
    auto ds = FConnection->GetDataSet(sql, true);
    auto& rows = ds->DataSet();
    if (!rows.IsEmpty()) {
        rows.First();
        A.Fid = Trim(ProtocolRowText(rows, "ID"));
        A.Fdata_inicio = ProtocolRowText(rows, "DATA_INICIO");
        A.Fdata_fim = ProtocolRowText(rows, "DATA_FIM");
        const std::string where = " WHERE ID = " + QuotedStr(A.Fid);
        // The parameter values carry no names, so their order has to follow the placeholders. The
        // request content is written for a new record and left alone afterwards.
        if (isNew)
            FConnection->ExecuteSql("UPDATE TBL_PROTOCOLO_REQUISICOES SET REQUEST_CONTENT = :REQUEST_CONTENT, "
                                    "RESPONSE_CONTENT = :response_content" + where,
                                    {TValue::Text(Trim(A.RequestContentJson())), TValue::Text(Shown(A.Fresponse_content))});
        else
            FConnection->ExecuteSql("UPDATE TBL_PROTOCOLO_REQUISICOES SET RESPONSE_CONTENT = :response_content" + where,
                                    {TValue::Text(Shown(A.Fresponse_content))});
    }
    transaction.Commit();
    return A;
}

std::unique_ptr<TTblProtocoloRequisicoes> TStatusProtocolDAO::GetProtocol(const std::string& Aid) {
    // Aid is compared as given, without the stripping AppendEditRecord does, so it must be in the
    // stored form.
    auto ds = FConnection->GetDataSet(std::string(kSelect) + " WHERE ID = " + TLibFunctions::QuotedStr(Aid), true);
    auto& rows = ds->DataSet();
    if (rows.IsEmpty()) return nullptr;
    rows.First();
    auto record = std::make_unique<TTblProtocoloRequisicoes>();
    TDAOFunctions::FillRecord(*record, rows);
    record->Fid = Trim(record->Fid);
    // The column holds JSON text, so it is turned into the record's own form apart from
    // FillRecord.
    record->Frequest_content = TTblProtocoloRequisicoes::RequestContentFromJson(ProtocolRowText(rows, "REQUEST_CONTENT"));
    return record;
}
