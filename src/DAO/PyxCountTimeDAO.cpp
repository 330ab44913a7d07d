/*
 * Queries a stored procedure for one employee and maps its rows into a shared list. CountTimeSql
 * builds the text for both getCountTime and Statements(), so the tests check what is really run.
 */
#include "src/DAO/PyxCountTimeDAO.h"

#include "Zedirivez/Horse/DAO/DAOFunctions.h"

namespace {

std::string CountTimeSql(int32_t AEmployee) {
    return "SELECT fun_codigo , datainicio , datafim , discriminacao , codcargo , cargo , auxcontrato , nome , cpf , "
           "rg_num , rg_ser , anos , meses , dias , totalano , totalmes , totaldia , totaldia_efetivos , total_tempo "
           "FROM SP_RH_REL_CONTAGEMTEMPO( " + std::to_string(AEmployee) + " , CURRENT_DATE)";
}

}  // namespace

std::vector<TReportStatement> TPyxCountTimeDAO::Statements() {
    return {{"service-time count", CountTimeSql(1), &TCountTimeModel::Meta()}};
}

IPyxCountTimelList TPyxCountTimeDAO::getCountTime(int32_t AEmployee) {
    IDataSetPtr ds = FConnection->GetDataSet(CountTimeSql(AEmployee), true);
    TMemDataSet& rows = ds->DataSet();
    // No rows give a null pointer, not an empty list, so callers must test the result.
    if (rows.IsEmpty()) return nullptr;
    rows.First();
    auto list = std::make_shared<TPyxCountTimelList>();
    list->FCountTimeModels = TDAOFunctions::FillArray<TCountTimeModel>(rows);
    return list;
}
