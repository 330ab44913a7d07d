/*
 * Cancels submissions at eZavodo first and then marks them cancelled in the local database. A
 * request first takes a worker slot for the eZavodo peer, then a connection, then the checked
 * context and the list of cancellations built from the body. Each item goes out through
 * eZavodoSend, and CancelLocally runs only once the remote side has accepted it or answered that
 * it holds no such record. Any other failure ends the loop, is written to the submission log and
 * is answered with a 400.
 */
#include "src/v2/eZavodo/AtosPessoal/Controller/CancelaTransmissaoDTOClass.h"

#include "RadOzar/VarsPYXClass.h"
#include "Zedirivez/Horse/ezavodo/EzavodoPayload.h"
#include "Zedirivez/Horse/ezavodo/EzavodoUnits.h"
#include "Zedirivez/Horse/ezavodo/ezavodo_configControllerClass.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/PeerWorkers.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/text/TextUtil.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/RemessaLogClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/CancelaTransmissaoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/EZAVODO_REMESSAClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/EZAVODO_REMESSA_CTRClass.h"
#include "src/v2/eZavodo/AtosPessoal/LibraryMapClass.h"

#include <stdexcept>

using json = nlohmann::ordered_json;

namespace {

const char* const kClass = "TCancelaTransmissaoDTO_Controller";
// Serves two cases: the refusal text handed over when the route is registered, and the message of
// the 400 sent when the context or the body cannot be read.
const char* const kEventFailure = "Não foi possível enviar o evento para o sistema eZavodo.";

// Parses with exceptions turned off, so an error text that is not JSON, such as a timeout message,
// gives false instead of throwing. The code must be an integer: {"statusCode":404} gives true,
// {"statusCode":"404"} gives false.
bool IsNotFound(const std::string& AError) {
    json error = json::parse(AError, nullptr, false);
    if (!error.is_object()) return false;
    auto it = error.find("statusCode");
    return it != error.end() && it->is_number_integer() && it->get<int>() == 404;
}

// Both updates use the same submission id and connection: first the control rows, then the
// submission itself with the user and the reason.
void CancelLocally(const TEzavodoContext& AContext, const IConnectionPtr& AConnection,
                   const TCancelaTransmissaoDTO_Model& AModel) {
    TEZAVODO_REMESSA_CTR_DAO::SoftDeleteByRemessa(AConnection, AModel.FID);
    TEZAVODO_REMESSA_DAO::UpdateCancel(AContext.User, AConnection, AModel.FID, AModel.Fjustificativa);
}

}  // namespace

void TCancelaTransmissaoDTO_Controller::RegisterHorse() {
    TAtosPessoalLib::Provide("servicosGerais", ExecuteRequestPOST, TEzavodoUnits::Refusal(kEventFailure));
    // The route takes the local submission and the reason; eZavodo receives the class's body.
    TAtosPessoalLib::TSwaggerAnswer answer;
    answer.Text = "Remessa cancelada com sucesso.";
    answer.Body = {{"type", "object"},
                   {"required", {"id_remessa", "justificativa"}},
                   {"properties",
                    {{"id_remessa", {{"type", "integer"}, {"format", "int32"}, {"description", "a remessa local (EZAVODO_REMESSA.ID)"}}},
                     {"justificativa", {{"type", "string"}}}}},
                   {"example", {{"id_remessa", 1}, {"justificativa", "Enviada em duplicidade"}}}};
    answer.Description = "Cancela no eZavodo a remessa id_remessa, da entidade do token, com a justificativa, e a "
                         "marca cancelada aqui.";
    TAtosPessoalLib::RegisterSwagger({&TCancelaTransmissaoDTO_Model::Meta()}, "atospessoal", "servicosGerais",
                                     "cancelamentoremessa", ":codigo_ug", TTipoRequisicao::trPost, answer);
}

// Builds and sends the one cancellation call. A failure is logged and rethrown unchanged, because
// the caller needs the original text to recognise a 404.
TEzavodoRetornoList TCancelaTransmissaoDTO_Controller::eZavodoSend(const TEzavodoContext& AContext,
                                                                   TRequestRef ARequest,
                                                                   const TCancelaTransmissaoDTO_Model& AModel) {
    try {
        TRecSendRequest request;
        request.TipoRequisicao = TTipoRequisicao::trPost;
        // The unit is percent-encoded because it goes into a query value, where characters such as
        // "&" or a space would break the URL.
        request.EndPoint = "/servicosGerais/cancelarPorCodigoRegistroInformacao?identificadorUnidadeGestora=" +
                           platform::text::PercentEncode(AContext.Unit);
        // Written as eZavodo reads its bodies: "/" as "\/", characters outside ASCII as \uXXXX escapes.
        request.Body = TEzavodoPayload::Write(AModel.ToJson());
        // The end point ends in a query value, so a slash added after it would become part of the
        // unit identifier.
        request.TerminarComBarra = false;
        return TEzavodoConfigControllerClass::send(AContext, ARequest, request, true);
    } catch (const std::exception& e) {
        TAtosPessoalLib::PrintLogEx(std::string(kClass) + ".eZavodoSend", e.what(), TServerSettings::ShowLogs);
        throw;
    }
}

void TCancelaTransmissaoDTO_Controller::ExecuteRequestPOST(THorseRequest& ARequest, THorseResponse& AResponse) {
    // Taken before the connection is opened, so a refused request costs no database work. The slot
    // stays in scope until the handler returns.
    TPeerWorkers::TSlot slot(kEzavodoPeer);
    if (!slot.Taken()) {
        TPeerWorkers::Refuse(AResponse, kEzavodoPeer);
        return;
    }
    IConnectionPtr connection = TLibFunctionsDatabase::newConnection(ARequest);
    TVarsPYX vars(connection);
    // Whom the cancellation acts for, as the route's guard read and checked it.
    std::shared_ptr<const TEzavodoContext> context;
    std::unique_ptr<TCancelaTransmissaoDTO_List> list;
    // Failures in this block are answered with their own text and write no submission-log row,
    // since nothing has been sent to eZavodo yet.
    try {
        context = TEzavodoUnits::Of(ARequest);
        list = TCancelaTransmissaoDTO_DAO::GetList(connection, *context, ARequest.Body());
    } catch (const std::exception& e) {
        AResponse.Send(TReturnDefault::getReturn(false, e.what(), kEventFailure))
            .Status(400);
        return;
    }
    // Declared outside the try so that the outer catch can log it. It stays empty when no call to
    // eZavodo has failed.
    std::string ezavodoError;
    try {
        for (auto& item : list->ModelList()) {
            const auto& model = static_cast<const TCancelaTransmissaoDTO_Model&>(*item);
            try {
                eZavodoSend(*context, ARequest, model);
            } catch (const std::exception& e) {
                ezavodoError = e.what();
                // A 404 falls through to the local cancellation, while anything else leaves the
                // loop, so later items are not attempted.
                if (!IsNotFound(ezavodoError)) throw;
            }
            // Must stay after the remote call: done earlier, a refused cancellation would leave
            // the submission marked cancelled here while eZavodo still holds it.
            CancelLocally(*context, connection, model);
        }
        AResponse.Send(TReturnDefault::getReturn(true, "Remessa cancelada com sucesso.", "")).Status(200);
    } catch (const std::exception& e) {
        const std::string message = e.what();
        // The caller receives the items built from the eZavodo answer, while the exception text
        // itself goes only to the log.
        TReturnError items = TRemessaLog_Controller::GetErrRemessaLog(connection, -1, "", "CANCELAR REMESSA",
                                                                      ezavodoError, context->User);
        TAtosPessoalLib::PrintLogEx(std::string(kClass) + ".ExecuteRequestPOST", message, TServerSettings::ShowLogs);
        AResponse.Send(TReturnDefault::getReturn(false, items.error(TCastJson::tcJson),
                                                 "Não foi possível cancelar a remessa no sistema e-Zavodo"))
            .Status(400);
    }
}
