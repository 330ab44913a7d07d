#include "src/DAO/PyxCountTimeDAO.h"

#include "Zedirivez/Horse/DAO/DAOFunctions.h"

IPyxCountTimelList TPyxCountTimeDAO::getCountTime(int32_t AEmployee) {
    IDataSetPtr ds = FConnection->GetDataSet(
        "SELECT fun_codigo , datainicio , datafim , discriminacao , codcargo , cargo , auxcontrato , nome , cpf , "
        "rg_num , rg_ser , anos , meses , dias , totalano , totalmes , totaldia , totaldia_efetivos , total_tempo "
        "FROM SP_RH_REL_CONTAGEMTEMPO( " + std::to_string(AEmployee) + " , CURRENT_DATE)",
        true);
    TMemDataSet& rows = ds->DataSet();
    if (rows.IsEmpty()) return nullptr;
    rows.First();
    auto list = std::make_shared<TPyxCountTimelList>();
    list->FCountTimeModels = TDAOFunctions::FillArray<TCountTimeModel>(rows);
    return list;
}
