/*
 * Builds and runs the SQL that finds documents with their PDFs, reads one PDF, and updates the
 * document rows. GetSQLExportFiles turns the table configuration into one combined query, which
 * the totals, the record list and the single load wrap with their own conditions. The rows carry
 * their table and column names along, and GetBlop and both updates build their statements from
 * these. Identifiers and the month filter go into the SQL as text, so they pass through the checks
 * at the top first. Failures leave the methods as exceptions, not as False.
 */
#include "RadOzar/Modules/PYX/DAO/ExportFilesFromDBClass.h"

#include "RadOzar/DatabaseClass.h"
#include "RadOzar/Modules/PYX/LibraryClass.h"
#include "platform/RethrowWithMessage.h"
#include "platform/text/TextUtil.h"

#include <stdexcept>

using namespace platform::text;

namespace {

std::string ExportQuoted(const std::string& AText) {
    return TRadOzarDatabase::FormatFieldStr(AText, TTypeSTRField::tsfStringQuotedSQL);
}

// A table or column name of the configuration.
const std::string& Name(const std::string& AName) {
    // Identifiers can't be bound as parameters, so only letters, digits and underscores are let
    // through; an empty name is refused too.
    bool ok = !AName.empty();
    for (char c : AName)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) ok = false;
    if (!ok) throw std::runtime_error("Nome inválido na configuração de exportação: " + AName);
    // Returns the argument itself. With a temporary, as in Name(Trim(...)), the result may be used
    // only within the same expression.
    return AName;
}

// A document's number as an integer literal.
std::string Number(const std::string& AText) {
    return TRadOzarDatabase::FormatFieldStr(Trim(AText), TTypeSTRField::tsfIntegerSQL);
}

// "'yyyymm'" items separated by ",".
void CheckFilterList(const std::string& AFilterList) {
    size_t i = 0;
    const std::string& f = AFilterList;
    while (true) {
        while (i < f.size() && f[i] == ' ') ++i;
        // An item takes eight characters: two quotes around six digits. In "'202401', '202402'"
        // the first spans 0 to 7, the comma is at 8 and the next item starts at 10. The length is
        // tested first, so the indexes stay inside the text.
        if (i + 8 > f.size() || f[i] != '\'' || f[i + 7] != '\'') break;
        for (size_t k = i + 1; k < i + 7; ++k)
            if (f[k] < '0' || f[k] > '9') throw std::runtime_error("Filtro de ano e mês inválido: " + f);
        i += 8;
        while (i < f.size() && f[i] == ' ') ++i;
        // The list may end only after a complete item; a trailing comma leads back to the loop
        // start and ends in the exception.
        if (i == f.size()) return;
        if (f[i] != ',') break;
        ++i;
    }
    throw std::runtime_error("Filtro de ano e mês inválido: " + f);
}

}  // namespace

std::string TExportFilesFromDB_DAO::GetSQLExportFiles(TTypeListTables ATables, bool AOnlyStored) {
    TRecDocParams params;
    params.TypeTables = ATables;
    auto configs = TPYXLibrary::GetExportConfigTableList(ATables);
    std::string selects;
    for (int32_t i = 0; i < configs->Count(); ++i) {
        const TExportFilesFromDB& c = *configs->GetItem(i);
        // These references point into the configuration item, which configs keeps alive for the
        // whole loop.
        const std::string& lei = Name(c.FFIELD_LEI);
        const std::string& data = Name(c.FFIELD_DATA);
        // Each SELECT must give the same columns in the same order, since UNION ALL matches them
        // by position and the outer query groups by position.
        std::string s = "SELECT ";
        s += "  PDF." + lei + " AS ID, ";
        s += ExportQuoted(c.FTAB_ORIGEM) + " AS TAB_ORIGEM, ";
        s += ExportQuoted(c.FTAB_NAME) + " AS TAB_NAME, ";
        s += ExportQuoted(c.FTAB_PREFIXO) + " AS TAB_PREFIXO, ";
        s += ExportQuoted(c.FFIELD_LEI) + " AS FIELD_LEI, ";
        s += ExportQuoted(c.FFIELD_DATA) + " AS FIELD_DATA, ";
        s += ExportQuoted(c.FFIELD_PDF) + " AS FIELD_PDF, ";
        s += "  CAST(PDF." + lei + " AS DM_VC00020) AS LEI_CODIGO, ";
        // Gives the date as dd/mm/yyyy text, for example 05/03/2024, which the export run later
        // converts back to a date.
        s += "  CAST(LPAD(EXTRACT(DAY FROM PDF." + data + "), 2, '0') || '/' || LPAD(EXTRACT(MONTH FROM PDF." + data +
             "), 2, '0') || '/' || LPAD(EXTRACT(YEAR FROM PDF." + data + "), 4, '0') AS DM_VC00010) AS LEI_DATA, ";
        // The number is padded to eight digits: with prefix LEI, document 123 becomes
        // LEI00000123.PDF.
        s += ExportQuoted(c.FTAB_PREFIXO) + " || " + "LPAD(CAST(PDF." + lei + " AS DM_VC00008), 8, '0') || '.PDF' AS PDF_NOME, ";
        // Year and month are padded to four and two digits so that joined they form the yyyymm
        // that GetRecords compares with its filter.
        s += "  LPAD(CAST(EXTRACT(YEAR FROM PDF." + data + ") AS DM_VC00004), 4, '0') AS LEI_ANO, ";
        s += "  LPAD(CAST(EXTRACT(MONTH FROM PDF." + data + ") AS DM_VC00002), 2, '0') AS LEI_MES, ";
        s += "  PDF.ARQ_NOMEARQPDF, ";
        s += "  PDF.ARQ_REPOSITORIO ";
        s += "FROM " + Name(c.FTAB_ORIGEM) + " PDF ";
        if (!c.FRELACIONADO.empty())
            s += "LEFT JOIN " + Name(c.FTAB_NAME) + " TAB ON (TAB." + Name(c.FRELACIONADO) + " = PDF." + lei + ") ";
        if (AOnlyStored) s += "  WHERE PDF." + Name(c.FFIELD_PDF) + " IS NOT NULL";
        if (!c.FNOTNULL.empty()) s += " AND TAB." + Name(c.FNOTNULL) + " IS NOT NULL ";
        selects += " " + s + " ";
        if (i + 1 < configs->Count()) selects += " UNION ALL ";
    }
    // Grouping by all 14 columns merges equal rows, such as those produced when the join matches
    // several related rows for one document. A new column must be added to the inner SELECTs, to
    // this list and to the GROUP BY.
    return std::string("SELECT ") + "SF.ID, " + "SF.TAB_ORIGEM, " + "SF.TAB_NAME, " + "SF.TAB_PREFIXO, " +
           "SF.FIELD_LEI, " + "SF.FIELD_DATA, " + "SF.FIELD_PDF, " + "SF.LEI_CODIGO, " + "SF.LEI_DATA, " +
           "SF.PDF_NOME, " + "SF.LEI_ANO, " + "SF.LEI_MES, " + "SF.ARQ_NOMEARQPDF, " + "SF.ARQ_REPOSITORIO " + "FROM (" +
           selects + ") SF GROUP BY 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14";
}

std::unique_ptr<TExportFilesFromDB_List> TExportFilesFromDB_DAO::GetTotalsYearMonth() {
    try {
        // Year and month are texts of fixed width, so descending text order puts the newest month
        // first.
        return LoadListSQL("SELECT SF1.LEI_ANO, SF1.LEI_MES, COUNT(*) AS LEI_TOTAL FROM ( " +
                           GetSQLExportFiles(TTypeListTables().Include(TTypeListTable::tltTodas), true) +
                           " ) SF1 GROUP BY 1, 2 ORDER BY 1 DESC, 2 DESC");
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}

std::unique_ptr<TExportFilesFromDB_List> TExportFilesFromDB_DAO::GetRecords(const std::string& AFilterList) {
    try {
        std::string sql = "SELECT SF1.* FROM ( " +
                          GetSQLExportFiles(TTypeListTables().Include(TTypeListTable::tltTodas), true) + " ) SF1 ";
        // An empty filter selects all documents with a stored PDF.
        if (!AFilterList.empty()) {
            CheckFilterList(AFilterList);
            sql += " WHERE (SF1.LEI_ANO || SF1.LEI_MES) IN (" + AFilterList + ")";
        }
        return LoadListSQL(sql);
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}

std::unique_ptr<TExportFilesFromDB> TExportFilesFromDB_DAO::LoadByID(TTypeListTable ATable, int32_t AID) {
    try {
        // Passing false also finds documents whose PDF column is already null.
        std::string sql = "SELECT SF1.* FROM ( " + GetSQLExportFiles(TTypeListTables().Include(ATable), false) + " ) SF1 ";
        // Without a positive ID the query runs with no condition on the document.
        if (AID <= 0) return LoadSQL(sql);
        // The number is bound: a run that looks up many documents prepares the statement once.
        return LoadSQL(sql + " WHERE SF1.ID = :ID", {{"ID", TValue::Int(AID)}});
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}

// The DAO owns the returned object, which refers to the current result set; the next call replaces
// it, so use the content before any further query.
const TBlobField* TExportFilesFromDB_DAO::GetBlop(const TExportFilesFromDB& p) {
    try {
        Database().SetSQL("SELECT TMP." + Name(Trim(p.FFIELD_PDF)) + " AS LEI_BINARY " + "FROM " +
                          Name(Trim(p.FTAB_ORIGEM)) + " TMP " + "WHERE TMP." + Name(Trim(p.FFIELD_LEI)) + " = " +
                          Number(p.FLEI_CODIGO));
        Database().Execute(false, true);
        auto& rows = Database().ClientDataSet();
        rows.First();
        FBlob = std::make_unique<TBlobField>(rows, rows.FindField("LEI_BINARY"));
        return FBlob.get();
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}

bool TExportFilesFromDB_DAO::UpdateInfoArquivos(const TExportFilesFromDB& p) {
    try {
        std::string sql = "UPDATE " + Name(Trim(p.FTAB_NAME)) + " " + " SET ARQ_NOMEARQPDF = " +
                          ExportQuoted(Trim(p.FARQ_NOMEARQPDF)) + " ";
        // An empty repository leaves the column untouched, while the file name is written in any
        // case.
        if (!Trim(p.FARQ_REPOSITORIO).empty()) sql += ", ARQ_REPOSITORIO = " + ExportQuoted(Trim(p.FARQ_REPOSITORIO)) + " ";
        sql += std::string(" WHERE ") + "   (" + Name(Trim(p.FFIELD_LEI)) + " = " + Number(p.FLEI_CODIGO) + ")";
        Database().SetSQL(sql);
        Database().Execute(true, false);
        return true;
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}

bool TExportFilesFromDB_DAO::UpdateNullArquivoDB(const TExportFilesFromDB& p) {
    try {
        // Clears the column in TAB_ORIGEM, the table the PDF is read from, whereas
        // UpdateInfoArquivos writes to TAB_NAME. Nothing is checked here about a copy elsewhere;
        // in an export run ExecuteStep does that before the call.
        Database().SetSQL("UPDATE " + Name(Trim(p.FTAB_ORIGEM)) + " " + " SET " + Name(Trim(p.FFIELD_PDF)) + " = NULL" +
                          " " + " WHERE " + "   (" + Name(Trim(p.FFIELD_LEI)) + " = " + Number(p.FLEI_CODIGO) + ")");
        Database().Execute(true, false);
        return true;
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}
