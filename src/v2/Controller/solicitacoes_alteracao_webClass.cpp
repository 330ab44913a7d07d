/*
 * Guards the saves of change requests and announces the saved ones. AdmitSave runs on the raw
 * request and compares the employee named in each item with the one in the portal token;
 * ValidateSave then checks in the database who owns a row about to be overwritten. AfterSave
 * builds the notice and leaves it in the model's Notice field, and AfterCommit sends it from
 * there. That field is the only link between the last two, so the model has to live until after
 * the commit.
 */
#include "src/v2/Controller/solicitacoes_alteracao_webClass.h"
#include "Zedirivez/Constants/NoValue.h"

#include "Zedirivez/Horse/controllers/WebSocketMessage.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibRtti.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/XvServer.h"
#include "platform/web/Horse.h"
#include "src/v2/Controller/tbl_entidadeClass.h"
#include "src/v2/Model/PortalOwner.h"
#include "src/v2/Model/solicitacoes_alteracao_webClass.h"

#include <stdexcept>
#include <vector>

using json = nlohmann::ordered_json;

namespace {

const char* const kOthersRequest = "Token do portal do servidor só acessa as solicitações do seu próprio servidor.";

using TRequest = TSolicitacoesAlteracaoWebModelClass;

// The request body as the notice carries it: compact JSON when it is JSON, else the text as it came.
std::string BodyText(TRequestRef req) {
    // Without a live request there is no body to carry, and the notice gets an empty message.
    if (!req.IsLive()) return "";
    if (const json* body = req.live->JsonBody()) return body->dump();
    return req.live->Body();
}

// The employee of a portal token's request; nothing for any other token.
std::optional<int32_t> PortalEmployee(TRequestRef req) {
    // The probe is never saved: it only takes the identity from the request, so that the ownership
    // rule can be asked before a real model exists.
    TRequest probe;
    probe.SetHashCode(req);
    return portal_owner::Employee(probe);
}

}  // namespace

const TSolicitacoesAlteracaoWebControllerClass& TSolicitacoesAlteracaoWebControllerClass::Hooks() {
    static const TSolicitacoesAlteracaoWebControllerClass hooks;
    return hooks;
}

json TSolicitacoesAlteracaoWebControllerClass::Notice(const std::string& ABody, int AEntCodigo, int AInternalEntity) {
    json notice;
    notice["typeMessage"] = std::to_string(static_cast<int>(TtypeMessage::tmGroup));
    notice["variant"] = "0";
    notice["typeProcess"] = "0";
    notice["entCodigo"] = std::to_string(AEntCodigo);
    // Codes travel as text: entity 5 with internal entity 1 gives "5" and "1", while an internal
    // entity of 0 leaves the member out.
    if (AInternalEntity > 0) notice["internalEntity"] = std::to_string(AInternalEntity);
    notice["sistema"] = "3";
    notice["internalSystem"] = "3";
    notice["alias"] = "alteracaoCadastral";
    notice["message"] = TReturnDefault::getReturn(true, ABody, "");
    return notice;
}

void TSolicitacoesAlteracaoWebControllerClass::AfterSave(TRequestRef req, TModelBase& AModel,
                                                         IConnection& AConnection) const {
    auto& request = static_cast<TRequest&>(AModel);
    // Drops whatever the model already held, so that a failure below cannot leave an older notice
    // to be sent.
    request.Notice.clear();
    try {
        const std::string body = BodyText(req);
        // The first entity, unfiltered and unpaged whatever the request's keys say, in the save's own
        // transaction. The connection is the caller's: borrowed, not owned.
        IConnectionPtr borrowed(std::shared_ptr<IConnection>(), &AConnection);
        auto entities = TTblEntidadeControllerClass::listNoPaginate(TRequestRef(), borrowed);
        if (!entities || entities->Count() == 0) throw std::runtime_error("Nenhuma entidade cadastrada.");
        const int internalEntity = entities->model(0).Fent_codigo;
        request.Notice = Notice(body, TXvServer::getCodigoEntidade(), internalEntity).dump();
    } catch (const std::exception& e) {
        // An empty Notice is the sign by which AfterCommit knows that there is nothing to send.
        request.Notice.clear();
        TLibFunctions::PrintLogs(Tlogs{"UpdateProtocol-xvSocket.SendMessage", e.what()}, true);
    }
}

void TSolicitacoesAlteracaoWebControllerClass::AfterCommit(TRequestRef, TModelBase& AModel) const {
    auto& request = static_cast<TRequest&>(AModel);
    if (request.Notice.empty()) return;
    TWebSocketMessage::doWsMessage(request.Notice);
    // Emptied after sending, so that a second call for the same model sends nothing.
    request.Notice.clear();
}

bool TSolicitacoesAlteracaoWebControllerClass::AdmitSave(horse::THorseRequest& req, horse::THorseResponse& res) const {
    const auto employee = PortalEmployee(req);
    if (!employee) return true;
    const json* body = req.JsonBody();
    std::vector<const json*> items;
    // A batch is a body whose modelArray is an array; with any other body, the body itself is the
    // single item.
    if (body) {
        auto batch = body->find("modelArray");
        if (batch != body->end() && batch->is_array())
            for (auto& item : *batch) items.push_back(&item);
        else items.push_back(body);
    }
    // No body, or an empty batch, names no employee and is refused for a portal token.
    bool own = !items.empty();
    for (const json* item : items) {
        TRequest probe;
        try {
            TLibRtti::FillFromJson(probe, *item);
        } catch (const std::exception&) {
            // An item that cannot be read into the model counts as another employee's, so one bad
            // item refuses the whole batch.
            own = false;
        }
        if (probe.FFUN_CODIGO != *employee) own = false;
    }
    if (own) return true;
    res.Send(TReturnDefault::getReturn(false, kOthersRequest, "")).Status(401);
    return false;
}

TReturnError TSolicitacoesAlteracaoWebControllerClass::ValidateSave(TRequestRef req, TModelBase& AModel,
                                                                    IConnection& AConnection) const {
    TReturnError result;
    result.New();
    const auto employee = PortalEmployee(req);
    const auto& request = static_cast<const TRequest&>(AModel);
    // Tokens other than the portal's are not limited here, and a request without an id overwrites
    // no row.
    if (!employee || request.Fid == static_cast<int32_t>(TReturnDefault::NoValue)) return result;
    // A portal token rewrites its own employee's requests only; the row is read in the save's transaction.
    auto found = AConnection.GetValueFromSql(
        "SELECT COUNT(*) AS N FROM SOLICITACOES_ALTERACAO_WEB WHERE ID = " + std::to_string(request.Fid) +
        " AND COALESCE(FUN_CODIGO, " + std::to_string(kNoValue) + ") <> " + std::to_string(*employee));
    // The count is of rows with this id that belong to someone else. If row 7 has employee 2 and
    // the token has employee 1, N is 1 and the save is refused; an id not in the table gives 0 and
    // passes. A row without an employee counts as someone else's through COALESCE. A result
    // without N is refused as well.
    auto n = found.find("N");
    if (n == found.end() || n->second.ToInt64() != 0) {
        result.status = false;
        result.add(nullptr, "id", kOthersRequest);
    }
    return result;
}
