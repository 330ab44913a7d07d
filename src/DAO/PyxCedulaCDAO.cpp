/*
 * Builds and runs the queries for one employee's annual statement and fills a model from the rows.
 * CedulaCSql picks one of two procedures by year, and both return the same basic column names, so
 * a single model serves them. For the newer procedure, the row just read supplies the identifier
 * list and employee number of a second query, which loads the deduction lines. Values are written
 * into the SQL text by Put rather than bound, which is why the list goes through SafeIdList first.
 * Statements() uses the same builders, so the tests see the text that is really run.
 */
#include "src/DAO/PyxCedulaCDAO.h"

#include "Zedirivez/Horse/DAO/DAOFunctions.h"

namespace {

// The statements read the responsible of the first entity, so that a database holding more than one entity
// still answers.
const char* const kCedulaC =
    "SELECT C.CONTR_PREVIDENCIA_OFICIAL , C.CONTR_PREVIDENCIA_PRIVADA , C.CPF , C.DECIMO_TERCEIRO , "
    "C.DECIMO_TERCEIRO_IRRF , C.DIARIA_AJUDA_CUSTO , C.DT_INDENIZACAO_RESCISAO , C.FUNCIONARIO , C.IMPOSTO_RETIDO , "
    "C.INDENIZACAO_RESCISAO , C.LUCRO_DIVIDENDO , C.NATUREZA_RENDIMENTO , C.OUTROS , C.OUTROS_DESC , "
    "C.PAGAMENTO_PLANO_SAUDE , C.PARC_ISENTA_PROV , C.PENSAO_ALIMENTICIA , C.PENSAO_PROV_APOSENT , "
    "C.TOTAL_RENDIMENTOS , C.VALOR_TITULAR , C.FUNCIONARIO_ID , (SELECT FIRST 1 ENT_RESPON_INFORMACAO FROM TBL_ENTIDADE ORDER BY ENT_CODIGO) "
    "ENT_RESPON_INFORMACAO FROM SP_RH_REL_CEDULA_C( :ANO , :FUNCIONARIO , :FUNCIONARIO , -2000) C";

// The aliases repeat every column name of kCedulaC, so the rows fill the same model fields; what
// this procedure does not report comes as a typed 0.00 or NULL. COALESCE sits inside the
// DIARIA_AJUDA_CUSTO sum because NULL plus a number is NULL in SQL: 150.00 and NULL must give
// 150.00. LIST_S1210_I_ID is returned only here and feeds kDetalhes.
const char* const kCedulaCESocial =
    "SELECT CED.OUT_CPF AS CPF , CED.OUT_NOME AS FUNCIONARIO , CED.OUT_TOTAL_RENDIMENTOS_ESOCIAL AS "
    "TOTAL_RENDIMENTOS , CED.OUT_PREVIDENCIA_ESOCIAL AS CONTR_PREVIDENCIA_OFICIAL , CED.OUT_IMPOSTO_RETIDO_ESOCIAL "
    "AS IMPOSTO_RETIDO , CED.OUT_DEC_TERCEIRO_ESOCIAL AS DECIMO_TERCEIRO , CED.OUT_DEC_TERCEIRO_IRRF_ESOCIAL AS "
    "DECIMO_TERCEIRO_IRRF , COALESCE(CED.OUT_DIARIA_ESOCIAL, 0.00) + COALESCE(CED.OUT_AJUDA_CUSTO_ESOCIAL, 0.00) AS "
    "DIARIA_AJUDA_CUSTO , CED.OUT_RESCISAO_ESOCIAL AS INDENIZACAO_RESCISAO , CED.OUT_PENSAO_ALIMENTICIA_ESOCIAL AS "
    "PENSAO_ALIMENTICIA , CED.OUT_PARC_ISENTA_ESOCIAL AS PARC_ISENTA_PROV , CED.OUT_LUCRO_DIVIDENDO_ESOCIAL AS "
    "LUCRO_DIVIDENDO , CED.OUT_VALOR_TITULAR_ESOCIAL AS VALOR_TITULAR , CED.OUT_OUTROS_ESOCIAL AS OUTROS , "
    "CED.OUT_OUTROS_ESOCIAL_DESC AS OUTROS_DESC , CED.OUT_FUNCIONARIO_ID AS FUNCIONARIO_ID , CAST(0.00 AS "
    "NUMERIC(18,2)) AS CONTR_PREVIDENCIA_PRIVADA , CAST(0.00 AS NUMERIC(18,2)) AS PENSAO_PROV_APOSENT , CAST(NULL "
    "AS DATE) AS DT_INDENIZACAO_RESCISAO , CAST(NULL AS VARCHAR(50)) AS NATUREZA_RENDIMENTO , CAST(NULL AS "
    "VARCHAR(500)) AS PAGAMENTO_PLANO_SAUDE , CED.OUT_TIPO_CONTRATO AS TIPO_CONTRATO , CED.OUT_ES_NRINSC AS "
    "ES_NRINSC , CED.OUT_ES_CODIGO AS ES_CODIGO , CED.OUT_ES_DESCRICAO AS ES_DESCRICAO , CED.OUT_MOLESTIA_ESOCIAL AS "
    "MOLESTIA , CED.OUT_MOLESTIA_13_ESOCIAL AS MOLESTIA_13 , CED.OUT_PARC_ISENTA_13_ESOCIAL AS PARC_ISENTA_13 , "
    "CED.OUT_LIST_S1210_I_ID AS LIST_S1210_I_ID , (SELECT FIRST 1 ENT_RESPON_INFORMACAO FROM TBL_ENTIDADE ORDER BY ENT_CODIGO) "
    "ENT_RESPON_INFORMACAO FROM SP_RH_REL_CEDULA_C_ESOCIAL( :ANO , 274) CED";

// The four kinds of deduction line; each branch names :LIST_S1210_I_ID and :FUNCIONARIO_ID.
const char* const kDetalhes =
    "SELECT SEL.MOVIMENTO , SEL.TIPO , SEL.CNPJ , SEL.CPF , SEL.NOME , SEL.VALOR FROM (SELECT 'PS' AS MOVIMENTO , "
    "'DEP' AS TIPO , IPS.SAU_CNPJOPER AS CNPJ , IPD.DSA_CPFDEP AS CPF , DEP.DEP_NOME AS NOME , "
    "SUM(COALESCE(IPD.DSA_VLRSAUDEDEP, 0.00)) AS VALOR FROM ESOCIAL_S1210_I_PS IPS LEFT JOIN ESOCIAL_S1210_I_PSDS "
    "IPD ON (IPD.ESOCIAL_S1210_I_PS_ID = IPS.ID) LEFT JOIN TBL_DEPENDENTES DEP ON (DEP.NUM_CPF = IPD.DSA_CPFDEP AND "
    "DEP.DEP_COD_FUNC = :FUNCIONARIO_ID ) WHERE IPS.ESOCIAL_S1210_I_ID IN ( :LIST_S1210_I_ID ) AND "
    "IPD.DSA_VLRSAUDEDEP > 0 GROUP BY 1, 2, 3, 4, 5 UNION ALL SELECT 'PS' AS MOVIMENTO , 'TIT' AS TIPO , "
    "IPS.SAU_CNPJOPER AS CNPJ , '' AS CPF , APS.PS_DESCRICAO AS NOME , SUM(COALESCE(IPS.SAU_VLRSAUDETIT, 0.00)) AS "
    "VALOR FROM ESOCIAL_S1210_I_PS IPS LEFT JOIN PYX_PLANO_SAUDE APS ON (APS.PS_CNPJ = IPS.SAU_CNPJOPER AND "
    "APS.PS_CODIGO = (SELECT FIRST 1 DSC.PS_CODIGO FROM PYX_PLANO_SAUDE_DESC DSC WHERE DSC.PS_CODIGO = APS.PS_CODIGO "
    "AND DSC.ESOCIAL_TIPO_DESCONTO = 1)) WHERE IPS.ESOCIAL_S1210_I_ID IN ( :LIST_S1210_I_ID ) AND IPS.ID > 0 GROUP "
    "BY 1, 2, 3, 4, 5 UNION ALL SELECT 'PA' AS MOVIMENTO , 'DEP' AS TIPO , '' AS CNPJ , DEP.NUM_CPF AS CPF , "
    "DEP.DEP_NOME AS NOME , SUM(COALESCE(IPA.ALI_VLRDEDPENALIM, 0.00)) AS VALOR FROM ESOCIAL_S1210_I_IR IIR LEFT "
    "JOIN ESOCIAL_S1210_I_IRPA IPA ON (IPA.ESOCIAL_S1210_I_IR_ID = IIR.ID) LEFT JOIN TBL_DEPENDENTES DEP ON "
    "(DEP.NUM_CPF = IPA.ALI_CPFDEP AND DEP.DEP_COD_FUNC = :FUNCIONARIO_ID ) WHERE IIR.ESOCIAL_S1210_I_ID IN ( "
    ":LIST_S1210_I_ID ) AND IPA.ID > 0 AND IPA.ALI_TPREND = 11 GROUP BY 1, 2, 3, 4, 5 UNION ALL SELECT 'PA_13' AS "
    "MOVIMENTO , 'DEP' AS TIPO , '' AS CNPJ , DEP.NUM_CPF AS CPF , DEP.DEP_NOME AS NOME , "
    "SUM(COALESCE(IPA.ALI_VLRDEDPENALIM, 0.00)) AS VALOR FROM ESOCIAL_S1210_I_IR IIR LEFT JOIN ESOCIAL_S1210_I_IRPA "
    "IPA ON (IPA.ESOCIAL_S1210_I_IR_ID = IIR.ID) LEFT JOIN TBL_DEPENDENTES DEP ON (DEP.NUM_CPF = IPA.ALI_CPFDEP AND "
    "DEP.DEP_COD_FUNC = :FUNCIONARIO_ID ) WHERE IIR.ESOCIAL_S1210_I_ID IN ( :LIST_S1210_I_ID ) AND IPA.ID > 0 AND "
    "IPA.ALI_TPREND = 12 GROUP BY 1, 2, 3, 4, 5) SEL ORDER BY SEL.MOVIMENTO, SEL.CNPJ, SEL.TIPO DESC";

// Every ":NAME" of the text replaced by the value (the markers are the statement's own, never a request's).
std::string Put(std::string text, const std::string& name, const std::string& value) {
    // The search goes on after the inserted value, so a value is never searched again for the
    // marker. The match is plain text: ":FUNCIONARIO" would also hit the start of
    // ":FUNCIONARIO_ID", so a statement must not mix markers where one begins another unless the
    // longer one is replaced first. Example: "( :ANO , 274)" with 2025 becomes "( 2025 , 274)".
    for (size_t at = 0; (at = text.find(name, at)) != std::string::npos; at += value.size()) text.replace(at, name.size(), value);
    return text;
}

// 2024 takes the first statement and 2025 the second; getCedulaC tests the same boundary, so the
// two must change together. AEmployee enters only the earlier text, where it fills two arguments;
// from 2025 on the text does not depend on it.
std::string CedulaCSql(int32_t AYear, int32_t AEmployee) {
    const std::string year = std::to_string(AYear);
    return AYear < 2025 ? Put(Put(kCedulaC, ":ANO", year), ":FUNCIONARIO", std::to_string(AEmployee))
                        : Put(kCedulaCESocial, ":ANO", year);
}

std::string DetalhesSql(const std::string& AList, int32_t AEmployee) {
    // The list lands inside "IN ( ... )" as text. An empty one would leave "IN ( )", which is a
    // syntax error, so SafeIdList's "0" also keeps the statement valid.
    return Put(Put(kDetalhes, ":LIST_S1210_I_ID", TPyxCedulaCDAO::SafeIdList(AList)), ":FUNCIONARIO_ID",
               std::to_string(AEmployee));
}

}  // namespace

// The sample years 2024 and 2025 are the two sides of CedulaCSql's boundary, so both texts are
// listed.
std::vector<TReportStatement> TPyxCedulaCDAO::Statements() {
    return {
        {"income statement before 2025", CedulaCSql(2024, 1), &TPyxCedulaC::Meta()},
        {"income statement from 2025", CedulaCSql(2025, 1), &TPyxCedulaC::Meta()},
        {"income statement's deduction lines", DetalhesSql("1", 1), &TPyxCedulaCDetalhe::Meta()},
    };
}

// Copies the list character by character and gives up at the first one that does not fit. "12, 15"
// comes out as "12,15"; "12,,15", "12;15" and "-3" come out as "0".
std::string TPyxCedulaCDAO::SafeIdList(const std::string& AList) {
    std::string out;
    bool digit = false;  // the current item has a digit
    for (char c : AList) {
        if (c == ' ') continue;
        if (c >= '0' && c <= '9') {
            out += c;
            digit = true;
        } else if (c == ',' && digit) {
            out += c;
            // The next item starts without a digit, so a comma at the very end is caught after the
            // loop.
            digit = false;
        } else {
            return "0";
        }
    }
    if (!digit) return "0";  // blank, or a list that ends in a comma
    return out;
}

// Loads the main row first and, from 2025 on, the deduction lines that depend on it. The caller
// owns the returned model.
std::unique_ptr<TPyxCedulaC> TPyxCedulaCDAO::getCedulaC(int32_t AYear, int32_t AEmployee) {
    auto model = std::make_unique<TPyxCedulaC>();
    IDataSetPtr ds = FConnection->GetDataSet(CedulaCSql(AYear, AEmployee), true);
    TMemDataSet& rows = ds->DataSet();
    rows.First();
    if (rows.IsEmpty()) return model;
    // FillRecord takes the current row, hence First() above. If the procedure gives several rows,
    // only the first is used.
    TDAOFunctions::FillRecord(*model, rows);
    // The earlier statement has no LIST_S1210_I_ID column, so there is nothing to look the
    // deduction lines up by.
    if (AYear <= 2024) return model;

    // Both arguments come from the row just read, not from AEmployee, so FillRecord must have run.
    // A blank list still gives a valid query, through SafeIdList.
    IDataSetPtr lines = FConnection->GetDataSet(DetalhesSql(model->Flist_s1210_i_id, model->Ffuncionario_id), true);
    lines->DataSet().First();
    model->Fdetalhes = TDAOFunctions::FillArray<TPyxCedulaCDetalhe>(lines->DataSet());
    return model;
}
