/*
 * Writes audit entries to the table LOG in two stages: an insert that hands back the new row's
 * keys, then updates that use those keys to grow the content piece by piece. The overloads that
 * take texts build an entry from the calling thread's framework state and pass it to the overload
 * that takes a finished entry, which alone touches the database. The order matters, because an
 * append has no row to address until the insert has returned its keys. Nothing is kept between
 * calls; the log connection comes from the thread's state each time.
 */
#include "RadOzar/Modules/DatabaseClass.h"
#include "Zedirivez/lib/LibFunctionsSql.h"
#include "platform/RethrowWithMessage.h"

#include "RadOzar/RadOzarStrings.h"
#include "RadOzar/VariablesClass.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

#include <cmath>
#include <memory>
#include <stdexcept>

using namespace platform::text;

namespace {

// The byte length of the first ACharacters UTF-8 characters of AText.
size_t PrefixBytes(const std::string& AText, size_t AStart, size_t ACharacters) {
    // Counts characters by their lead bytes and then steps over continuation bytes (binary
    // 10xxxxxx). With "ação", start 0 and 2 characters, "a" takes 1 byte and "ç" takes 2, so the
    // result is 3.
    size_t pos = AStart;
    for (size_t n = 0; n < ACharacters && pos < AText.size(); ++n) {
        // This step comes before the test for continuation bytes, so each counted character moves
        // at least one byte, even in malformed text. SysLogChunks needs that progress to end its
        // loop.
        ++pos;
        while (pos < AText.size() && (static_cast<unsigned char>(AText[pos]) & 0xC0) == 0x80) ++pos;
    }
    // Relative to AStart, so it can serve directly as the length argument of substr. A text that
    // ends early gives just the bytes that are left.
    return pos - AStart;
}

// Column limits are counted in characters, so 20 accented letters pass whole although they take
// more than 20 bytes.
std::string Left(const std::string& AText, size_t ACharacters) { return AText.substr(0, PrefixBytes(AText, 0, ACharacters)); }

std::string Quoted(const std::string& AText) { return TLibFunctions::QuotedStr(AText); }

std::string RemoveBlanks(const std::string& AText) { return ReplaceAll(AText, " ", ""); }

}  // namespace

namespace {

TRecSysLog BuildSysLog(const std::string& AOperation, const std::string& ATitle, const std::string& ATable,
                       const std::string& AContent) {
    TRecSysLog entry;
    entry.Clear();
    // Without framework state the entry is still built, with zero ids and empty names; the
    // overload that writes it then returns false.
    if (const TVariables* vars = CurrentVars()) {
        const TSystemOperationInformation& op = vars->SystemInformation.Station.SystemOperation;
        entry.SistemaID = op.Application.SACSystemID;
        entry.UsuarioID = vars->SystemInformation.User.ID;
        entry.SistemaDescricao = op.Application.AppAcronym + " - " + op.Application.AppVersionFull;
        entry.UsuarioNome = vars->SystemInformation.User.Name;
        entry.ComputadorNome = op.ComputerName;
    }
    // The clock is read once for both fields, so the date and the time cannot fall on different
    // sides of midnight.
    const TDateTime now = TBrFormat::Now();
    entry.CadastroData = now;
    entry.CadastroHora = now;
    entry.Tabela = Upper(ATable);
    entry.Operacao = AOperation;
    entry.Titulo = Upper(ATitle);
    entry.Conteudo = AContent;
    return entry;
}

// A parameter of the dataset as the entry takes it: upper case, trimmed, ADefault when empty or "DEFAULT".
std::string ParamOrDefault(const platform::db::TClientDataSet& ADataSet, const char* AName, const char* ADefault) {
    // Trimming and upper-casing come before the comparison, so " default " also selects ADefault.
    const std::string value = Upper(Trim(ADataSet.GetOptionalParam(AName).AsText()));
    return value.empty() || value == "DEFAULT" ? std::string(ADefault) : value;
}

}  // namespace

bool TModulesDatabase::SaveSysLog(const void* Sender, const std::string& AOperation, const std::string& ATitle,
                                  const std::string& ATable, const std::string& AContent) {
    return SaveSysLog(Sender, BuildSysLog(AOperation, ATitle, ATable, AContent));
}

bool TModulesDatabase::SaveSysLog(platform::db::TClientDataSet& Sender, const std::string& AOperation,
                                  const std::string& ATitle, const std::string& ATable, const std::string& AContent) {
    using platform::db::TValue;
    TRecSysLog entry = BuildSysLog(AOperation, ATitle, ATable, AContent);
    // Tag 0 makes the dataset the source of the entry: all four text arguments are replaced, the
    // content included. The system, user, computer and time fields still come from BuildSysLog.
    if (Sender.Tag == 0) {
        entry.Titulo = ParamOrDefault(Sender, "HISTORICO", "INDEFINIDO");
        entry.Tabela = ParamOrDefault(Sender, "TABELA", "INDEFINIDO");
        entry.Operacao = ParamOrDefault(Sender, "OPERACAO", "I");
        // The parameters receive the values before the column cuts, and SISTEMA still has its
        // blanks; both are dealt with later, on the way to the insert.
        Sender.SetOptionalParam("DATA", TValue::DateTime(entry.CadastroData));
        Sender.SetOptionalParam("HISTORICO", TValue::Text(entry.Titulo));
        // A TDateTime counts days, so removing the whole part leaves the time of day: 45000.75
        // gives 0.75, which is 18:00.
        Sender.SetOptionalParam("HORA", TValue::Time(entry.CadastroHora - std::floor(entry.CadastroHora)));
        Sender.SetOptionalParam("MICRO", TValue::Text(entry.ComputadorNome));
        Sender.SetOptionalParam("OPERACAO", TValue::Text(entry.Operacao));
        Sender.SetOptionalParam("SISTEMA", TValue::Text(entry.SistemaDescricao));
        Sender.SetOptionalParam("TABELA", TValue::Text(entry.Tabela));
        Sender.SetOptionalParam("USUARIO", TValue::Text(entry.UsuarioNome));
        try {
            // A failure here is raised before anything reaches LOG, but the dataset's parameters
            // have already been changed.
            entry.Conteudo = Sender.SaveToXML();
        } catch (const std::exception& e) {
            platform::RethrowWithMessage(e.what());
        }
    }
    return SaveSysLog(&Sender, std::move(entry));
}

// An EXECUTE BLOCK with RETURNS and SUSPEND yields a row like a query does, which lets the caller
// read the generated CODIGO from the result dataset. The values are positional and must stay in
// the order of the column list.
std::string TModulesDatabase::SysLogInsertSQL(const TRecSysLog& e) {
    std::string sql =
        " EXECUTE BLOCK "
        " RETURNS ( "
        "      OUT_ID         INTEGER "
        "    , OUT_SISTEMA_ID INTEGER "
        "    , OUT_USUARIO_ID INTEGER) "
        " AS "
        " BEGIN "
        "   INSERT INTO LOG( "
        "       CODIGO, "
        "       CODSISTEMA, "
        "       CODUSUARIO, "
        "       SISTEMA, "
        "       USUARIO, "
        "       MICRO, "
        "       DATA, "
        "       HORA, "
        "       TABELA, "
        "       OPERACAO, "
        "       HISTORICO, "
        "       CONTEUDO) "
        "   VALUES ( "
        "       NULL, ";
    sql += std::to_string(e.SistemaID) + ", ";
    sql += std::to_string(e.UsuarioID) + ", ";
    // The cut comes before the quoting, so the quote marks do not count towards the limit and a
    // literal cannot lose its closing quote.
    sql += Quoted(Left(e.SistemaDescricao, 20)) + ", ";
    sql += Quoted(Left(e.UsuarioNome, 20)) + ", ";
    sql += Quoted(Left(e.ComputadorNome, 20)) + ", ";
    sql += TRadOzarStrings::GetDateNonUSSQL(e.CadastroData) + ", ";
    sql += TRadOzarStrings::GetTimeSQL(e.CadastroHora) + ", ";
    sql += Quoted(Left(e.Tabela, 50)) + ", ";
    sql += Quoted(Left(e.Operacao, 1)) + ", ";
    sql += Quoted(Left(e.Titulo, 100)) + ", ";
    // CONTEUDO starts as an empty text and not as NULL, because NULL || text stays NULL in SQL and
    // the appends would then add nothing.
    sql +=
        "       '') "
        "   RETURNING "
        "       CODIGO, "
        "       CODSISTEMA, "
        "       CODUSUARIO "
        "    INTO          "
        "       OUT_ID      "
        "     , OUT_SISTEMA_ID  "
        "     , OUT_USUARIO_ID; "
        "   SUSPEND;      "
        " END;            ";
    return sql;
}

std::string TModulesDatabase::SysLogAppendSQL(const std::string& AChunk, int32_t AID, int32_t ASistemaID,
                                              int32_t AUsuarioID) {
    // Adds at the end of what is stored, so pieces must be sent in order. The quoted upper-case
    // name is the same table as the unquoted LOG of the insert, since Firebird folds unquoted
    // names to upper case.
    return std::string(" UPDATE \"LOG\" ") + "    SET CONTEUDO = CONTEUDO || " + Quoted(AChunk) +
           "  WHERE CODIGO = " + std::to_string(AID) + "    AND CODSISTEMA = " + std::to_string(ASistemaID) +
           "    AND CODUSUARIO = " + std::to_string(AUsuarioID);
}

std::vector<std::string> TModulesDatabase::SysLogChunks(const std::string& AContent, size_t ACharacters) {
    std::vector<std::string> chunks;
    // 70,000 characters give pieces of 30,000, 30,000 and 10,000; empty content gives none, and
    // CONTEUDO stays empty. ACharacters must be at least 1, or pos would not advance.
    for (size_t pos = 0; pos < AContent.size();) {
        const size_t len = PrefixBytes(AContent, pos, ACharacters);
        chunks.push_back(AContent.substr(pos, len));
        pos += len;
    }
    return chunks;
}

bool TModulesDatabase::SaveSysLog(const void* /*Sender*/, TRecSysLog ARecSysLog) {
    // Works on the by-value copy, so the caller's entry keeps its blanks. "PYX - 1.2" becomes
    // "PYX-1.2", which leaves more of the version within the 20 characters of the column.
    ARecSysLog.SistemaDescricao = RemoveBlanks(ARecSysLog.SistemaDescricao);
    const TVariables* vars = CurrentVars();
    if (!vars) return false;
    const IConnectionPtr& logConnection =
        vars->SystemInformation.Station.SystemOperation.Application.SGBDLog.Database.Connection;
    if (!logConnection) return false;

    auto db = std::make_unique<TModulesDatabase>(logConnection);
    try {
        db->SetSQL(SysLogInsertSQL(ARecSysLog));
        db->Execute(false, true);
        TMemDataSet& row = db->ClientDataSet();
        // Without a returned row there are no keys for the appends, so the content is not written
        // and the result is still true.
        if (!row.IsEmpty()) {
            row.First();
            const int32_t id = static_cast<int32_t>(row.FieldByName("OUT_ID").AsInteger());
            const int32_t sistema = static_cast<int32_t>(row.FieldByName("OUT_SISTEMA_ID").AsInteger());
            const int32_t usuario = static_cast<int32_t>(row.FieldByName("OUT_USUARIO_ID").AsInteger());
            // A separate object runs the appends, so db keeps the insert's statement and row.
            TModulesDatabase append(logConnection);
            for (const std::string& chunk : SysLogChunks(ARecSysLog.Conteudo)) {
                append.SetSQL(SysLogAppendSQL(chunk, id, sistema, usuario));
                append.Execute(true, false);
            }
        }
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
    return true;
}
