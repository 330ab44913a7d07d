#include "Zedirivez/Horse/ezavodo/EzavodoUnits.h"

#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/AccessToken.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/ServerConfig.h"

#include <atomic>
#include <stdexcept>

namespace ezavodounits {

std::atomic<uint64_t> gChecks{0};

// The login of a request, or of its copy, into the context; a failure is kept for the run, whose connection it is.
template <class TRequest>
void ReadLogin(TEzavodoContext& AContext, const TRequest& ARequest) {
    try {
        AContext.Connection = TLibFunctionsDatabase::ConnectionParams(ARequest);
        AContext.ConnectionFailure.clear();
    } catch (const std::exception& e) {
        AContext.Connection.reset();
        AContext.ConnectionFailure = e.what();
    }
}

}  // namespace ezavodounits

uint64_t TEzavodoUnits::Checks() { return ezavodounits::gChecks.load(); }

TEzavodoContext TEzavodoUnits::ForCopy(const TEzavodoContext& AContext, const TRequestContent& ACopy) {
    TEzavodoContext copy = AContext;
    ezavodounits::ReadLogin(copy, ACopy);
    return copy;
}

TEzavodoContext TEzavodoUnits::Guard(horse::THorseRequest& Req, const std::string& AUnit, const std::string& ATitle) {
    TEzavodoContext context;
    context.Subject = TAccessToken::SubjectOf(TRequestRef(Req));
    context.Entity = TAccessToken::SubjectInt(context.Subject, "entCodigo");
    context.User = TAccessToken::SubjectInt(context.Subject, "index");
    context.Unit = AUnit;
    ezavodounits::ReadLogin(context, Req);
    try {
        CheckUnitOf(context.Entity, AUnit, *TLibFunctionsDatabase::newConnection());
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{ATitle, AUnit, e.what()}, TServerSettings::ShowLogs);
        context.Refusal = e.what();
    }
    return context;
}

void TEzavodoUnits::CheckUnit(TRequestRef ARequest, const std::string& AUnit, const IConnectionPtr& AConnection) {
    IConnectionPtr connection = AConnection;
    if (!connection) connection = TLibFunctionsDatabase::newConnection();
    CheckUnit(ARequest, AUnit, *connection);
}

void TEzavodoUnits::CheckUnit(TRequestRef ARequest, const std::string& AUnit, IConnection& AConnection) {
    CheckUnitOf(TAccessToken::EntityOf(ARequest), AUnit, AConnection);
}

void TEzavodoUnits::CheckUnitOf(int32_t AEntity, const std::string& AUnit, IConnection& AConnection) {
    ++ezavodounits::gChecks;
    if (AEntity <= 0 || AUnit.empty()) throw std::runtime_error(kForeignUnit);
    auto ds = AConnection.GetDataSet(
        "SELECT COUNT(*) AS TOTAL FROM PYX_ENTIDADE_SEFIP WHERE ES_CODIGO = :ENTIDADE AND CODIGO_UG = :CODIGO_UG", false);
    ds->addParameter("ENTIDADE", TValue::Int(AEntity));
    ds->addParameter("CODIGO_UG", TValue::Text(AUnit));
    ds->open();
    auto& rows = ds->DataSet();
    rows.First();
    if (rows.Eof() || rows.FieldByName("TOTAL").AsInteger() <= 0) throw std::runtime_error(kForeignUnit);
}

void TEzavodoUnits::CheckUnitsOf(TRequestRef ARequest, const std::string& ASelect, const std::string& AColumn,
                                 IConnection& AConnection) {
    const int32_t entity = TAccessToken::EntityOf(ARequest);
    if (entity <= 0) throw std::runtime_error(kForeignUnit);
    // AColumn comes from model metadata, ASelect from the statement builders.
    auto ds = AConnection.GetDataSet("SELECT COUNT(*) AS TOTAL FROM (" + ASelect + ") SEL WHERE NOT EXISTS (SELECT 1 "
                                     "FROM PYX_ENTIDADE_SEFIP ES WHERE ES.ES_CODIGO = :ENTIDADE AND ES.CODIGO_UG = "
                                     "CAST(SEL." + AColumn + " AS VARCHAR(20)))",
                                     false);
    ds->addParameter("ENTIDADE", TValue::Int(entity));
    ds->open();
    auto& rows = ds->DataSet();
    rows.First();
    if (rows.Eof() || rows.FieldByName("TOTAL").AsInteger() > 0) throw std::runtime_error(kForeignUnit);
}
