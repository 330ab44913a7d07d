/*
 * Starts the shared test server and gives the tests their common rows and readers. A test calls
 * ResetPeople first, adds payroll or other rows on top of the people it creates, then reads the
 * HTTP answer through Data and Rows, or the database through Query. The fixture rows use codes
 * 917001 to 917999, which is what the deletes rely on.
 */
#include "tests/tna/Support.h"

#include "Zedirivez/connections/FunctionsDatabase.h"

// One server for the whole executable.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new testing_support::TServerEnvironment);

namespace tna_test {

using testing_support::Sql;

// Opens its own connection and copies every value as text, so the rows outlive the data set.
std::vector<Row> Query(const std::string& sql) {
    auto connection = TLibFunctionsDatabase::newConnection();
    auto ds = connection->GetDataSet(sql, true);
    auto& rows = ds->DataSet();
    std::vector<Row> out;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        Row row;
        for (int i = 0; i < rows.FieldCount(); ++i) row[rows.Fields(i).FieldName()] = rows.Fields(i).AsString();
        out.push_back(row);
    }
    return out;
}

void ResetPeople() {
    // Rows that refer to a contract go first, then contracts, then employees, so no delete leaves
    // a reference behind.
    Sql("DELETE FROM TBL_APONTAMENTOS WHERE MATRICULA BETWEEN 917001 AND 917999");
    Sql("DELETE FROM TBL_FALTAS WHERE CODIGO_CONTRATO BETWEEN 917001 AND 917999");
    Sql("DELETE FROM TBL_CONTR_HEXTRA WHERE COD_CONTR BETWEEN 917001 AND 917999");
    Sql("DELETE FROM TBL_FLPAGTO WHERE COD_CONTR BETWEEN 917001 AND 917999");
    Sql("DELETE FROM TBL_CONTRATO_CARGO WHERE CONT_CODIGO BETWEEN 917001 AND 917999");
    Sql("DELETE FROM TBL_CONTRATO WHERE CONT_CODIGO BETWEEN 917001 AND 917999");
    Sql("DELETE FROM TBL_FUNCIONARIO WHERE FUN_CODIGO BETWEEN 917001 AND 917999");
    Sql("INSERT INTO TBL_FUNCIONARIO (FUN_CODIGO, FUN_NOME, FUN_CPF_N, FUN_PIS_NUM, FUN_NUMERO) VALUES (917001, "
        "'Ana Apontada', '11122233344', '12345678901', NULL)");
    for (int c : {kContract, kOtherContract})
        Sql("INSERT INTO TBL_CONTRATO (CONT_CODIGO, CONT_COD_FUNCIONARIO, CONT_DT_ADMISSAO, CONT_DESABILITADO) VALUES (" +
            std::to_string(c) + ", 917001, '2020-01-02', 0)");
    // The third contract of the same person, closed on 2024-03-15.
    Sql("INSERT INTO TBL_CONTRATO (CONT_CODIGO, CONT_COD_FUNCIONARIO, CONT_DT_ADMISSAO, DATA_ENCERRAMENTO) VALUES (917103, "
        "917001, '2020-01-02', '2024-03-15')");
}

void Payroll(int contract, int year, int month, int tipo) {
    Sql("INSERT INTO TBL_FLPAGTO (TIPO, ANO, MES, COD_CONTR) VALUES (" + std::to_string(tipo) + ", " +
        std::to_string(year) + ", " + std::to_string(month) + ", " + std::to_string(contract) + ")");
}

json Data(const httplib::Result& res) { return testing_support::Body(res)["data"]; }

// Answers an empty array when there is no modelArray.
json Rows(const httplib::Result& res) {
    json data = Data(res);
    return data.is_object() && data.contains("modelArray") ? data["modelArray"] : json::array();
}

}  // namespace tna_test
