/*
 * Builds and runs the two contract queries from the request's parameters. Referencia turns "dia"
 * into a pair of date literals, and both queries start from it. getVwContrato puts those literals
 * into the statement, adds the request's filter, reads the page, and only then asks for the paging
 * count and fills the models. getContratoPodeLiquidar asks only whether a row exists. The
 * connection given to the constructor serves every statement of the object.
 */
#include "src/Share/DAO/ContratoDAO.h"

#include "Zedirivez/Horse/DAO/DAOFunctions.h"
#include "Zedirivez/Horse/middlewares/xvDadosCompetencia.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibFunctionsSql.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"
#include "platform/web/HorseTypes.h"

namespace {

// Dates enter the SQL as text, built here from year, month and day numbers, so the raw "dia" of
// the request is not copied into a statement.
std::string Literal(int year, int month, int day) {
    return TLibFunctions::DateToFBDate(TBrFormat::EncodeDateTime(year, month, day), false);
}

// Month must be 1 or more. February 2024 gives 29, as does 2000, which divides by 400; 1900
// divides by 100 but not by 400 and gives 28.
int LastDay(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
    return days[(month - 1) % 12];
}

// The first day of the server's current month.
std::string FirstOfCurrentMonth() {
    int y, m, d, h, n, s, ms;
    TBrFormat::DecodeDateTime(TBrFormat::Now(), y, m, d, h, n, s, ms);
    return Literal(y, m, 1);
}

// Shared by the page query and the count query. Both must replace :DT_INICIO and :dia as text
// before running it. The _PORT position wins where it is filled in; otherwise the contract's own
// position is joined.
const char* const kSource =
    "VW_CONTRATO_ATIVO( :DT_INICIO , :dia ) CONT JOIN TBL_CARGOS CAR ON CAR.CAR_CODIGO = "
    "COALESCE(CONT.CAR_CODIGO_PORT, CONT.CAR_CODIGO)";

}  // namespace

TShareVwContratoDAO::TReferencia TShareVwContratoDAO::Referencia(THorseRequest& ARequest) {
    std::string text = platform::text::Trim(ARequest.Query().Get("dia"));
    TDateTime date = 0;
    if (text.empty() || !TBrFormat::TryStrToDateTime(text, date)) date = TBrFormat::Now();
    int y, m, d, h, n, s, ms;
    TBrFormat::DecodeDateTime(date, y, m, d, h, n, s, ms);
    // The cast drops the time of day, so 30/12/1899 at noon, 0.5, also counts as the zero date.
    // Text that cannot be parsed has already become the current time and does not get here as
    // zero.
    if (static_cast<int64_t>(date) == 0) {
        // The zero date: day 1 of the caller's competence month of its fiscal year.
        const TXvDadosCompetencia context = GetDadosCompetencia(TRequestRef(ARequest));
        y = context.Fexercicio;
        // A competence outside 1 to 12 falls back to January, which also keeps LastDay within its
        // table. Year 2024 with competence 2 gives 02/01/2024 and 02/29/2024; with competence 13
        // it gives 01/01/2024 and 01/31/2024.
        m = context.Fcompetencia >= 1 && context.Fcompetencia <= 12 ? context.Fcompetencia : 1;
        d = 1;
    }
    return {Literal(y, m, d), Literal(y, m, LastDay(y, m))};
}

IShareVwContratoList TShareVwContratoDAO::getVwContrato(THorseRequest& ARequest) {
    const TReferencia ref = Referencia(ARequest);
    const bool assinatura = ARequest.PathInfo().find("assinatura") != std::string::npos;
    // Taken from the server's clock, whatever day the request names, so :DT_INICIO and :dia may
    // lie in different months.
    const std::string inicio = FirstOfCurrentMonth();

    // The salary in force on the reference day: the latest value of the class-level dated on or before it.
    std::string sql =
        "SELECT" + TLibFunctionsDatabase::getpaginateHeader(TRequestRef(ARequest)) +
        " CONT.CODIGO_FUNCIONARIO, CONT.CODIGO_CONTRATO, CONT.FUN_NOME, CONT.FUN_CPF_N, CONT.FUN_SEXO, "
        "CONT.CONT_CNTR_PREV, CONT.CONT_DT_ADMISSAO, CONT.CONT_PERIODO_AQUISITIVO, CONT.DATA_ENCERRAMENTO, "
        "EXTRACT(MONTH FROM CONT.DATA_ENCERRAMENTO) AS MES_ENCERRAMENTO, EXTRACT(YEAR FROM CONT.DATA_ENCERRAMENTO) AS "
        "ANO_ENCERRAMENTO, CONT.CONT_COD_AGENOCIVO, CONT.CONT_COD_CATEGORIA, CONT.PROJ_ATIV, CONT.DEC_PARCELADO, "
        "CAR.CAR_CODIGO, CAR.CAR_DESCRICAO, SAL.CLNI_SALARIOBASE SALARIO FROM " + std::string(kSource) +
        " JOIN TBL_SALARIO SAL ON (SAL.CLNI_CODIGO = COALESCE(CONT.CLNI_CODIGO_PORT, CONT.CLNI_CODIGO) AND "
        "SAL.SAL_CODIGO = (SELECT FIRST 1 SAL1.SAL_CODIGO FROM TBL_SALARIO SAL1 WHERE SAL1.CLNI_CODIGO = "
        "COALESCE(CONT.CLNI_CODIGO_PORT, CONT.CLNI_CODIGO) AND SAL1.SAL_DATA <= :dia ORDER BY SAL1.SAL_DATA DESC)) "
        "where ((DATA_ENCERRAMENTO IS NULL) OR (DATA_ENCERRAMENTO>= :dia ))";
    // The limit is the month's end, not the day itself: with dia 15/03/2024, a contract admitted
    // on 20/03/2024 still passes this condition.
    if (assinatura) sql += "  AND CONT_DT_ADMISSAO <=" + ref.fim;
    // The dates go in before the request's filter is added, so that nothing of the filter is replaced.
    sql = platform::text::ReplaceAll(platform::text::ReplaceAll(sql, ":DT_INICIO", inicio), ":dia", ref.dia);
    const auto& query = ARequest.Query().Dictionary();
    const std::string filter = TLibFunctionsDatabase::getFilter(TShareVwContrato::Meta(), &query, true);
    // An empty filter must add nothing, since a dangling "and" would make the statement invalid.
    if (!filter.empty()) sql += " and " + filter;

    IDataSetPtr ds = FConnection->GetDataSet(sql, true);
    TMemDataSet& rows = ds->DataSet();
    // Leaves before the count, so an empty page costs one query and yields null. A page past the
    // last row ends here too.
    if (rows.IsEmpty()) return nullptr;

    const std::string where = TLibFunctionsDatabase::getFilter(TShareVwContrato::Meta(), &query, false);
    TLibFunctionsDatabase::getpaginateCount(TRequestRef(ARequest), *FConnection, "CODIGO_CONTRATO",
                                            platform::text::ReplaceAll(platform::text::ReplaceAll(kSource, ":DT_INICIO", inicio), ":dia", ref.dia),
                                            where);
    rows.First();
    auto list = std::make_shared<TShareVwContratoList>();
    list->FShareVwContratos = TDAOFunctions::FillArray<TShareVwContrato>(rows);
    return list;
}

// The answer is whether the query finds a row: the contract must exist, not be disabled, have its
// employee on file and meet the date conditions chosen by respLiquid.
bool TShareVwContratoDAO::getContratoPodeLiquidar(THorseRequest& ARequest) {
    const std::string contrato = platform::text::Trim(ARequest.Query().Get("contCodigo"));
    const std::string respLiquid = ARequest.Query().Get("respLiquid");
    if (contrato.empty()) return false;
    const TReferencia ref = Referencia(ARequest);
    std::string sql =
        " SELECT CONT_CODIGO AS CODIGO_CONTRATO FROM TBL_CONTRATO CT JOIN TBL_FUNCIONARIO FN ON (FN.FUN_CODIGO = "
        "CT.CONT_COD_FUNCIONARIO) WHERE CT.CONT_DESABILITADO = 0 AND CT.CONT_CODIGO= :contCodigo";
    // Only a capital "S", blanks around it aside, selects the test against the reference day.
    // Other values, including "s" and a missing one, compare the closing date with the server's
    // current month and ignore both "dia" and the admission date.
    if (platform::text::Trim(respLiquid) == "S")
        sql += " and ((CT.DATA_ENCERRAMENTO IS NULL) OR (CT.DATA_ENCERRAMENTO>= " + ref.dia +
               " )) AND CT.CONT_DT_ADMISSAO <= " + ref.fim;
    else
        sql += " AND ((CT.DATA_ENCERRAMENTO IS NULL) OR (CT.DATA_ENCERRAMENTO > " + FirstOfCurrentMonth() + ")) ";
    // Created with false and opened by hand, because the contract number has to be bound before
    // the statement runs. The list query has no parameters left and passes true instead.
    IDataSetPtr ds = FConnection->GetDataSet(sql, false);
    ds->addParameter("contCodigo", TValue::Text(contrato));
    ds->open();
    return !ds->DataSet().IsEmpty();
}
