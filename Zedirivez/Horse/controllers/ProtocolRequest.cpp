/*
 * Saves protocol records through TStatusProtocolDAO and tells the requesting user about each
 * update. The two UpdateProtocol forms, one for a live request and one for a kept snapshot, share
 * a path: save the record, read the entity from the request's context, and pass on to Notify.
 * Notify builds the document with Notice and hands it to TWebSocketMessage, which queues it, so
 * the caller doesn't wait for the hub. The save comes first, so a user isn't told of a state that
 * failed to be stored.
 */
#include "Zedirivez/Horse/controllers/ProtocolRequest.h"

#include "Zedirivez/Horse/DAO/statusProtocol.h"
#include "Zedirivez/Horse/controllers/WebSocketMessage.h"
#include "Zedirivez/Horse/middlewares/xvDadosCompetencia.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "platform/text/TextUtil.h"

using json = nlohmann::ordered_json;
using platform::text::IsBlank;
using platform::text::Lower;

namespace {

void Notify(TRequestContent& req, TTblProtocoloRequisicoes& AProtocol, const std::string& AToken, int AEntity,
            TtypeProcesso AtypeProcesso, TtypeMessage AtypeMessage, bool ASaveMensage) {
    // Looks for the quoted key as text anywhere in the body, whatever its letter case, and doesn't
    // read its value: the key with false also silences the notice.
    if (Lower(req.body).find("\"ignoresocket\"") != std::string::npos) return;
    try {
        json notice = TProtocolRequestController::Notice(req, AProtocol, AToken, AEntity, AtypeProcesso, AtypeMessage,
                                                         ASaveMensage);
        // The replace handler puts a substitute character in place of bytes that aren't valid
        // UTF-8; the default handler would throw and the notice would be lost.
        TWebSocketMessage::doWsMessage(notice.dump(-1, ' ', false, json::error_handler_t::replace));
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"UpdateProtocol-xvSocket.SendMessage", e.what()}, true);
    }
}

}  // namespace

std::unique_ptr<TTblProtocoloRequisicoes> TProtocolRequestController::initializeProtocol(THorseRequest& req) {
    auto record = std::make_unique<TTblProtocoloRequisicoes>();
    record->FToken = req.Headers().Get("authorization");
    record->Frequest_content = std::make_shared<TRequestContent>(&req, true);
    // The record may outlive the handler, so its content must let go of the live request before
    // the record is handed out.
    record->Frequest_content->DetachRequest();
    IConnectionPtr connection = TLibFunctionsDatabase::newConnection(req);
    TStatusProtocolDAO(connection).AppendEditRecord(*record);
    return record;
}

std::unique_ptr<TTblProtocoloRequisicoes> TProtocolRequestController::GetProtocol(const std::string& AID,
                                                                                  IConnectionPtr AConnection) {
    if (!AConnection) AConnection = TLibFunctionsDatabase::newConnection();
    return TStatusProtocolDAO(AConnection).GetProtocol(AID);
}

json TProtocolRequestController::Notice(const TRequestContent& req, const TTblProtocoloRequisicoes& AProtocol,
                                        const std::string& AToken, int AEntity, TtypeProcesso AtypeProcesso,
                                        TtypeMessage AtypeMessage, bool ASaveMensage) {
    TUserInfo user = TLibFunctionsDatabase::GetUserInfo(AToken, true);
    std::string value;
    json notice = json::object();
    notice["typeMessage"] = std::to_string(static_cast<int>(AtypeMessage));
    // The record's status doubles as the notice's variant. ParamsFromNotice reads 0 and 1 as info,
    // 2 as success and 4 as danger; another status leaves the variant type at its initial value.
    notice["variant"] = std::to_string(AProtocol.Fstatus);
    notice["typeProcess"] = std::to_string(static_cast<int>(AtypeProcesso));
    // Left out when there is no positive entity, so the receiver keeps its own initial value
    // instead of reading a 0.
    if (AEntity > 0) notice["internalEntity"] = std::to_string(AEntity);
    notice["sendTo"] = user.FUser;
    notice["sistema"] = std::to_string(user.FInternalSystem);
    // Files, report calls and callbacks are marked for storing even when the caller didn't ask.
    // Otherwise the key is absent rather than false.
    if (ASaveMensage || AtypeProcesso == TtypeProcesso::tpFile || AtypeProcesso == TtypeProcesso::tpCallReport ||
        AtypeProcesso == TtypeProcesso::tpCallBack)
        notice["armazena"] = true;
    notice["prefix-user"] = req.header.TryGetValue("prefix-user", value) ? value : std::string();
    notice["alias"] = req.header.TryGetValue("alias", value) ? value : std::string();
    notice["message"] = TReturnDefault::getReturn(true, AProtocol.ToJsonstring(), "");
    return notice;
}

void TProtocolRequestController::UpdateProtocol(TRequestContent& req, TTblProtocoloRequisicoes& AProtocol,
                                                IConnectionPtr AConnection, TtypeProcesso AtypeProcesso,
                                                TtypeMessage AtypeMessage, bool ASaveMensage) {
    if (!AConnection) AConnection = TLibFunctionsDatabase::newConnection();
    TStatusProtocolDAO(AConnection).AppendEditRecord(AProtocol);
    const TXvDadosCompetencia ctx = GetDadosCompetencia(TRequestRef(req));
    // The token of the request's context decides who is told; the one kept in the record serves
    // when the context has none.
    const std::string token = IsBlank(ctx.Ftoken) ? AProtocol.FToken : ctx.Ftoken;
    Notify(req, AProtocol, token, ctx.Fentidade, AtypeProcesso, AtypeMessage, ASaveMensage);
}

void TProtocolRequestController::UpdateProtocol(THorseRequest& req, TTblProtocoloRequisicoes& AProtocol,
                                                IConnectionPtr AConnection, TtypeProcesso AtypeProcesso,
                                                TtypeMessage AtypeMessage, bool ASaveMensage) {
    if (!AConnection) AConnection = TLibFunctionsDatabase::newConnection();
    TStatusProtocolDAO(AConnection).AppendEditRecord(AProtocol);
    // Notify takes a TRequestContent, so the live request is copied into one. Unlike the other
    // overload, this one addresses the notice with the record's token alone.
    TRequestContent snapshot(&req, true);
    snapshot.DetachRequest();
    const TXvDadosCompetencia ctx = GetDadosCompetencia(TRequestRef(req));
    Notify(snapshot, AProtocol, AProtocol.FToken, ctx.Fentidade, AtypeProcesso, AtypeMessage, ASaveMensage);
}
