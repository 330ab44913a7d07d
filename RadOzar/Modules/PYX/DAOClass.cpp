/*
 * Builds the payroll statements, runs them and reduces the first row to a yes or no, a number, a
 * date or a Portuguese message. The text builders touch no database; a runner hands their text to
 * Query together with a small row reader, and gets back what the reader makes of the rows.
 * ExistDependency and UpdateFormaPagamento13 drive the database object themselves, the first to
 * run several statements on one object, the second because it reads no rows. The calling thread's
 * framework variables, with a connection in them, must be in place before a statement runs.
 */
#include "RadOzar/Modules/PYX/DAOClass.h"

#include "RadOzar/Modules/PYX/ConstantsClass.h"
#include "RadOzar/Modules/PYX/DatabaseClass.h"
#include "RadOzar/RadOzarStrings.h"
#include "RadOzar/VariablesClass.h"
#include "platform/RethrowWithMessage.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

#include <memory>
#include <stdexcept>

using namespace platform::text;

namespace {

struct TYearMonth {
    int Year = 0, Month = 0;
};

// The day and the time are dropped, so two moments of the same month select the same payroll.
TYearMonth YearMonth(TDateTime ADate) {
    int y, m, d, h, n, s, z;
    TBrFormat::DecodeDateTime(ADate, y, m, d, h, n, s, z);
    return {y, m};
}

// AMonth must be 1 to 12, since it indexes the table directly. The century rule counts: February
// has 29 days in 2024 and 2000, but 28 in 1900.
int DaysInMonth(int AYear, int AMonth) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (AYear % 4 == 0 && AYear % 100 != 0) || AYear % 400 == 0;
    return AMonth == 2 && leap ? 29 : days[AMonth - 1];
}

// The quoted "mm/dd/yyyy" of a date.
std::string DateSQL(TDateTime ADate) {
    return TRadOzarStrings::FormatFieldStr(TBrFormat::FormatDateTime("dd/mm/yyyy", ADate), TTypeSTRField::tsfDateSQL);
}

// A database object on the framework connection of the calling thread.
std::unique_ptr<TPYXDatabase> FrameworkDatabase() {
    const IConnectionPtr& connection =
        TVariables::Require().SystemInformation.Station.SystemOperation.Application.SGBD.Database.Connection;
    // Checked here so that a missing connection is reported in words of its own before a database
    // object is built on it.
    if (!connection) throw std::runtime_error("Conexão com o banco de dados não informada.");
    return std::make_unique<TPYXDatabase>(connection);
}

// Runs a query and answers its rows; any failure as a plain error.
template <class F>
auto Query(const std::string& ASQL, F AReadRows) {
    // The rows belong to the local database object and die with it on return. AReadRows therefore
    // has to answer a value of its own, not a reference or field into the rows.
    try {
        auto db = FrameworkDatabase();
        db->SetSQL(ASQL);
        db->Execute(false, true);
        TMemDataSet& rows = db->ClientDataSet();
        // The cursor is moved only when there are rows; an empty set still reaches the reader,
        // which has to deal with it.
        if (!rows.IsEmpty()) rows.First();
        return AReadRows(rows);
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}

// The text of a column of the first row as an integer; ADefault for no row, null or a text that is none.
int64_t FirstInteger(const TMemDataSet& ARows, const std::string& AColumn, int64_t ADefault) {
    if (ARows.IsEmpty()) return ADefault;
    const TField field = ARows.FieldByName(AColumn);
    if (field.IsNull()) return ADefault;
    const std::string text = Trim(field.AsString());
    try {
        // The whole text must be digits with an optional sign: "12" gives 12, while "12,5" stops
        // after two characters and gives ADefault. An empty or too large text makes stoll throw,
        // which ends in ADefault as well.
        size_t used = 0;
        const long long value = std::stoll(text, &used);
        return used == text.size() ? value : ADefault;
    } catch (const std::exception&) {
        return ADefault;
    }
}

// The names are compared with their exact case. An unknown one becomes tpAddNone, for which
// ExistDependency writes no key condition of its own.
TTipoAddSQL TipoAddSQLByName(const std::string& AName) {
    if (AName == "tpAddJoin") return TTipoAddSQL::tpAddJoin;
    if (AName == "tpAddWhere") return TTipoAddSQL::tpAddWhere;
    if (AName == "tpAddAnd") return TTipoAddSQL::tpAddAnd;
    return TTipoAddSQL::tpAddNone;
}

}  // namespace

std::string TPYXDAOChecks::ExistCalculoSQL(TPYXTipoFolha ATipoFolha, TDateTime ACompetencia, int32_t AContratoID) {
    // Type 0 reads TBL_FLPAGTO and any other value TBL_F_DECTERC. For type 0, a date in March 2024
    // and contract 12 the conditions are MES = 3, ANO = 2024, TIPO > 0 and COD_CONTR = 12.
    const TYearMonth ym = YearMonth(ACompetencia);
    const bool mensal = ATipoFolha == 0;
    std::string sql = std::string("SELECT FIRST 1 ") + "    COD_CONTR AS ID " + " FROM " +
                      (mensal ? " TBL_FLPAGTO " : " TBL_F_DECTERC ") + " WHERE MES  = " + std::to_string(ym.Month) +
                      "   AND ANO  = " + std::to_string(ym.Year) + "   AND TIPO " + (mensal ? " > 0 " : " = 1 ");
    if (AContratoID > 0) sql += "   AND COD_CONTR = " + std::to_string(AContratoID);
    // A row whose four amounts add up to 0 does not count as calculated. In SQL a null in one of
    // them makes the sum null, and that row is left out too.
    if (mensal) sql += " AND (MENSAL + FERIAS + AFASTADO + RESCISAO > 0) ";
    return sql;
}

bool TPYXDAOChecks::ExistCalculo(TPYXTipoFolha ATipoFolha, TDateTime ACompetencia, int32_t AContratoID) {
    if (ACompetencia <= 0) return false;
    // The alias ID must stay the same here and in the statement. No row gives -1 and so false.
    return Query(ExistCalculoSQL(ATipoFolha, ACompetencia, AContratoID),
                 [](const TMemDataSet& rows) { return FirstInteger(rows, "ID", -1) > 0; });
}

std::string TPYXDAOChecks::ExistDependency(const TExDict& ADependencyList) {
    try {
        auto db = FrameworkDatabase();
        // Each pair becomes one statement on the shared database object. Key "tbl_x" with
        // "|id|7|Cadastro|||" gives SELECT FIRST 1 ID AS ID FROM TBL_X WHERE ID = '7', and a row
        // found is reported for the window Cadastro.
        for (const auto& [key, value] : ADependencyList.Info()) {
            auto part = [&value](int AIndex) {
                return Trim(TRadOzarStrings::ExtractBetweenTags(value, "|", "|", AIndex, false, false));
            };
            TRecDependency dep;
            dep.TableName = Upper(Trim(key));
            dep.FieldKeyName = Upper(part(1));
            dep.FieldKeyValue = Upper(part(2));
            dep.FormTitle = part(3);
            // The condition is upper-cased whole, literals inside it included, as is the key
            // value. Only the form title keeps its case, because it is shown to the user.
            dep.Where = Upper(part(4));
            const std::string kind = part(5);
            // An empty kind means tpAddJoin, where the key condition is written first and the
            // extra condition follows it, so that text must start with AND or the like. For the
            // other kinds the text comes right after the table name and must bring its own WHERE
            // or JOIN.
            dep.AddWhere = kind.empty() ? TTipoAddSQL::tpAddJoin : TipoAddSQLByName(kind);
            // Without a table, key column or key value no statement can be formed, so the pair is
            // skipped without a message.
            if (dep.TableName.empty() || dep.FieldKeyName.empty() || dep.FieldKeyValue.empty()) continue;

            std::string sql = "SELECT FIRST 1 " + dep.FieldKeyName + " AS ID " + "FROM " + dep.TableName + " ";
            if (dep.AddWhere == TTipoAddSQL::tpAddJoin)
                sql += "WHERE " + dep.FieldKeyName + " = " +
                       TRadOzarStrings::FormatFieldStr(dep.FieldKeyValue, TTypeSTRField::tsfStringQuotedSQL) + " ";
            sql += dep.Where;
            db->SetSQL(sql);
            db->Execute(false, true);
            TMemDataSet& rows = db->ClientDataSet();
            if (rows.IsEmpty()) continue;
            rows.First();
            const TField id = rows.FieldByName("ID");
            // The first row with a key ends the search, and later pairs are not queried. A null
            // key counts as no dependency and the loop goes on.
            if (!id.IsNull())
                return "Foi encontrado uma dependência com o registro " + id.AsString() + ", na janela: " + dep.FormTitle;
        }
        return std::string();
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}

std::string TPYXDAOChecks::ExistLoteSQL(TDateTime ACompetencia, int32_t AContratoID, TPYXTipoFolha ATipoFolha,
                                        int32_t ATipo) {
    const TYearMonth ym = YearMonth(ACompetencia);
    // The join lets a batch count only if its IPC_LOTE row belongs to system 3 and has SITUACAO 0
    // or null; a batch without such a row drops out.
    std::string sql = std::string(" SELECT ") + "       COUNT(*) AS QTDE " + "  FROM TBL_FLPAGTO_LOTES LOT " +
                      " JOIN IPC_LOTE IPL ON (IPL.CDLOTE = LOT.CDLOTE " + "         AND IPL.IDSISTEMA = 3 " +
                      "         AND IPL.ANO = LOT.ANO " + "         AND COALESCE(IPL.SITUACAO, 0) = 0) " +
                      " WHERE LOT.ANO = " + std::to_string(ym.Year) + "   AND LOT.MES = " + std::to_string(ym.Month);
    // Type 501 is looked up as 1, other positive types as themselves; 0 or less leaves the type
    // out of the filter.
    if (ATipo > 0) sql += " AND LOT.TIPO = " + std::string(ATipo == 501 ? "1" : std::to_string(ATipo));
    // Only 1 selects the 13th-salary batches; any other payroll value is asked as 0.
    sql += "   AND LOT.TIPO_FOLHA = " + std::string(ATipoFolha == 1 ? "1" : "0");
    if (AContratoID > 0) sql += " AND LOT.COD_CONTR = " + std::to_string(AContratoID);
    return sql;
}

std::string TPYXDAOChecks::ExistLote(TDateTime ACompetencia, int32_t AContratoID, TPYXTipoFolha ATipoFolha,
                                     int32_t ATipo) {
    const int64_t count = Query(ExistLoteSQL(ACompetencia, AContratoID, ATipoFolha, ATipo),
                                [](const TMemDataSet& rows) { return FirstInteger(rows, "QTDE", 0); });
    if (count <= 0) return std::string();
    if (AContratoID > 0) return "Contrato número: " + std::to_string(AContratoID) + " possui lotes gerados.";
    return "Existem lotes gerado para folha selecionada.";
}

std::string TPYXDAOChecks::FilterByDate(TDateTime ADate) {
    const TYearMonth ym = YearMonth(ADate);
    // Two periods overlap when each starts before the other ends. For 15/02/2024 the bounds are
    // 01/02/2024 and 29/02/2024: a row from 20/01 to 10/02 matches, one that ended on 31/01 does
    // not.
    const TDateTime first = TBrFormat::EncodeDateTime(ym.Year, ym.Month, 1);
    const TDateTime last = TBrFormat::EncodeDateTime(ym.Year, ym.Month, DaysInMonth(ym.Year, ym.Month));
    // A null TERMINO counts as still running. A null INICIO counts as 01/01/2021, so such a row
    // does not match months before 2021. The columns are unqualified and must be unambiguous in
    // the caller's query.
    return "       COALESCE(TERMINO, CAST('2099.12.31' AS DATE)) >= " + DateSQL(first) + " " +
           "   AND COALESCE(INICIO,  CAST('2021.01.01' AS DATE)) <= " + DateSQL(last) + " ";
}

TDateTime TPYXDAOChecks::GetDateFromLastHollerith() {
    // The test on FPG.COD_CONTR discards rows the left joins could not match, so a month counts
    // only if a TBL_FLPAGTO row exists for its month, year and type.
    const std::string sql = std::string(" SELECT FIRST 1 ") + "       TAF.ANO " + "     , TAF.MES " +
                            "  FROM TBL_ABFEC TAF " +
                            " LEFT JOIN TBL_ABFEC_TIPO TAT ON (TAT.MES = TAF.MES AND TAT.ANO = TAF.ANO) " +
                            " LEFT JOIN TBL_FLPAGTO FPG ON (FPG.MES = TAT.MES AND FPG.ANO = TAT.ANO AND FPG.TIPO = TAT.TIPO) " +
                            " WHERE FPG.COD_CONTR IS NOT NULL " + " ORDER BY ANO DESC, MES DESC ";
    return Query(sql, [](const TMemDataSet& rows) -> TDateTime {
        if (rows.IsEmpty()) return 0;
        const int year = rows.FieldByName("ANO").AsInteger();
        const int month = rows.FieldByName("MES").AsInteger();
        // ANO 2024 and MES 2 give 29/02/2024 23:59:59.999.
        return TBrFormat::EncodeDateTime(year, month, DaysInMonth(year, month), 23, 59, 59, 999);
    });
}

std::string TPYXDAOChecks::Parcelas13SQL(bool ALastMonth, int32_t AAno, int32_t AContratoID) {
    std::string sql = std::string(" SELECT ") +
                      (ALastMonth ? "       MAX(F.MES) MES " : "      MAX(F.PARCELAS_TOTAL) TOTAL ") +
                      "   FROM TBL_F_DECTERC F " + "  WHERE F.ANO = " + std::to_string(AAno);
    // With no contract given, contracts that have their own FPG.CAL.DTE.FPGTO setting ending in
    // that year are left out, so the maximum reflects only those without one.
    if (AContratoID > 0) sql += "      AND F.COD_CONTR = " + std::to_string(AContratoID);
    else
        sql += std::string("     AND NOT EXISTS(SELECT ") + "                          * " +
               "                      FROM SYS_CONFIG_ITEM SCI " +
               "                      WHERE SCI.SIGLA = 'FPG.CAL.DTE.FPGTO' " +
               "                        AND EXTRACT(YEAR FROM SCI.VALIDADE_FIM) = F.ANO " +
               "                        AND SCI.ID_CONTRATO = F.COD_CONTR)    ";
    return sql;
}

int32_t TPYXDAOChecks::LoadTotalParcelas13(int32_t AAno, int32_t AContratoID) {
    // The column read must match the alias chosen by the first argument: false gives TOTAL, true
    // gives MES. MAX over no rows answers one row with null, which FirstInteger turns into 0.
    return static_cast<int32_t>(Query(Parcelas13SQL(false, AAno, AContratoID),
                                      [](const TMemDataSet& rows) { return FirstInteger(rows, "TOTAL", 0); }));
}

int32_t TPYXDAOChecks::LoadUltimoRecebimento13(int32_t AAno, int32_t AContratoID) {
    return static_cast<int32_t>(Query(Parcelas13SQL(true, AAno, AContratoID),
                                      [](const TMemDataSet& rows) { return FirstInteger(rows, "MES", 0); }));
}

std::string TPYXDAOChecks::UpdateFeriasSQL(TDateTime ACompetencia, int32_t AContratoID, bool AProcessAll) {
    const std::string date = ACompetencia <= 0 ? std::string("NULL") : DateSQL(ACompetencia);
    // The procedure takes a contract range: contract 12 becomes 12 to 12, and no contract becomes
    // 1 to 9999999.
    const std::string first = AContratoID > 0 ? std::to_string(AContratoID) : "1";
    const std::string last = AContratoID > 0 ? std::to_string(AContratoID) : "9999999";
    // The procedure does its work while its rows are read; COUNT reads them to the end and skips
    // rows with a null contract.
    return std::string("SELECT ") + "   COUNT(SP.OUT_TBL_CONTRATO_ID) AS RECORDS_PROCESSED " + "FROM SP_FI_FERIAS( " +
           date + ", " + first + ", " + last + ", " + (AProcessAll ? "'S'" : "'N'") + ", " + "'INS/UPD'" + ") SP ";
}

int32_t TPYXDAOChecks::UpdateFerias(TDateTime ACompetencia, int32_t AContratoID, bool AProcessAll) {
    return static_cast<int32_t>(Query(UpdateFeriasSQL(ACompetencia, AContratoID, AProcessAll), [](const TMemDataSet& rows) {
        return FirstInteger(rows, "RECORDS_PROCESSED", 0);
    }));
}

std::string TPYXDAOChecks::UpdateFormaPagamento13SQL(const std::string& AValor, int32_t AAno, int32_t AContratoID) {
    const int32_t user = TVariables::Require().SystemInformation.User.ID;
    std::string sql = std::string(" UPDATE SYS_CONFIG_ITEM ") + "    SET VALOR = " +
                      TRadOzarStrings::FormatFieldStr(AValor, TTypeSTRField::tsfStringQuotedSQL) +
                      "      , ID_USUARIO = " + std::to_string(user) + "  WHERE SIGLA = 'FPG.CAL.DTE.FPGTO' " +
                      "    AND EXTRACT(YEAR FROM VALIDADE_FIM) =  " + std::to_string(AAno);
    // Without a contract only the general row, the one with no contract, is changed; the
    // contracts' own rows keep their value.
    sql += AContratoID > 0 ? "    AND ID_CONTRATO = " + std::to_string(AContratoID) : "    AND ID_CONTRATO IS NULL ";
    return sql;
}

bool TPYXDAOChecks::UpdateFormaPagamento13(const std::string& AValor, int32_t AAno, int32_t AContratoID) {
    try {
        auto db = FrameworkDatabase();
        db->SetSQL(UpdateFormaPagamento13SQL(AValor, AAno, AContratoID));
        db->Execute(true, false);
        // An UPDATE that matches no row is no failure and also answers true; no row is inserted in
        // that case.
        return true;
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}
