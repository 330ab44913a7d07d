/*
 * Keeps the lookups as entries of one table, each pairing a route with its model, SQL, fallback
 * order and error text, so that one DAO can serve them all. FindApontamentoLookup picks the entry
 * by route, and Statement joins its SQL with the filter made from the query keys. The entry's
 * Shape says how that filter is attached: around the SQL, as a new WHERE, or as a further AND. SQL
 * and Shape therefore have to fit each other, and changing one usually means checking the other.
 * The DAO needs its FLookup set before doGetSelectList is called.
 */
#include "src/v2/Lancamentos/Apontamento/DAO/LookupsClass.h"

#include "Zedirivez/connections/FunctionsDatabase.h"
#include "src/v2/Lancamentos/Apontamento/Model/LookupsClass.h"

#include <map>

namespace {

constexpr const char* kBanco = "Falha ao requisitar o Banco";

// The latest value of one column of a contract's position movements.
#define NB_LATEST(column, alias)                                                                               \
    "(SELECT FIRST 1 CC." column " FROM TBL_CONTRATO_CARGO CC WHERE CC.CONT_CODIGO = C.CONT_CODIGO ORDER BY " \
    "CC.TRA_DATA DESC) " alias

// The position columns are correlated subselects, so a contract without movements is still listed,
// with nulls in them. The procedure takes the contract as its argument, which is why its join
// condition is just 1 = 1; LEFT keeps contracts for which it returns nothing.
// DATAALTERACAOCONTRATO takes the later side: a contract changed on 2023-05-10 with a position
// changed on 2024-02-01 shows the latter. The date in 1800 makes the contract's side win when
// there is no position.
const char* const kFuncionarios =
    "SELECT C.CONT_CODIGO COD_CONTRATO, F.FUN_CODIGO ID, F.FUN_NOME NOME, 1 EMPRESA_ID, C.CONT_COD_HORARIO HORARIO_NUM, "
    "C.CONT_COD_OCUPACAO FUNCAO_PF_ID, C.CONT_DT_ADMISSAO ADMISSAO, C.DATA_ENCERRAMENTO DEMISSAO, F.FUN_TEL_RES TELEFONE, "
    "F.FUN_TEL_CEL CELULAR, F.FUN_EMAIL EMAIL, F.FUN_CPF_N CPF, F.FUN_FILI_MAE MAE, F.FUN_DATA_NASC NASCIMENTO, "
    "F.FUN_PIS_NUM N_PIS, " NB_LATEST("CAR_CODIGO", "FUNCAO_ID") ", " NB_LATEST("CONT_COD_DEPARTAMENTO", "DEPARTAMENTO_ID")
    ", " NB_LATEST("CONT_COD_SECRETARIA", "SECRETARIA_ID") ", " NB_LATEST("CONT_COD_LOTACAO", "LOTACAO_ID")
    ", C.DATACADASTRO DATACADASTRO, F.FUN_CODIGO CODIGOFUNCIONARIO, F.FUN_RUA ENDERECO, F.FUN_NUMERO NUMERO, "
    "F.FUN_COMPLEMENTO COMPLEMENTEO, F.FUN_BAIRRO BAIRRO, F.FUN_CIDADE CIDADE, F.FUN_UF ESTADO, "
    "F.DATAMOD DATAALTERACAOFUNCIONARIO, IIF(COALESCE(C.DATAMOD, c.cont_dt_admissao) >= COALESCE(CCG.DATAMOD, "
    "CCG.TRA_DATA,'1800.01.01'), C.DATAMOD, COALESCE(CCG.DATAMOD, CCG.TRA_DATA)) DATAALTERACAOCONTRATO "
    "FROM TBL_CONTRATO C LEFT JOIN SP_EX_TBL_CONTRATO_CARGO(C.CONT_CODIGO, NULL) CCG ON (1 = 1) "
    "INNER JOIN TBL_FUNCIONARIO F ON (C.CONT_COD_FUNCIONARIO = F.FUN_CODIGO) "
    "WHERE ((C.CONT_DESABILITADO IS NULL) OR (C.CONT_DESABILITADO = 0))";

#undef NB_LATEST

// The position is the movement with the highest TRA_CODIGO, whereas kFuncionarios goes by
// TRA_DATA, so the two can differ for one contract. A contract needs a movement and a secretaria
// to appear; department and lotacao may be missing. These two are joined with their parents' codes
// too, because their own code is matched within the parent. A contract ending today is still
// included.
const char* const kFuncionarioDetalhe =
    "SELECT F.FUN_NOME, C.CONT_CODIGO, SEC.SEC_COD_SEC, SEC.SEC_DESCRICAO, DEP.DEP_COD_DEP COD_DEP, DEP.DEP_DESCRICAO, "
    "LOT.LOT_COD_LOT, LOT.LOT_DESCRICAO, F.FUN_CODIGO, F.FUN_PIS_NUM PIS, F.FUN_CPF_N CPF FROM TBL_CONTRATO C "
    "JOIN TBL_FUNCIONARIO F ON (F.FUN_CODIGO = C.CONT_COD_FUNCIONARIO) JOIN TBL_CONTRATO_CARGO CG ON (CG.CONT_CODIGO = "
    "C.CONT_CODIGO AND CG.TRA_CODIGO = (SELECT MAX(CG1.TRA_CODIGO) FROM TBL_CONTRATO_CARGO CG1 WHERE CG1.CONT_CODIGO = "
    "CG.CONT_CODIGO)) JOIN TBL_SECRETARIA SEC ON (SEC.SEC_COD_SEC = CG.CONT_COD_SECRETARIA) LEFT JOIN TBL_DEPARTAMENTO DEP "
    "ON (DEP.DEP_COD_SEC = CG.CONT_COD_SECRETARIA AND DEP.DEP_COD_DEP = CG.CONT_COD_DEPARTAMENTO) LEFT JOIN TBL_LOTACAO "
    "LOT ON (LOT.LOT_COD_SEC = CG.CONT_COD_SECRETARIA AND LOT.LOT_COD_DEP = CG.CONT_COD_DEPARTAMENTO AND LOT.LOT_COD_LOT "
    "= CG.CONT_COD_LOTACAO) WHERE F.FUN_PIS_NUM IS NOT NULL AND (C.DATA_ENCERRAMENTO IS NULL OR C.DATA_ENCERRAMENTO >= "
    "CURRENT_DATE) ORDER BY F.FUN_NOME ASC";

// The day is pasted in as SQL text, so the argument must be a quoted literal. It is the only thing
// that differs between the copies.
#define NB_HORARIO(day)                                                                                              \
    "SELECT H.HOR_CODIGO AS NUMERO, " day " AS DIA_SEMANA, H.HOR_DESCRICAO AS NOME, H.HOR_ENTMAT AS ENTRADA1, "     \
    "H.HOR_SAIMAT AS SAIDA1, H.HOR_ENTVES AS ENTRADA2, H.HOR_SAIVES AS SAIDA2, H.HOR_ENTNOT AS ENTRADA3, "           \
    "H.HOR_SAINOT AS SAIDA3, 0 AS COMPENSADO, H.DATACADASTRO FROM TBL_HORARIO H"

// Each schedule comes out five times, with DIA_SEMANA 1 to 5 and the same hours: 3 schedules give
// 15 rows. The lookup has to be Wrapped, as a WHERE appended to this text would filter only the
// last of the five selects.
const char* const kHorarios = NB_HORARIO("1") " UNION ALL " NB_HORARIO("2") " UNION ALL " NB_HORARIO(
    "3") " UNION ALL " NB_HORARIO("4") " UNION ALL " NB_HORARIO("5");

#undef NB_HORARIO

// Must stay free of WHERE and ORDER BY, because the Plain shape appends its own directly behind
// this text.
const char* const kCargos = "SELECT C.CAR_CODIGO, C.CAR_DESCRICAO, C.DATACADASTRO FROM TBL_CARGOS C";

const char* const kSecretarias =
    "SELECT S.SEC_COD_SEC SEC_ID, S.SEC_DESCRICAO SECRETARIA, S.DATACADASTRO FROM TBL_SECRETARIA S ORDER BY "
    "S.DATACADASTRO DESC";

// The inner join drops a department whose secretaria does not exist.
const char* const kDepartamentos =
    "SELECT D.DEP_COD_SEC SEC_ID, S.SEC_DESCRICAO SECRETARIA, D.DEP_COD_DEP DEP_ID, D.DEP_DESCRICAO DEPARTAMENTO, "
    "D.DEP_ABREVIACAO, D.DATACADASTRO DATA_CAD_DEPARTAMENTO FROM TBL_DEPARTAMENTO D JOIN TBL_SECRETARIA S "
    "ON(S.SEC_COD_SEC = D.DEP_COD_SEC) ORDER BY D.DATACADASTRO DESC";

// Closed units are listed too; DT_EXTINCAO is handed out for the reader to judge by and filters
// nothing here.
const char* const kLotacoes =
    "SELECT L.LOT_COD_LOT, L.LOT_COD_SEC, L.LOT_COD_DEP, L.LOT_DESCRICAO, L.LOT_ABREVIACAO, L.LOT_PREFEITURA, "
    "L.DATACADASTRO, L.DT_EXTINCAO FROM TBL_LOTACAO L ORDER BY L.DATACADASTRO DESC";

// Only the latest month stored for the current year is shown: with months 1 to 3 present, the rows
// of month 3. Before the year has any row, MAX gives null and the list is empty. The text has to
// end inside its WHERE, since the Fixed shape continues it with AND.
const char* const kMotivoAfastamento =
    "SELECT A.CODIGO, A.DESCRICAO_CAUSA, A.MES, A.ANO, A.DATACADASTRO FROM TBL_CAUSA_AFASTAMENTO A WHERE A.ANO = "
    "EXTRACT(YEAR FROM CURRENT_DATE) AND A.MES = (SELECT MAX(A1.MES) FROM TBL_CAUSA_AFASTAMENTO A1 WHERE A1.ANO = "
    "EXTRACT(YEAR FROM CURRENT_DATE))";

const char* const kAfastamentos =
    "SELECT afa.ano, afa.mes, afa.codigo_contrato, afa.codigo_causa_afastamento, afa.data_afastamento, "
    "afa.afa_dt_retorno FROM TBL_AFASTAMENTO afa ORDER BY afa.data_afastamento DESC";

// A null column matches no WHEN and so falls to 'SEM TIPO', like an unknown code.
#define NB_PARTE_DIA(column)                                                                                    \
    "CASE " column " WHEN 0 THEN 'DIA INTEIRO' WHEN 1 THEN 'MEIO DIA - MATUTINO' WHEN 2 THEN 'MEIO DIA - "      \
    "VESPERTINO' WHEN 3 THEN 'MEIO DIA - NOTURNO' WHEN 4 THEN 'HORAS' ELSE 'SEM TIPO' END"

// JUSTIF_COD carries the stored code and JUSTIFICATIVA its text. Since the filter works on the
// outer select, a condition on JUSTIFICATIVA compares the text, not the code.
const char* const kFaltas =
    "SELECT FF.FUN_CPF_N AS CPF, FF.FUN_PIS_NUM PIS, F.JUSTIFICATIVA JUSTIF_COD, CASE F.JUSTIFICATIVA WHEN 0 THEN "
    "'AFASTAMENTO SEM JUSTIFICATIVA' WHEN 1 THEN 'AFASTAMENTO COM JUSTIFICATIVA' WHEN 2 THEN 'AFASTAMENTO FAMILIA COM "
    "JUSTIFICATIVA' WHEN 3 THEN 'AFASTAMENTO ABONADO' ELSE 'SEM JUSTIFICATIVA' END JUSTIFICATIVA, F.OBSERVACAO, "
    "F.DATA_INICIO INICIO, " NB_PARTE_DIA("F.INICIO_TP_FALTA") " INICIO_TP_FALTA, F.DATA_FIM FIM, " NB_PARTE_DIA(
        "F.FIM_TP_FALTA") " FIM_TP_FALTA, F.HORA_INICIO, F.HORA_FIM, F.HORAS_FALTAS, F.DATACADASTRO FROM TBL_FALTAS F "
    "JOIN TBL_CONTRATO C ON(C.CONT_CODIGO = F.CODIGO_CONTRATO) JOIN TBL_FUNCIONARIO FF ON(FF.FUN_CODIGO = "
    "C.CONT_COD_FUNCIONARIO) ORDER BY F.DATACADASTRO DESC";

#undef NB_PARTE_DIA

// FIM is the return date here, whereas in kFerias it is the end of the leave itself.
const char* const kAtestados =
    "SELECT A.ID, C.CONT_CODIGO COD_CONTRATO, F.FUN_CODIGO, F.FUN_CPF_N CPF, F.FUN_PIS_NUM PIS, A.CODIGO_CID10 CID10, "
    "A.ATE_DT_INICIO INICIO, A.ATE_DT_RETORNO FIM, A.ATE_QTDE_DIAS DIAS, A.DATACADASTRO, A.DATAMOD , A.ATE_OBSERVACAO "
    "ATE_OBSERVACAO FROM TBL_ATESTADO A JOIN TBL_CONTRATO C ON(C.CONT_CODIGO = A.CODIGO_CONTRATO) JOIN TBL_FUNCIONARIO "
    "F ON(F.FUN_CODIGO = C.CONT_COD_FUNCIONARIO) ORDER BY A.DATACADASTRO DESC";

// DATACADASTRO falls back to the change date and then to the start of the leave, and the WHERE
// ensures that the last one exists, so it is never null. A leave with no registration date but
// changed on 2024-03-05 shows that day. The sort still uses the stored column.
const char* const kFerias =
    "SELECT F.ID, C.CONT_CODIGO COD_CONTRATO, FUN.FUN_CODIGO, FUN.FUN_CPF_N AS CPF, FUN.FUN_PIS_NUM PIS, F.INIC_FERIAS "
    "INICIO, F.FIM_FERIAS FIM, COALESCE(F.DATACADASTRO, F.DATAMOD, F.INIC_FERIAS) DATACADASTRO, F.DATAMOD FROM "
    "TBL_FERIAS F JOIN TBL_CONTRATO C ON(C.CONT_CODIGO = F.COD_CONTR_FER) JOIN TBL_FUNCIONARIO FUN ON(FUN.FUN_CODIGO = "
    "C.CONT_COD_FUNCIONARIO) WHERE F.INIC_FERIAS IS NOT NULL ORDER BY F.DATACADASTRO DESC";

using W = TLookupShape;

}  // namespace

// Built once, on the first call, and unchanged afterwards, so pointers to its entries stay good
// for the life of the program. An order belongs in the fifth value when the SQL has none; it
// starts with a space because it is appended as it stands.
const std::vector<TApontamentoLookup>& ApontamentoLookups() {
    static const std::vector<TApontamentoLookup> lookups = {
        {"/horarios", &TApontamentoHorariosModelClass::Meta, W::Wrapped, kHorarios, "", kBanco},
        {"/funcionarios", &TApontamentoFuncionariosModelClass::Meta, W::Wrapped, kFuncionarios,
         " ORDER BY COD_CONTRATO DESC", kBanco},
        {"/motivo-afastamento", &TApontamentoMotivoAfastamentoModelClass::Meta, W::Fixed, kMotivoAfastamento,
         " ORDER BY A.DATACADASTRO DESC", kBanco},
        {"/cargos", &TApontamentoCargosModelClass::Meta, W::Plain, kCargos, " ORDER BY C.DATACADASTRO DESC", kBanco},
        {"/secretarias", &TApontamentoSecretariaModelClass::Meta, W::Wrapped, kSecretarias, "", kBanco},
        {"/departamentos", &TApontamentoDepartamentoModelClass::Meta, W::Wrapped, kDepartamentos, "", kBanco},
        {"/lotacoes", &TApontamentoLotacaoModelClass::Meta, W::Wrapped, kLotacoes, "", kBanco},
        {"/ferias", &TApontamentoFeriasModelClass::Meta, W::Wrapped, kFerias, "", kBanco},
        {"/faltas", &TApontamentoFaltasModelClass::Meta, W::Wrapped, kFaltas, "", "Falha ao requisitar as faltas"},
        {"/atestados", &TApontamentoAtestadoModelClass::Meta, W::Wrapped, kAtestados, "", kBanco},
        {"/contrato-detalhe", &TApontamentoFuncionarioDetalheModelClass::Meta, W::Wrapped, kFuncionarioDetalhe, "",
         kBanco},
        {"/afastamentos", &TApontamentoAfastamentoModelClass::Meta, W::Wrapped, kAfastamentos, "",
         "Falha ao requisitar o afastamento"},
    };
    return lookups;
}

// The match is exact, with the leading slash and letter case: "/cargos" is found, "cargos" is not.
// The result points into the static table and must not be freed; an unknown route gives nullptr.
const TApontamentoLookup* FindApontamentoLookup(const std::string& ARoute) {
    for (auto& l : ApontamentoLookups())
        if (ARoute == l.Route) return &l;
    return nullptr;
}

// Without query keys the result is the entry's SQL plus its fallback order; for "/cargos" that is
// kCargos followed by " ORDER BY C.DATACADASTRO DESC".
std::string TApontamentoLookupDAO::Statement(const TApontamentoLookup& ALookup,
                                             const std::map<std::string, std::string>* AQuery) {
    const TModelMeta& meta = ALookup.Model();
    std::string filter;
    if (AQuery) {
        // Fields shown without filter properties filter nothing: their keys are dropped.
        std::map<std::string, std::string> keys;
        for (auto& [key, value] : *AQuery) {
            // The field name is the part before the first hyphen, so "nome-x" is looked up as
            // "nome"; a key without a hyphen is taken whole.
            const TFieldMeta* f = meta.ByJsonName(key.substr(0, key.find('-')));
            if (f && !f->Props) continue;
            // Keys that match no field are passed on as well, leaving it to getFilter what to make
            // of them.
            keys.emplace(key, value);
        }
        filter = TLibFunctionsDatabase::getFilter(meta, &keys, true);
    }
    // The filter can bring an order of its own. A second ORDER BY behind it would be invalid SQL,
    // so the entry's fallback is then left out.
    const bool ordered = filter.find(" ORDER BY ") != std::string::npos;
    std::string sql;
    switch (ALookup.Shape) {
        case TLookupShape::Wrapped:
            // The filter sees only output names here, and any WHERE, UNION or ORDER BY inside
            // stays untouched.
            sql = std::string("SELECT * FROM ( ") + ALookup.Inner + ") ";
            if (!filter.empty()) sql += " WHERE " + filter;
            break;
        case TLookupShape::Plain:
            sql = ALookup.Inner;
            // With no outer select, the conditions apply directly to the table's columns.
            if (!filter.empty()) sql += " WHERE " + filter;
            break;
        case TLookupShape::Fixed:
            sql = ALookup.Inner;
            // The inner SQL already has a WHERE, so the filter can only narrow it further.
            if (!filter.empty()) sql += " AND " + filter;
            break;
    }
    if (!ordered) sql += ALookup.FixedOrder;
    return sql;
}

// QueryKeys may give null, which Statement takes as no filter.
std::string TApontamentoLookupDAO::doGetSelectList() { return Statement(*FLookup, QueryKeys()); }
