/*
 * Establishes for whom an eZavodo request acts and refuses units that do not belong to the
 * caller's entity. A guarded route builds one context from the token, the login and the checked
 * unit, stores it in the request's slot and then runs the handler, which gets it back through Of.
 * When the slot is empty, Of builds and stores the context itself, so later calls do not repeat
 * the check. Background runs take a copy with the login read anew. The single-unit checks all end
 * in CheckUnitOf, which also feeds the shared counter; CheckUnitsOf tests a whole result set with
 * one query.
 */
#include "Zedirivez/Horse/ezavodo/EzavodoUnits.h"

#include "Zedirivez/Horse/controllers/WebSocketMessage.h"

#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/AccessToken.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/PeerWorkers.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"

#include <atomic>
#include <optional>
#include <stdexcept>

namespace ezavodounits {

// Atomic because requests on different threads add to it.
std::atomic<uint64_t> gChecks{0};

// The login of a request, or of its copy, into the context; a failure is kept for the run, whose connection it is.
template <class TRequest>
void ReadLogin(TEzavodoContext& AContext, const TRequest& ARequest) {
    try {
        AContext.Connection = TLibFunctionsDatabase::ConnectionParams(ARequest);
        // The context may be a copy that already carries a failure or a connection from before, so
        // each outcome clears the other's field.
        AContext.ConnectionFailure.clear();
    } catch (const std::exception& e) {
        AContext.Connection.reset();
        AContext.ConnectionFailure = e.what();
    }
}

// The caller of a request: its verified subject, entity, user and login.
TEzavodoContext Caller(horse::THorseRequest& Req) {
    // A login that cannot be read does not stop this method: the context is still returned, with
    // the reason in ConnectionFailure.
    TEzavodoContext context;
    context.Subject = TAccessToken::SubjectOf(TRequestRef(Req));
    context.Entity = TAccessToken::SubjectInt(context.Subject, "entCodigo");
    context.User = TAccessToken::SubjectInt(context.Subject, "index");
    ReadLogin(context, Req);
    return context;
}

}  // namespace ezavodounits

uint64_t TEzavodoUnits::Checks() { return ezavodounits::gChecks.load(); }

// Entity, user and unit are carried over without a new check; only the login and the addressee are
// taken from the copy.
TEzavodoContext TEzavodoUnits::ForCopy(const TEzavodoContext& AContext, TRequestContent& ACopy) {
    TEzavodoContext copy = AContext;
    ezavodounits::ReadLogin(copy, ACopy);
    try {
        copy.Hub = std::make_shared<const TWebSocketAddressee>(TWebSocketMessage::AddresseeOf(ACopy));
    } catch (const std::exception& e) {
        // Each notice then reads the copy itself, and logs why it cannot.
        TLibFunctions::PrintLogs(Tlogs{"[TEzavodoUnits.ForCopy]", e.what()}, TServerSettings::ShowLogs);
        copy.Hub.reset();
    }
    return copy;
}

TEzavodoContext TEzavodoUnits::Guard(horse::THorseRequest& Req, const std::string& AUnit, const std::string& ATitle) {
    TEzavodoContext context = ezavodounits::Caller(Req);
    try {
        // The check runs on a connection of its own, not on the caller's login. The temporary
        // pointer lives until the call returns, which keeps the connection open for the query.
        CheckUnitOf(context.Entity, AUnit, *TLibFunctionsDatabase::newConnection());
    } catch (const std::exception& e) {
        if (!ATitle.empty()) TLibFunctions::PrintLogs(Tlogs{ATitle, AUnit, e.what()}, TServerSettings::ShowLogs);
        // Rethrown as it is, so callers get the original type and message.
        throw;
    }
    // Set only after the check has passed, so a context with a unit always means a checked one.
    context.Unit = AUnit;
    return context;
}

horse::THorseHandler TEzavodoUnits::Guarded(std::string AUnitParam, std::string AVersion,
                                            horse::THorseHandler AHandler, TUnitRefusal ARefuse) {
    // Raised when the route is registered; an empty function would otherwise fail only when the
    // first refusal had to be answered.
    if (!ARefuse) throw std::invalid_argument("[TEzavodoUnits.Guarded] a guarded route needs its refusal");
    return [unitParam = std::move(AUnitParam), version = std::move(AVersion), handler = std::move(AHandler),
            refuse = std::move(ARefuse)](horse::THorseRequest& Req, horse::THorseResponse& Res) {
        std::optional<TEzavodoContext> context;
        try {
            // Without a unit parameter the caller is still read, but no unit is checked and Unit
            // stays empty.
            context = unitParam.empty() ? ezavodounits::Caller(Req)
                                        : Guard(Req, Req.Params().Get(unitParam), "[TEzavodoUnits.Guarded]");
        } catch (const std::exception& e) {
            // Logged by Guard; the route's own failure form answers it, and nothing of the route runs.
            refuse(Req, Res, e.what());
            return;
        }
        // The version has to be set now, because the context becomes const once it is kept.
        context->Version = version;
        Keep(Req, std::make_shared<const TEzavodoContext>(std::move(*context)));
        // Called outside the try block, so an exception of the handler is not answered as a
        // refused unit.
        handler(Req, Res);
    };
}

horse::THorseHandler TEzavodoUnits::Route(std::string AUnitParam, horse::THorseHandler AHandler, TUnitRefusal ARefuse) {
    // The slot is the outer layer and the guard runs inside it, so the unit check is made under
    // the slot too.
    return TPeerWorkers::Bound(kEzavodoPeer,
                               Guarded(std::move(AUnitParam), "v2", std::move(AHandler), std::move(ARefuse)));
}

TUnitRefusal TEzavodoUnits::Refusal(std::string AFailure) {
    return [failure = std::move(AFailure)](horse::THorseRequest&, horse::THorseResponse& Res, const std::string& ARefusal) {
        Res.Send(TReturnDefault::getReturn(false, ARefusal, failure)).Status(400);
    };
}

void TEzavodoUnits::Keep(horse::THorseRequest& Req, std::shared_ptr<const TEzavodoContext> AContext) {
    // The slot must hold exactly this shared pointer type, since InSlot finds nothing under any
    // other.
    Req.Context() = std::move(AContext);
}

namespace ezavodounits {

// The context kept in a request's slot, or none.
std::shared_ptr<const TEzavodoContext> InSlot(const std::any& ASlot) {
    // The pointer form of any_cast gives null for an empty slot or another type, where the
    // reference form would throw.
    const auto* kept = std::any_cast<std::shared_ptr<const TEzavodoContext>>(&ASlot);
    return kept ? *kept : nullptr;
}

// The unit parameter of a request that came by no guard: "codigo_ug", "codigoUG" or "codigoug"; empty when none.
std::string UnitParamOf(const horse::THorseRequest& Req) {
    // The names are tried in this order and the first one present wins.
    std::string unit;
    for (const char* name : {"codigo_ug", "codigoUG", "codigoug"})
        if (Req.Params().TryGetValue(name, unit)) break;
    return unit;
}

}  // namespace ezavodounits

std::shared_ptr<const TEzavodoContext> TEzavodoUnits::Of(horse::THorseRequest& Req) {
    // A kept context is returned even when its Unit is empty, as for a guarded route that names
    // none. Without a kept context, a request with no unit parameter is refused, because Guard
    // then checks an empty unit.
    if (auto kept = ezavodounits::InSlot(Req.Context())) return kept;
    auto context =
        std::make_shared<const TEzavodoContext>(Guard(Req, ezavodounits::UnitParamOf(Req), "[TEzavodoUnits.Of]"));
    Keep(Req, context);
    return context;
}

void TEzavodoUnits::CheckUnit(TRequestRef ARequest, const std::string& AUnit, const IConnectionPtr& AConnection) {
    // The local pointer owns a connection opened here until the check is over. Dereferencing it
    // selects the overload that takes a reference, so this is no recursion.
    IConnectionPtr connection = AConnection;
    if (!connection) connection = TLibFunctionsDatabase::newConnection();
    CheckUnit(ARequest, AUnit, *connection);
}

void TEzavodoUnits::CheckUnit(TRequestRef ARequest, const std::string& AUnit, IConnection& AConnection) {
    CheckUnitOf(TAccessToken::EntityOf(ARequest), AUnit, AConnection);
}

void TEzavodoUnits::CheckUnitOf(int32_t AEntity, const std::string& AUnit, IConnection& AConnection) {
    // Counted before anything can fail, so refused units are included.
    ++ezavodounits::gChecks;
    // These cases are refused without asking the database.
    if (AEntity <= 0 || AUnit.empty()) throw std::runtime_error(kForeignUnit);
    auto ds = AConnection.GetDataSet(
        "SELECT COUNT(*) AS TOTAL FROM PYX_ENTIDADE_SEFIP WHERE ES_CODIGO = :ENTIDADE AND CODIGO_UG = :CODIGO_UG", false);
    ds->addParameter("ENTIDADE", TValue::Int(AEntity));
    ds->addParameter("CODIGO_UG", TValue::Text(AUnit));
    ds->open();
    auto& rows = ds->DataSet();
    rows.First();
    // A count of zero means that the entity does not have the unit: for entity 5 and unit "1001",
    // TOTAL 1 passes and TOTAL 0 raises.
    if (rows.Eof() || rows.FieldByName("TOTAL").AsInteger() <= 0) throw std::runtime_error(kForeignUnit);
}

// Works the other way round from CheckUnitOf: it counts the rows whose unit is not the entity's.
// With rows of units 1001, 1001 and 2002 and an entity that has only 1001, TOTAL is 1 and the call
// raises. A row with a null unit matches nothing and is refused too. ENTIDADE is the only
// parameter bound here, so ASelect must bring no others.
void TEzavodoUnits::CheckUnitsOf(TRequestRef ARequest, const std::string& ASelect, const std::string& AColumn,
                                 IConnection& AConnection) {
    const int32_t entity = TAccessToken::EntityOf(ARequest);
    // Tested first, because a select without rows would otherwise pass even for a request that has
    // no entity.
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
