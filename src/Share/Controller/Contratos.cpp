/*
 * Serves the contract routes and describes them in the API document. registry binds the paths to
 * the handlers first and then builds the Swagger entries, whose routes are written out again by
 * hand and must be kept equal to the bound ones. Each handler opens a connection for the request,
 * hands it to a TShareVwContratoDAO and wraps the result in the common envelope. Exceptions
 * derived from std::exception end in Fail, so the handlers share one form of error answer.
 */
#include "src/Share/Controller/Contratos.h"

#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/web/Horse.h"
#include "src/Share/DAO/ContratoDAO.h"

#include <string>
#include <tuple>

using json = nlohmann::ordered_json;

namespace {

// Meant for use inside a catch block: it logs under the caller's tag, then answers 400 with the
// fixed text and the exception's message. Database errors and other exceptions get the same
// status.
void Fail(horse::THorseResponse& res, const char* tag, const char* text, const std::exception& e) {
    TLibFunctions::PrintLogs(Tlogs{tag, e.what()}, TServerSettings::ShowLogs);
    res.Send(TReturnDefault::getReturn(false, text, e.what())).Status(400);
}

}  // namespace

void TShareContratosController::registry() {
    // Both list paths lead to one handler. The DAO tells them apart by looking for "assinatura" in
    // the path, so renaming that segment would silently drop the admission limit.
    horse::THorseGroup("api/v1/nimbrel/pyx/share")
        .Get("/vwcontratos/", getVWContratos)
        .Get("/vwcontratos/assinatura/", getVWContratos)
        .Get("/contrato/liquidar/", getContratoPodeLiquidar);

    // The model's definition comes first because the list definition below refers to it through
    // the returned string.
    const std::string contract = TSwaggerDoc::ModelDefinition(TShareVwContrato::Meta());
    TSwaggerDoc::AddDefinition("TShareVwContratoList",
                               {{"type", "object"},
                                {"properties", {{"shareVwContratos", TSwaggerDoc::ArrayOf(contract)},
                                                {"paginacao", TSwaggerDoc::Ref("TPaginacao")}}}});
    const json day = {{"name", "dia"}, {"in", "query"}, {"required", false}, {"type", "string"},
                      {"description", "o dia de referência (dd/mm/aaaa; hoje quando ausente; 30/12/1899, a data "
                                      "zero: o dia 1 da competência dos cabeçalhos exercicio e competencia)"},
                      {"pattern", "^\\d{2}/\\d{2}/\\d{4}$"},
                      {"x-example", "15/03/2024"}};
    // The period of the zero date.
    json period = TSwaggerDoc::PeriodHeaders();
    // Drops the third header, leaving the two used below as period[0] and period[1]. On an array
    // of fewer than three elements erase(2) throws, and registration would stop here.
    period.erase(2);
    for (const auto& [route, summary, description] :
         {std::tuple{"/vwcontratos/", "Contratos ativos", "Os contratos ativos no dia de referência, com cargo e salário."},
          std::tuple{"/vwcontratos/assinatura/", "Contratos ativos admitidos até o mês",
                     "Os contratos ativos no dia de referência admitidos até o fim do seu mês."}}) {
        // Created anew on each turn, because DescribeRoute receives it by std::move and its
        // content cannot be relied on afterwards.
        TRouteDoc doc;
        doc.Summary = summary;
        doc.Description = std::string(description) + " As chaves da consulta com os nomes dos campos filtram.";
        doc.Paged = true;
        doc.Parameters = json::array({day, period[0], period[1]});
        doc.Data = TSwaggerDoc::Ref("TShareVwContratoList");
        TSwaggerDoc::DescribeRoute("get", std::string("api/v1/nimbrel/pyx/share") + route, std::move(doc));
    }
    TRouteDoc settle;
    settle.Summary = "O contrato pode ser liquidado?";
    settle.Description = "Se o contrato contCodigo (ativo, de funcionário habilitado) pode ser liquidado no dia de "
                         "referência: \"True\" ou \"False\".";
    // contCodigo is documented as optional because the handler answers "False" without it rather
    // than an error.
    settle.Parameters = json::array({{{"name", "contCodigo"}, {"in", "query"}, {"required", false}, {"type", "integer"},
                                      {"description", "o contrato (sem ele, \"False\")"}},
                                     {{"name", "respLiquid"}, {"in", "query"}, {"required", false}, {"type", "string"},
                                      {"description", "\"S\": ativo no dia de referência e admitido até o fim do seu mês; "
                                                      "senão, não encerrado antes deste mês"}},
                                     day, period[0], period[1]});
    settle.Data = {{"type", "object"},
                   {"properties",
                    {{"contrato", {{"type", "array"},
                                   {"items", {{"type", "object"},
                                              {"properties", {{"podeLiquidar", {{"type", "string"}, {"enum", {"True", "False"}}}}}}}}}}}}};
    TSwaggerDoc::DescribeRoute("get", "api/v1/nimbrel/pyx/share/contrato/liquidar/", std::move(settle));
}

void TShareContratosController::getVWContratos(horse::THorseRequest& req, horse::THorseResponse& res) {
    try {
        // Opened inside the try, so a failed connection is also answered by Fail.
        TShareVwContratoDAO dao(TLibFunctionsDatabase::newConnection(req));
        auto list = dao.getVwContrato(req);
        // The DAO returns a null list when nothing matches; that is still a success with status
        // 200, not a 404.
        res.Send(TReturnDefault::getReturn(TRequestRef(req), true, list.get(), "")).Status(200);
    } catch (const std::exception& e) {
        Fail(res, "[TContratosController.getVWContratos]", "Falha ao requisitar os contratos.", e);
    }
}

void TShareContratosController::getContratoPodeLiquidar(horse::THorseRequest& req, horse::THorseResponse& res) {
    try {
        // No contract named: no question for the database.
        bool pode = false;
        // This test does not trim. A value made only of blanks gets past it and opens a
        // connection, but the DAO trims it and returns false without running a query.
        if (!req.Query().Get("contCodigo").empty()) {
            TShareVwContratoDAO dao(TLibFunctionsDatabase::newConnection(req));
            pode = dao.getContratoPodeLiquidar(req);
        }
        // The answer is the text "True" or "False", not a JSON boolean, as the documented enum
        // requires. The inner braces make a one-key object inside the array; with one pair fewer,
        // the key and value would become a nested array of two strings.
        json answer = {{"contrato", json::array({{{"podeLiquidar", pode ? "True" : "False"}}})}};
        res.Send(TReturnDefault::getReturn(TRequestRef(req), true, &answer, "")).Status(200);
    } catch (const std::exception& e) {
        Fail(res, "[TShareContratosController.getContratoPodeLiquidar]", "Falha ao requisitar o contrato", e);
    }
}
