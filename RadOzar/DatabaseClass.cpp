#include "RadOzar/DatabaseClass.h"

#include "RadOzar/RadOzarStrings.h"
#include "platform/text/TextUtil.h"

#include <cctype>
#include <stdexcept>
#include <utility>

using platform::text::Trim;
using platform::text::Upper;

namespace {

// Whether `text` starts with `word` (any case) as a whole word.
bool StartsWithWord(const std::string& text, const char* word) {
    size_t n = 0;
    for (; word[n]; ++n)
        if (n >= text.size() || std::toupper(static_cast<unsigned char>(text[n])) != word[n]) return false;
    if (n == text.size()) return true;
    const unsigned char next = static_cast<unsigned char>(text[n]);
    return !(std::isalnum(next) || next == '_' || next == '$' || next >= 0x80);
}

}  // namespace

TRadOzarDatabase::TRadOzarDatabase(IConnectionPtr AConnection) : FConnection(std::move(AConnection)) {}

void TRadOzarDatabase::SetSQL(const std::string& ASQL) {
    FClientDataSet.Clear();
    FSQL = ASQL;
}

void TRadOzarDatabase::Execute(bool sqlExecute, bool UseClientDataSet, bool /*ADDL*/, bool /*AParamCheck*/) {
    (void)UseClientDataSet;  // both kinds of query read their rows into the client dataset
    try {
        FClientDataSet.Clear();
        if (!FConnection) throw std::runtime_error("Conexão com o banco de dados não informada.");
        if (sqlExecute) {
            FConnection->ExecuteSql(FSQL);
            return;
        }
        IDataSetPtr ds = FConnection->GetDataSet(FSQL, true);
        FClientDataSet = std::move(ds->DataSet());
        FClientDataSet.First();
    } catch (const std::exception& e) {
        FClientDataSet.Clear();
        throw std::runtime_error(e.what());
    }
}

void TRadOzarDatabase::TransactionStart() {
    if (FConnection) FConnection->TransactionBegin();
}

void TRadOzarDatabase::TransactionCommit() {
    if (FConnection) FConnection->TransactionCommit();
}

void TRadOzarDatabase::TransactionRollback() {
    if (FConnection) FConnection->TransactionRollback();
}

std::string TRadOzarDatabase::FormatFieldStr(const std::string& strField, TTypeSTRField ReturnFieldType) {
    return TRadOzarStrings::FormatFieldStr(strField, ReturnFieldType);
}

std::string TRadOzarDatabase::SQLAddWhereOrAnd(const std::string& AWhere) {
    return Upper(Trim(AWhere)).find("WHERE") != std::string::npos ? " AND " : " WHERE ";
}

std::string TRadOzarDatabase::SQLWhereAnd(const std::string& ASQL, TTipoAddSQL AAddSQL) {
    std::string text = Trim(ASQL);
    if (StartsWithWord(text, "WHERE")) text = Trim(text.substr(5));
    if (StartsWithWord(text, "AND")) text = Trim(text.substr(3));
    if (text.empty()) return text;
    switch (AAddSQL) {
        case TTipoAddSQL::tpAddWhere: return " WHERE " + text;
        case TTipoAddSQL::tpAddAnd: return " AND " + text;
        case TTipoAddSQL::tpAddJoin:
        case TTipoAddSQL::tpAddNone: break;
    }
    return text;
}

void TRadOzarDatabase::RecordBackupRestore(TObjectAction AAction, const TMemDataSet& AFrom, TMemDataSet& ATo) {
    const bool onRow = !AFrom.Eof() && AFrom.RecNo() >= 0;
    if (AAction == TObjectAction::oaBackup) {
        ATo = AFrom;
        std::vector<TValue> row = onRow ? AFrom.Row(AFrom.RecNo()) : std::vector<TValue>(AFrom.FieldCount());
        ATo.AppendRow(std::move(row));
        ATo.SetRecNo(ATo.RecordCount() - 1);
    } else if (AAction == TObjectAction::oaRestore) {
        if (!onRow || ATo.Eof() || ATo.RecNo() < 0) return;
        const auto& from = AFrom.Row(AFrom.RecNo());
        auto& to = ATo.Row(ATo.RecNo());
        for (size_t i = 0; i < from.size() && i < to.size(); ++i) to[i] = from[i];
    }
}
