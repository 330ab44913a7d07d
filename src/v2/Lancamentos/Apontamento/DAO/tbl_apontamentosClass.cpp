/*
 * Tells whether a time entry falls in a month that already has a payroll: the text of the entry's
 * start becomes a year and a month, and one query on TBL_FLPAGTO looks for a row of that contract
 * in them.
 */
#include "src/v2/Lancamentos/Apontamento/DAO/tbl_apontamentosClass.h"

#include "platform/text/BrFormat.h"

#include <string>

// The start stays 0, the TDateTime day zero of 30 December 1899, when the text does not parse;
// "31/03/2024 23:59:59" gives 2024 and 3.
void TTblApontamentosDAOClass::StartMonth(const TTblApontamentosModelClass& AModel, int& AYear, int& AMonth) {
    TDateTime start = 0;
    if (!TBrFormat::TryStrToDateTime(AModel.FINICIO, start)) start = 0;
    int day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    TBrFormat::DecodeDateTime(start, AYear, AMonth, day, hour, minute, second, msec);
}

bool TTblApontamentosDAOClass::GetFolhaGerada(const TTblApontamentosModelClass& AModel, IConnection& AConnection) {
    int year = 0, month = 0;
    StartMonth(AModel, year, month);
    // Every value is an integer of the model, never text of the request.
    const std::string statement = " SELECT        1 FOLHA  FROM TBL_FLPAGTO FPG  WHERE FPG.TIPO = 1    AND FPG.COD_CONTR =  " +
                                  std::to_string(AModel.FMATRICULA) + "   AND FPG.ANO = " + std::to_string(year) +
                                  "   AND FPG.MES = " + std::to_string(month);
    auto ds = AConnection.GetDataSet(statement, true);
    return ds && !ds->DataSet().IsEmpty();
}
