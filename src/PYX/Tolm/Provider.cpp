/*
 * Turns employees of TBL_FUNCIONARIO into TTolmPessoa records for the people registry. SelectFor
 * builds one Firebird statement from the filter; Coletar runs it, maps row by row and appends to
 * the caller's list, so earlier entries stay. The count it returns covers only the rows of this
 * call. TPYXTolm::Registry makes the provider known before the controller's routes are registered.
 */
#include "src/PYX/Tolm/Provider.h"

#include "Zedirivez/Horse/controllers/Tolm.h"
#include "Zedirivez/lib/Documento.h"
#include "Zedirivez/lib/LibFunctionsSql.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

using platform::text::Trim;

namespace {

// Reduces a CPF to its bare characters inside the database: '111.222.333-44' becomes
// '11122233344', 11 characters, and NULL becomes ''. The text names alias F, so a statement that
// uses it must give TBL_FUNCIONARIO that alias.
const char* const kCleanCpf = "REPLACE(REPLACE(TRIM(COALESCE(F.FUN_CPF_N, '')), '.', ''), '-', '')";

// NULL and blank columns both come back as "", so callers need only one test for a missing value.
std::string Text(const TMemDataSet& rows, const char* column) {
    const TField f = rows.FieldByName(column);
    return f.IsNull() ? std::string() : Trim(f.AsString());
}

}  // namespace

std::string TPYXTolmProvider::SelectFor(const TTolmFiltro& AFiltro) {
    std::string sql = "SELECT ";
    // Firebird wants FIRST before SKIP, ahead of the columns: Limite 50 and Offset 100 give
    // "SELECT FIRST 50 SKIP 100 ". Zero or less leaves the clause out.
    if (AFiltro.Limite > 0) sql += "FIRST " + std::to_string(AFiltro.Limite) + " ";
    if (AFiltro.Offset > 0) sql += "SKIP " + std::to_string(AFiltro.Offset) + " ";
    sql += "F.FUN_CODIGO , F.FUN_NOME , F.FUN_CPF_N , F.FUN_RUA , F.FUN_NUMERO , F.FUN_COMPLEMENTO , F.FUN_BAIRRO , "
           "F.FUN_CIDADE , F.FUN_UF , F.FUN_CEP , F.FUN_CIDADE_CODIGO , F.FUN_EMAIL , F.FUN_TEL_RES , F.FUN_TEL_CEL , "
           "F.FUN_DATA_NASC , F.FUN_DATA_OBITO FROM TBL_FUNCIONARIO F";
    sql += std::string(" WHERE CHAR_LENGTH(") + kCleanCpf + ") >= 11 ";
    // The document, normalised, holds only digits and capital letters.
    if (!Trim(AFiltro.Documento).empty())
        sql += std::string("   AND ") + kCleanCpf + " = '" + TLibDocumento::Normalizar(AFiltro.Documento) + "' ";
    if (AFiltro.DesdeData > 0)
        sql += "   AND F.DATAMOD >= " + TLibFunctions::DateToFBDate(AFiltro.DesdeData, false) + " ";
    // Paging relies on this order; without it, rows could repeat or go missing between one SKIP
    // and the next.
    sql += " ORDER BY F.FUN_CODIGO ";
    return sql;
}

int32_t TPYXTolmProvider::Coletar(IConnection& AConnection, const TTolmFiltro& AFiltro,
                                  std::vector<TTolmPessoa>& ALista) {
    IDataSetPtr ds = AConnection.GetDataSet(SelectFor(AFiltro), true);
    TMemDataSet& rows = ds->DataSet();
    int32_t count = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        TTolmPessoa p;
        p.Documento = Text(rows, "FUN_CPF_N");
        p.RazaoSocial = Text(rows, "FUN_NOME");
        p.Logradouro = Text(rows, "FUN_RUA");
        const TField numero = rows.FieldByName("FUN_NUMERO");
        // NULL, zero and negative house numbers leave Numero as the record was created.
        if (!numero.IsNull() && numero.AsInteger() > 0) p.Numero = std::to_string(numero.AsInteger());
        p.Complemento = Text(rows, "FUN_COMPLEMENTO");
        p.Bairro = Text(rows, "FUN_BAIRRO");
        p.Municipio = Text(rows, "FUN_CIDADE");
        p.UF = Text(rows, "FUN_UF");
        p.CEP = Text(rows, "FUN_CEP");
        int ibge = 0;
        // An empty or non-numeric city code becomes 0 instead of failing the whole collection.
        p.CodigoMunicipioIbge = TBrFormat::TryStrToInt(Text(rows, "FUN_CIDADE_CODIGO"), ibge) ? ibge : 0;
        p.Email = Text(rows, "FUN_EMAIL");
        const std::string celular = Text(rows, "FUN_TEL_CEL"), residencial = Text(rows, "FUN_TEL_RES");
        // The mobile number takes the first place. Without one, the home number moves up, so
        // Telefone1 is empty only when both are.
        if (!celular.empty()) {
            p.Telefone1 = celular;
            p.Telefone2 = residencial;
        } else {
            p.Telefone1 = residencial;
        }
        const TField nascimento = rows.FieldByName("FUN_DATA_NASC");
        if (!nascimento.IsNull()) p.DataNascimento = nascimento.AsDateTime();
        p.OrigemCodigo = rows.FieldByName("FUN_CODIGO").AsInteger();
        p.OrigemSistema = CodigoSistema();
        p.Inabilitado = p.TemInabilitado = !rows.FieldByName("FUN_DATA_OBITO").IsNull();
        ALista.push_back(std::move(p));
        ++count;
    }
    return count;
}

void TPYXTolm::Registry() {
    TTolmSyncRegistry::Registrar(std::make_shared<TPYXTolmProvider>());
    TTolmController::Registry();
}
