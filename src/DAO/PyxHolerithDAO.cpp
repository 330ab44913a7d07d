/*
 * Reads the parts of a payslip, each with its own query: verification code, header, lines,
 * employee data and the employee behind a contract. Small builders make the SQL text, and
 * Statements() calls the same ones with sample values, so the tests see the text that is run.
 * Integers are written into the text, while caller strings stay markers and are bound before
 * open(). The methods share only the connection and need no order among themselves. A query
 * without rows gives an empty string, a null pointer or an empty optional, which callers must
 * test.
 */
#include "src/DAO/PyxHolerithDAO.h"

#include "Zedirivez/Horse/DAO/DAOFunctions.h"

namespace {

std::string N(int32_t v) { return std::to_string(v); }

// Must stay equal to the alias that ends the select list of VerificationCodeSql, since the value
// is read by this name.
const char* const kCode = "CODE";
// The same constant writes the column into ContractEmployeeSql and reads it back, so the two
// cannot drift apart.
const char* const kEmployee = "CONT_COD_FUNCIONARIO";

// The year is split in two: for 2024 the code starts with "24", then come month and type, then
// "20", the contract and the five payment flags. In SQL, || with a NULL operand gives NULL, so one
// NULL part empties the whole code. The join keeps only payrolls whose month and year have a row
// in TBL_ABFEC.
std::string VerificationCodeSql(int32_t AYear, int32_t AMonth, int32_t AContract) {
    return "SELECT SUBSTRING(F.ANO FROM 3 FOR 2) ||(SELECT RETORNA FROM SP_FI_PREENCHE_ZERO(F.MES, 2)) || F.TIPO || "
        "SUBSTRING(F.ANO FROM 1 FOR 2) ||(SELECT RETORNA FROM SP_FI_PREENCHE_ZERO(F.COD_CONTR, 4)) || MENSAL || "
        "FERIAS || AFASTADO || RESCISAO || DEC_TERC CODE FROM TBL_FLPAGTO F JOIN TBL_ABFEC C ON (F.MES = C.MES AND "
        "F.ANO = C.ANO) WHERE F.COD_CONTR = " + N(AContract) + " AND F.MES = " + N(AMonth) + " AND F.ANO = " +
            N(AYear) + " AND F.TIPO = 1";
}

// The payment type is the marker :PaymentType.
std::string HeaderSql(int32_t AMonth, int32_t AYear, int32_t AType, int32_t AContract) {
    // Month comes before year here, while VerificationCodeSql and DetailSql take the year first;
    // with plain integers a swap compiles unnoticed. DATA_ADMISSAO prefers DT_EFETIVO and falls
    // back to DT_ADM, written like 05/03/2020. LOTACAO describes the first filled level of
    // posting, department and secretariat; a NULL level falls through like an empty one, because
    // NULL <> '' is not true.
    return "select CODIGO_CONTRATO, NOME, CARGO_ABREV CARGO_ABREV, CLASSE, NIVEL, SECRETARIA_ABREV, DEPARTAMENTO_ABREV, "
        "LOTACAO_ABREV, case when NUM_CONTA <> '' then 'B. ' || FEBRABAN || 'C/C: ' || NUM_CONTA || ' - ' || "
        "CTADIGITO || 'AG.: ' || AGENCIA || ' - ' || AGEDIGITO else '' end CONTA_BANCARIA, FEBRABAN, AGENCIA, "
        "AGEDIGITO, NUM_CONTA, CTADIGITO, PROJATIV, COD_PROJATIV, COD_SECRETARIA, COD_DEPARTAMENTO, COD_LOTACAO, "
        "DT_EFETIVO, MENS_HOLERIT, SALBASE, TOTALPROVENTOS, TOTALDESCONTOS, LIQUIDO, FGTS_BASE, FGTS_VALOR_SEGUR, "
        "BIRRF, FIRRF, MENSAL, FERIAS, AFASTADO, RESCISAO, DEC_TERC, SAL_SUB, PAGINA_HOLERITE, 'CBO: ' || CD_CBO "
        "CD_CBO, 'CPF: ' || CPF CPF, ' PIS: ' || PIS PIS, 'CTPS:' || CTPS_N || ' ' || CTPS_S CTPS, cast (case when "
        "DT_EFETIVO is not null then lpad( extract( day from DT_EFETIVO),2,0)||'/'||lpad(extract( month from "
        "DT_EFETIVO),2,0)||'/'||extract( year from DT_EFETIVO) else lpad(extract( day from "
        "DT_ADM),2,0)||'/'||lpad(extract( month from DT_ADM),2,0)||'/'||extract( year from DT_ADM) end as "
        "varchar(10)) as DATA_ADMISSAO, DT_ADM, DT_EFETIVO, case when SAL_SUB = ' SUBSÍDIO ' then ' D.POSSE :' when "
        "SAL_SUB = ' SUBSíDIO ' then ' D.POSSE :' else 'D.ADM:' end TIPO_ADMISSAO, case when LOTACAO_ABREV <> '' "
        "then ' SETOR :' || COD_SECRETARIA || ' - ' || COD_DEPARTAMENTO || ' - ' || COD_LOTACAO || ' - ' || "
        "LOTACAO_ABREV when DEPARTAMENTO_ABREV <> '' then ' DEPARTAMENTO :' || COD_SECRETARIA || ' - ' || "
        "COD_DEPARTAMENTO || ' - ' || DEPARTAMENTO_ABREV else ' SECRETARIA :' || COD_SECRETARIA || ' - ' || "
        "SECRETARIA_ABREV end as LOTACAO, BASE_INSS, NOME_BANCO, NOME_AGENCIA, OBS_CONTA, ENT_DATA_ADM from "
        "SP_RH_REL_HOLERIT_PRINCIPAL(28, " + N(AMonth) + " , " + N(AYear) + " , " + N(AType) + " , " + N(AContract) +
            " , " + N(AContract) +
            " , 0, 99999999, 0, 99999999, 0, 99999999, 0, 99999999, 0, 99999999, 'S', :PaymentType , 11) order by "
            "NOME";
}

// Nine integers in a row: they go to the procedure in the order of the signature, and the compiler
// cannot notice two that are exchanged.
std::string DetailSql(int32_t AYear, int32_t AMonth, int32_t AType, int32_t AContract, int32_t AMensal,
                      int32_t AFerias, int32_t AAfastado, int32_t ARescisao, int32_t ADecTerc) {
    return "SELECT CONT_CODIGO_CONTRATO , CODIGO , DESCRICAO , REF , TIPO_EVENTO , VALOR_PROVENTO , VALOR_DESCONTO FROM "
        "SP_RH_REL_HOLERIT_DADOS( " + N(AYear) + " , " + N(AMonth) + " , " + N(AType) + " , " + N(AContract) + " , " +
            N(AMensal) + " , " + N(AFerias) + " , " + N(AAfastado) + " , " + N(ARescisao) + " , " + N(ADecTerc) +
            " , 0, 50)";
}

// The CPF and the contract are the markers :CPF and :CONTRATO.
const char* const kEmployData =
        "select first 1 C.CONT_CODIGO, F.FUN_CODIGO, F.FUN_NOME, F.FUN_CPF_N, S.SEC_DESCRICAO, CC.CONT_DT_ADMISSAO, "
        "F.FUN_DATA_ULTIMO_ACESSO_WEB from TBL_FUNCIONARIO F join TBL_CONTRATO CC on (CC.CONT_COD_FUNCIONARIO = "
        "F.FUN_CODIGO) join TBL_CONTRATO_CARGO C on (C.CONT_CODIGO = CC.CONT_CODIGO and c.tra_codigo = (select "
        "max(tra_codigo) from tbl_contrato_cargo where cont_codigo = cc.cont_codigo)) join TBL_SECRETARIA S on "
        "(S.SEC_COD_SEC = C.CONT_COD_SECRETARIA) where cast(F.FUN_CPF_N as varchar(15)) = :CPF and "
        "cast(C.CONT_CODIGO as varchar(15)) = :CONTRATO";

std::string ContractEmployeeSql(int32_t AContract) {
    return std::string("SELECT ") + kEmployee + " FROM TBL_CONTRATO WHERE CONT_CODIGO = " + N(AContract);
}

}  // namespace

// Queries that fill a model name its metadata; the two read by column name give nullptr and the
// column instead.
std::vector<TReportStatement> TPyxHolerithDAO::Statements() {
    return {
        {"payslip verification code", VerificationCodeSql(2000, 1, 1), nullptr, {kCode}},
        // It selects DT_EFETIVO twice; the second column comes as DT_EFETIVO_1, which fills no field, and
        // dt_efetivo1 stays empty.
        {"payslip header", HeaderSql(1, 2000, 1, 1), &THolerithHeader::Meta(), {}, {"dt_efetivo1"}},
        {"payslip lines", DetailSql(2000, 1, 1, 1, 1, 1, 1, 1, 1), &THolerithDetail::Meta()},
        {"payslip employee data", kEmployData, &THolleithEmployeData::Meta()},
        {"contract's employee", ContractEmployeeSql(1), nullptr, {kEmployee}},
    };
}

std::string TPyxHolerithDAO::getVerificationCode(int32_t AYear, int32_t AMonth, int32_t AContract) {
    IDataSetPtr ds = FConnection->GetDataSet(VerificationCodeSql(AYear, AMonth, AContract), true);
    TMemDataSet& rows = ds->DataSet();
    if (rows.IsEmpty()) return "";
    rows.First();
    return rows.FieldByName(kCode).AsString();
}

std::unique_ptr<THolerithHeader> TPyxHolerithDAO::getHeader(int32_t AMonth, int32_t AYear, int32_t AType,
                                                            int32_t AContract, const std::string& APaymentType) {
    // Passing false leaves the dataset closed, so that the payment type can be bound before
    // open(). The queries without parameters pass true and are read straight away.
    IDataSetPtr ds = FConnection->GetDataSet(HeaderSql(AMonth, AYear, AType, AContract), false);
    ds->addParameter("PaymentType", TValue::Text(APaymentType));
    ds->open();
    TMemDataSet& rows = ds->DataSet();
    if (rows.IsEmpty()) return nullptr;
    rows.First();
    auto header = std::make_unique<THolerithHeader>();
    TDAOFunctions::FillRecord(*header, rows);
    return header;
}

// The five payment flags tell apart payrolls of the same contract and month; they correspond to
// the columns of the same names that the header query returns.
IHolerithDetaillList TPyxHolerithDAO::getDetail(int32_t AYear, int32_t AMonth, int32_t AType, int32_t AContract,
                                                int32_t AMensal, int32_t AFerias, int32_t AAfastado, int32_t ARescisao,
                                                int32_t ADecTerc) {
    IDataSetPtr ds = FConnection->GetDataSet(
        DetailSql(AYear, AMonth, AType, AContract, AMensal, AFerias, AAfastado, ARescisao, ADecTerc), true);
    TMemDataSet& rows = ds->DataSet();
    if (rows.IsEmpty()) return nullptr;
    rows.First();
    auto list = std::make_shared<THolerithDetaillList>();
    list->FHolerithDetails = TDAOFunctions::FillArray<THolerithDetail>(rows);
    return list;
}

// The query casts both key columns to varchar, so the comparison is between texts: contract 57 is
// bound as "57", and ACPF must be written as the cast column renders it. Of a contract's
// TBL_CONTRATO_CARGO rows, the one with the highest TRA_CODIGO supplies the secretariat.
std::unique_ptr<THolleithEmployeData> TPyxHolerithDAO::getEmployData(const std::string& ACPF, int32_t AContract) {
    IDataSetPtr ds = FConnection->GetDataSet(kEmployData, false);
    ds->addParameter("CPF", TValue::Text(ACPF));
    ds->addParameter("CONTRATO", TValue::Text(N(AContract)));
    ds->open();
    TMemDataSet& rows = ds->DataSet();
    if (rows.IsEmpty()) return nullptr;
    rows.First();
    auto data = std::make_unique<THolleithEmployeData>();
    TDAOFunctions::FillRecord(*data, rows);
    return data;
}

std::optional<int32_t> TPyxHolerithDAO::ContractEmployee(int32_t AContract) {
    IDataSetPtr ds = FConnection->GetDataSet(ContractEmployeeSql(AContract), true);
    TMemDataSet& rows = ds->DataSet();
    if (rows.IsEmpty()) return std::nullopt;
    rows.First();
    const TField f = rows.FieldByName(kEmployee);
    // A contract that exists but has no employee gives the same empty result as a missing one,
    // instead of a number made out of NULL.
    if (f.IsNull()) return std::nullopt;
    return f.AsInteger();
}
