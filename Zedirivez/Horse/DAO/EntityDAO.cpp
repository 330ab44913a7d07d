#include "Zedirivez/Horse/DAO/EntityDAO.h"

#include "Zedirivez/Horse/DAO/DAOFunctions.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/connections/SqlText.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibFunctionsSql.h"
#include "Zedirivez/lib/TextCodec.h"
#include "platform/text/TextUtil.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

using platform::text::SameText;
using platform::text::Trim;
using platform::text::Upper;

namespace {

// The column of the first "TABLE"."COLUMN" of this table that the message names, or empty.
std::string NamedColumn(const std::string& message, const std::string& table) {
    const std::string prefix = "\"" + Upper(Trim(table)) + "\".\"";
    const size_t p = Upper(message).find(prefix);
    if (p == std::string::npos) return "";
    const size_t start = p + prefix.size(), end = message.find('"', start);
    return end == std::string::npos ? std::string() : message.substr(start, end - start);
}

// Firebird's field types of the integer columns and the range each holds.
bool FitsIntegerColumn(int type, int64_t n) {
    if (type == 7) return n >= INT16_MIN && n <= INT16_MAX;
    if (type == 8) return n >= INT32_MIN && n <= INT32_MAX;
    return true;
}

}  // namespace

void TEntityDAO::setObjectcs(TModelBase* AModel, IConnectionPtr Aconnection, TRequestRef Areq) {
    // Without a model of the caller's, the DAO owns one.
    FOwnedModel = AModel ? nullptr : FClass->Create();
    Fmodel = AModel ? AModel : FOwnedModel.get();
    setObjectcs(std::move(Aconnection), Areq);
}

void TEntityDAO::setObjectcs(IConnectionPtr Aconnection, TRequestRef Areq) {
    Fconnection = std::move(Aconnection);
    FRequest = Areq;
    if (!Fmodel) return;
    if (Areq.IsLive()) Fmodel->SetQueryFilter(&Areq.live->Query().Dictionary());
    else if (Areq.IsSnapshot()) Fmodel->SetQueryFilter(&Areq.snapshot->query);
    Fmodel->SetHashCode(Areq);
}

std::string TEntityDAO::doGetSelectList() { return Fmodel->getSelect(""); }

std::string TEntityDAO::doGetSelectSave() { return Fmodel->getDDLSave("", ""); }

std::string TEntityDAO::doGetSelectDelete() {
    std::string where = TLibFunctionsDatabase::getFilter(Fmodel->GetMeta(), QueryKeys(), false);
    return Fmodel->getDDLDelete(where);
}

bool TEntityDAO::doList(TModelListBase& AList) { return ExecuteList(AList, true); }

bool TEntityDAO::doSimpleList(TModelListBase& AList, bool AForceCTR) { return ExecuteList(AList, AForceCTR); }

TModelBase* TEntityDAO::doSave() {
    // A value that no statement can hold is refused here, before anything runs.
    const std::string statement = doGetSelectSave();
    try {
        auto ds = Fconnection->GetDataSet(statement, true);
        auto& rows = ds->DataSet();
        if (!rows.IsEmpty()) {
            rows.First();
            TDAOFunctions::FillRecord(*Fmodel, rows);
        }
        return Fmodel;
    } catch (const platform::db::EDatabaseError& e) {
        // The statement, with its values, is for the log only, and redacted there.
        TLibFunctions::PrintLogs(Tlogs{"[TEntityDAO.doSave]", e.what(), RedactStatement(statement)}, true);
        throw EDatabaseFieldError(e.what(), RefusedField(e.what()));
    }
}

std::string TEntityDAO::RefusedField(const std::string& AMessage) const {
    const TModelMeta& meta = Fmodel->GetMeta();
    if (!meta.HasTableName) return "";
    if (const std::string column = NamedColumn(AMessage, meta.TableName); !column.empty()) {
        for (auto& f : meta.Fields)
            if (SameText(f.Column(), column) && !f.JsonName.empty()) return f.JsonName;
        return "";
    }
    // A text too long or a number too large for its column: the table's columns tell which value it is.
    const std::string upper = Upper(AMessage);
    if (upper.find("STRING RIGHT TRUNCATION") == std::string::npos && upper.find("NUMERIC") == std::string::npos)
        return "";
    try {
        auto ds = Fconnection->GetDataSet(
            "SELECT TRIM(RF.RDB$FIELD_NAME) AS CAMPO, F.RDB$FIELD_TYPE AS TIPO, F.RDB$CHARACTER_LENGTH AS TAMANHO "
            "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
            "WHERE RF.RDB$RELATION_NAME = " + TLibFunctions::QuotedStr(Upper(Trim(meta.TableName))),
            true);
        auto& columns = ds->DataSet();
        for (columns.First(); !columns.Eof(); columns.Next()) {
            const std::string column = columns.FieldByName("CAMPO").AsString();
            const int type = columns.FieldByName("TIPO").AsInteger();
            const auto length = columns.FieldByName("TAMANHO");
            for (auto& f : meta.Fields) {
                if (f.JsonName.empty() || !f.Props || !SameText(f.Column(), column)) continue;
                const TValue v = f.Get(*Fmodel);
                if (f.IsInteger()) {
                    if (v.RawInt() != kNoValue && !FitsIntegerColumn(type, v.RawInt())) return f.JsonName;
                } else if (f.Kind == TFieldKind::String && f.Props->FieldSubType == fstString && !length.IsNull()) {
                    const size_t chars = TTextCodec::Utf8ToCodePoints(Trim(v.RawText())).size();
                    if (chars > static_cast<size_t>(length.AsInteger())) return f.JsonName;
                }
            }
        }
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"[TEntityDAO.RefusedField]", e.what()}, true);
    }
    return "";
}

bool TEntityDAO::doDelete() {
    std::string statement = doGetSelectDelete();
    return Fconnection->ExecuteSql(statement) > 0;
}

const std::map<std::string, std::string>* TEntityDAO::QueryKeys() const {
    if (FRequest.IsLive()) return &FRequest.live->Query().Dictionary();
    if (FRequest.IsSnapshot()) return &FRequest.snapshot->query;
    return nullptr;
}

std::string TEntityDAO::RedactStatement(const std::string& statement) const {
    std::vector<std::string> secret;
    for (auto& f : Fmodel->GetMeta().Fields)
        if (f.WriteOnly) secret.push_back(f.Column());
    return TSqlText::Redact(statement, secret);
}

bool TEntityDAO::ExecuteList(TModelListBase& AList, bool paged) {
    const std::string select = doGetSelectList();
    const std::string statement =
        paged ? " SELECT " + TLibFunctionsDatabase::getpaginateHeader(FRequest, true, false) + " TMP.* FROM (" + select +
                    ") TMP "
              : select;
    auto ds = Fconnection->GetDataSet(statement, true);
    auto& rows = ds->DataSet();
    if (rows.IsEmpty()) return false;
    rows.First();
    if (paged) {
        int count = rows.FindField("QTD_REGISTROS");
        if (count >= 0) TLibFunctionsDatabase::getpaginateCount(FRequest, rows.Fields(count).AsInteger());
        else TLibFunctionsDatabase::getpaginateCount(FRequest, *Fconnection, "*", select, "");
    }
    TDAOFunctions::FillList(AList, *FClass, rows);
    return true;
}
