#include "Zedirivez/Horse/ezavodo/EzavodoUnits.h"

#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/AccessToken.h"

#include <stdexcept>

void TEzavodoUnits::CheckUnit(TRequestRef ARequest, const std::string& AUnit, const IConnectionPtr& AConnection) {
    const int32_t entity = TAccessToken::EntityOf(ARequest);
    if (entity <= 0 || AUnit.empty()) throw std::runtime_error(kForeignUnit);
    IConnectionPtr connection = AConnection;
    if (!connection) connection = TLibFunctionsDatabase::newConnection();
    auto ds = connection->GetDataSet(
        "SELECT COUNT(*) AS TOTAL FROM PYX_ENTIDADE_SEFIP WHERE ES_CODIGO = :ENTIDADE AND CODIGO_UG = :CODIGO_UG", false);
    ds->addParameter("ENTIDADE", TValue::Int(entity));
    ds->addParameter("CODIGO_UG", TValue::Text(AUnit));
    ds->open();
    auto& rows = ds->DataSet();
    rows.First();
    if (rows.Eof() || rows.FieldByName("TOTAL").AsInteger() <= 0) throw std::runtime_error(kForeignUnit);
}
