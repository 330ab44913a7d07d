#include "src/Controller/IpcLoteController.h"

#include "Zedirivez/Horse/middlewares/xvServerCustomGet.h"
#include "Zedirivez/Horse/model/ModelList.h"
#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/connections/Transaction.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibFunctionsSql.h"
#include "Zedirivez/lib/LibRtti.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ReturnError.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/PeerWorkers.h"
#include "platform/text/TextUtil.h"
#include "platform/web/Horse.h"
#include "src/DAO/ipc_loteDAO.h"

#include <optional>
#include <stdexcept>
#include <string>

using namespace platform::text;
using json = nlohmann::ordered_json;

namespace {

// Marks an amount's place in an answer's tree until its text is written (no text of a row starts with
// the control character).
const std::string kAmountMark = "\x01valorPyx:";

void LogFailure(const char* AHandler, const std::exception& e) {
    TLibFunctions::PrintLogs(Tlogs{std::string("[TIpcLoteController.") + AHandler + "]", e.what()},
                             TServerSettings::ShowLogs);
}

void AnswerFailure(horse::THorseResponse& Res, const char* AHandler, const std::string& AData, const std::exception& e) {
    LogFailure(AHandler, e);
    Res.Send(TReturnDefault::getReturn(false, AData, e.what())).Status(400);
}

// The same model through JSON, as the answers write it and the bodies are read.
template <class T, class TFrom>
std::unique_ptr<T> CopyByJson(const TFrom& AFrom) {
    return TLibRtti::JsonToObject<T>(TLibRtti::ObjectToJson(AFrom));
}

// A batch detail's items and deductions: the request's query keys become the batch's key, so that they
// filter the items (unpaged: the detail paths contain "/detalhe").
void FillDetail(const IConnectionPtr& AConnection, TIpcLoteDetalhe& ADetail, horse::THorseRequest& Req) {
    Req.Query().Clear();
    Req.Query().AddOrSetValue("cdlote", std::to_string(ADetail.Fcdlote));
    Req.Query().AddOrSetValue("ano", std::to_string(ADetail.Fano));
    Req.Query().AddOrSetValue("entCodigo", std::to_string(ADetail.Fent_codigo));
    // The rest of the batch's key: another system's batch of the same number is another batch.
    Req.Query().AddOrSetValue("idsistema", std::to_string(ADetail.Fidsistema));
    Req.Query().AddOrSetValue("tplote", std::to_string(ADetail.Ftplote));
    TIpcItemDotacaoDAO items(AConnection);
    if (auto found = items.getIpcItemDotacao(Req))
        for (const auto& item : found->Array()) ADetail.ipcItemDotacaoArray().push_back(CopyByJson<TIpcItemDotacao>(*item));
    TIpcItemDotacaoDescontoDAO deductions(AConnection);
    if (auto found = deductions.getIpcItemDotacaoDesconto(Req))
        for (const auto& item : found->Array())
            ADetail.ipcItemDotacaoDescontoArray().push_back(CopyByJson<TIpcItemDotacaoDesconto>(*item));
}

// One batch detail as an answer's object.
struct TDetailAnswer : TJsonSerializable {
    const TIpcLoteDetalhe& detail;
    explicit TDetailAnswer(const TIpcLoteDetalhe& d) : detail(d) {}
    TJSONValue ToJSONObject() const override { return detail.ToJSON(); }
};

int32_t RouteId(horse::THorseRequest& Req) {
    const std::string text = Trim(Req.Params().Get("id"));
    try {
        size_t used = 0;
        const long long value = std::stoll(text, &used);
        if (used == text.size() && value >= INT32_MIN && value <= INT32_MAX) return static_cast<int32_t>(value);
    } catch (const std::exception&) {
    }
    throw std::invalid_argument("'" + text + "' is not a valid integer value");
}

TReturnError validateIpcLote(const TIpcLote& AIpcLote) {
    TReturnError result;
    result.New();
    try {
        if (AIpcLote.Fcdlote <= 0) result.add(nullptr, "cdlote", "O campo Lote está em branco. Favor preenchê-lo.");
        if (AIpcLote.Fidsistema <= 0)
            result.add(nullptr, "idsistema", "O campo idsistema está em branco. Favor preenchê-lo.");
        result.status = result.errorCount() == 0;
    } catch (const std::exception& e) {
        result.status = false;
        result.add(nullptr, "undefined", e.what());
    }
    return result;
}

// The batch and its items of a request body; nullptr when the body is no object. Nothing after reads the
// body: each item leaves the tree once it is a model, and the tree and the body's text go at the end (the
// audit record keeps the text's first bytes).
std::unique_ptr<TIpcLoteDetalhe> BodyModel(horse::THorseRequest& Req) {
    std::optional<json> parsed;
    json* body = Req.EditJsonBody();
    if (!body) {
        parsed = json::parse(Req.Body(), nullptr, false);
        body = &*parsed;
    }
    if (!body->is_object()) return nullptr;
    auto model = TLibRtti::JsonToObject<TIpcLoteDetalhe>(*body);
    if (!model) return nullptr;
    auto items = body->find("ipcItemDotacaoArray");
    if (items != body->end() && items->is_array())
        for (json& item : *items) {
            if (item.is_object() && !item.empty())
                model->ipcItemDotacaoArray().push_back(TLibRtti::JsonToObject<TIpcItemDotacao>(item));
            item = json();
        }
    auto deductions = body->find("ipcItemDotacaoDescontoArray");
    if (deductions != body->end() && deductions->is_array())
        for (const json& item : *deductions)
            if (item.is_object() && !item.empty())
                model->ipcItemDotacaoDescontoArray().push_back(TLibRtti::JsonToObject<TIpcItemDotacaoDesconto>(item));
    parsed.reset();
    Req.SetJsonBody(std::nullopt);
    ReleaseBodyText(Req);
    return model;
}

// The saved batch as its answer: a batch of more items than a piece of a long answer is written while it is
// sent, each item let go once written; a shorter one whole.
void SendSaved(horse::THorseRequest& Req, horse::THorseResponse& Res, TIpcLoteDetalhe& ALote) {
    if (ALote.ipcItemDotacaoArray().size() <= static_cast<size_t>(TModelListBase::PieceRows())) {
        TDetailAnswer serialised(ALote);
        Res.Send(TReturnDefault::getReturn(Req, true, &serialised, "")).Status(200);
        return;
    }
    TModelListBase::TItems items;
    items.reserve(ALote.ipcItemDotacaoArray().size());
    for (auto& item : ALote.ipcItemDotacaoArray()) items.push_back(std::move(item));
    ALote.clearIpcItemDotacaoArray();
    Res.SendJsonPieces(TModelListBase::ModelsPieces(Req, true, ALote.ToJSONWithoutItems(), "ipcItemDotacaoArray",
                                                    std::move(items)))
        .Status(200);
}

// The answer's text with each amount mark (the JSON string of kAmountMark and the amount's index) replaced by
// the amount's text, in one pass.
std::string WithAmounts(const std::string& AText, const std::vector<std::string>& AAmounts) {
    const std::string dumped = json(kAmountMark).dump();
    const std::string mark = dumped.substr(0, dumped.size() - 1);  // the opening quote and the mark, no closing quote
    std::string out;
    out.reserve(AText.size());
    size_t from = 0;
    for (size_t at = AText.find(mark); at != std::string::npos; at = AText.find(mark, from)) {
        size_t end = at + mark.size(), index = 0;
        bool digits = false;
        while (end < AText.size() && AText[end] >= '0' && AText[end] <= '9') {
            index = index * 10 + static_cast<size_t>(AText[end++] - '0');
            digits = true;
        }
        if (!digits || end >= AText.size() || AText[end] != '"' || index >= AAmounts.size()) {
            out.append(AText, from, end - from);  // not a mark of ours: kept as it stands
            from = end;
            continue;
        }
        out.append(AText, from, at - from);
        out += AAmounts[index];
        from = end + 1;
    }
    out.append(AText, from, std::string::npos);
    return out;
}

// Deletes the batch's old items and writes the new ones under the batch's key.
void saveIpcItemDotacao(IConnectionPtr AConnection, TIpcLoteDetalhe& ALote, TTipoAcaoGravar AMode,
                        horse::THorseRequest& Req) {
    TIpcItemDotacaoDAO dao(std::move(AConnection));
    dao.DeleteRecordByIdMaster(ALote.Fcdlote, ALote.Fidsistema, ALote.Fano, ALote.Ftplote);
    for (auto& item : ALote.ipcItemDotacaoArray()) {
        item->Fidsistema = ALote.Fidsistema;
        item->Fcdlote = ALote.Fcdlote;
        item->Fano = ALote.Fano;
        item->Ftplote = ALote.Ftplote;
        dao.AppendEditRecord(*item, AMode, Req);
    }
}

}  // namespace

void TIpcLoteController::Registry() {
    horse::THorseGroup("api/v1/nimbrel/pyx/ipc/lote/")
        .Get("/", TPeerWorkers::Bound(kAccountingPeer, doList))  // asks the accounting server
        .Get("/valor/", doListValorDotacao)
        .Get("/detalhe/", TPeerWorkers::Bound(kAccountingPeer, doListFull))  // so does this
        .Post("/", doInsertUpdate)
        .Put("/", doInsertUpdate)
        .Delete("/:id", doDeleteRecord);
    registerSwagger();
}

void TIpcLoteController::registerSwagger() {
    using Doc = TSwaggerDoc;
    const std::string batch = Doc::ModelDefinition(TIpcLote::Meta());
    json detail = Doc::ModelSchema(TIpcLoteDetalhe::Meta());
    detail["properties"]["ipcItemDotacaoArray"] = Doc::ArrayOf(Doc::ModelDefinition(TIpcItemDotacao::Meta()));
    detail["properties"]["ipcItemDotacaoDescontoArray"] = Doc::ArrayOf(Doc::ModelDefinition(TIpcItemDotacaoDesconto::Meta()));
    Doc::AddDefinition("TIpcLoteDetalhe", std::move(detail));
    Doc::AddDefinition("TIpcArrayList<TIpcLote>",
                       {{"type", "object"}, {"properties", {{"ipcLoteArray", Doc::ArrayOf(batch)}, {"paginacao", Doc::Ref("TPaginacao")}}}});
    Doc::AddDefinition("TIpcLoteDetalheClass", {{"type", "object"},
                                                {"properties", {{"ipcLoteDetalheArray", Doc::ArrayOf("TIpcLoteDetalhe")},
                                                                {"cocCodigoPadrao", {{"type", "integer"}}},
                                                                {"empDataPadrao", Doc::DateSchema(TDateShape::Date)}}}});
    const std::string base = "api/v1/nimbrel/pyx/ipc/lote/";
    // A save and a delete name the batch by the year and the entity alone: they read no competence.
    json yearAndEntity = Doc::PeriodHeaders(true);
    yearAndEntity.erase(1);
    const char* filters = " As chaves da consulta com os nomes dos campos do lote filtram a listagem.";
    TRouteDoc list;
    list.Summary = "Lotes da folha para a contabilidade";
    list.Description = std::string("Os lotes, página a página.") + filters;
    list.Paged = true;
    list.Parameters = Doc::PeriodHeaders();
    list.Data = Doc::Ref("TIpcArrayList<TIpcLote>");
    // The batches the accounting server holds are asked of it.
    list.SideEffects = {Doc::kExternalRead};
    Doc::DescribeRoute("get", base, std::move(list));
    TRouteDoc amounts;
    amounts.Summary = "Valores a empenhar por dotação";
    amounts.Description = std::string("Os valores dos lotes agrupados pelo código reduzido da dotação (valorPyx com duas "
                                      "casas decimais).") + filters;
    amounts.Data = {{"type", "object"},
                    {"properties",
                     {{"valorEmpenhar", {{"type", "array"},
                                         {"items", {{"type", "object"},
                                                    {"properties", {{"codReduzido", {{"type", "integer"}, {"x-nullable", true}}},
                                                                    {"lotes", {{"type", "string"}}},
                                                                    {"valorPyx", {{"type", "number"}}}}}}}}}}}};
    amounts.Parameters = Doc::PeriodHeaders();
    Doc::DescribeRoute("get", base + "valor/", std::move(amounts));
    TRouteDoc full;
    full.Summary = "Lotes com itens e descontos";
    full.Description = std::string("Os lotes com seus itens de dotação e descontos, sem paginação.") + filters;
    full.Data = Doc::Ref("TIpcLoteDetalheClass");
    full.Parameters = Doc::PeriodHeaders();
    full.SideEffects = {Doc::kExternalRead};
    Doc::DescribeRoute("get", base + "detalhe/", std::move(full));
    for (const char* method : {"post", "put"}) {
        TRouteDoc save;
        save.Summary = "Grava um lote";
        save.Description = "Grava o lote cdlote do sistema idsistema (ambos obrigatórios, maiores que 0: sem eles "
                           "responde 400) e do tipo tplote no exercício do cabeçalho exercicio e na entidade do "
                           "cabeçalho entidade: insere-o, ou altera o lote de mesmo número, sistema, ano e tipo, com "
                           "seus itens, que substituem os de antes, numa transação; responde o lote gravado.";
        save.Parameters = yearAndEntity;
        save.SideEffects = {Doc::kWrite};
        save.Body = Doc::Ref("TIpcLoteDetalhe");
        save.Data = Doc::Ref("TIpcLoteDetalhe");
        Doc::DescribeRoute(method, base, std::move(save));
    }
    TRouteDoc remove;
    remove.Summary = "Exclui um lote";
    remove.Description = "Exclui o lote id e seus itens (status false quando não há o lote).";
    remove.Data = {{"type", "string"}};
    remove.Examples = {{"id", "1"}};
    remove.PathTypes = {{"id", Doc::IntegerParameter()}};  // RouteId
    remove.Parameters = json::array({yearAndEntity[0], yearAndEntity[1]});
    remove.SideEffects = {Doc::kWrite};
    Doc::DescribeRoute("delete", base + ":id", std::move(remove));
}

void TIpcLoteController::doList(horse::THorseRequest& Req, horse::THorseResponse& Res) {
    try {
        IConnectionPtr connection = TLibFunctionsDatabase::newConnection(Req);
        TIpcLoteDAO dao(connection);
        auto list = dao.getIpcLote(Req);
        if (list && list->Count() > TModelListBase::PieceRows()) {
            // A long list is written while it is sent, each batch let go once written.
            TModelListBase::TItems models;
            models.reserve(list->Array().size());
            for (auto& batch : list->Array()) models.push_back(std::move(batch));
            Res.SendJsonPieces(TModelListBase::ModelsPieces(Req, true, json{{"ipcLoteArray", nullptr}}, "ipcLoteArray",
                                                            std::move(models)))
                .Status(200);
            return;
        }
        Res.Send(TReturnDefault::getReturn(Req, true, list.get(), "")).Status(200);
    } catch (const std::exception& e) {
        AnswerFailure(Res, "doList", "Falha ao requisitar o Lote.", e);
    }
}

void TIpcLoteController::doListValorDotacao(horse::THorseRequest& Req, horse::THorseResponse& Res) {
    try {
        IConnectionPtr connection = TLibFunctionsDatabase::newConnection(Req);
        TIpcItemDotacaoDAO dao(connection);
        TMemDataSet rows = dao.getValorDotacaoEmpenhar(Req);
        // "valorPyx" is written as the accounting server reads it, a plain decimal with at least two
        // decimals (1234.50): a marked text in the tree, replaced by the number's text once it is written.
        std::vector<std::string> amounts;
        auto amount = [&amounts](double AValue) {
            amounts.push_back(TLibFunctions::CurToFBCur(AValue));
            return json(kAmountMark + std::to_string(amounts.size() - 1));
        };
        json values = json::array();
        if (rows.IsEmpty()) {
            values.push_back({{"codReduzido", 0}, {"lotes", ""}, {"valorPyx", amount(0.0)}});
        } else {
            for (rows.First(); !rows.Eof(); rows.Next()) {
                const TField code = rows.FieldByName("COD_REDUZIDO");
                json element;
                // Items saved without a reduced code are grouped under null.
                element["codReduzido"] = code.IsNull() ? json(nullptr) : json(code.AsInteger());
                element["lotes"] = rows.FieldByName("LOTES").AsString();
                element["valorPyx"] = amount(rows.FieldByName("VALOR_PYX").AsFloat());
                values.push_back(std::move(element));
            }
        }
        json answer = {{"valorEmpenhar", std::move(values)}};
        std::string text = TReturnDefault::getReturn(Req, true, &answer, "").dump(-1, ' ', false, json::error_handler_t::replace);
        Res.SendJsonText(WithAmounts(text, amounts)).Status(200);
    } catch (const std::exception& e) {
        AnswerFailure(Res, "doListValorDotacao", "Falha ao requisitar os dados da validação do financeiro", e);
    }
}

void TIpcLoteController::doListFull(horse::THorseRequest& Req, horse::THorseResponse& Res) {
    try {
        IConnectionPtr connection = TLibFunctionsDatabase::newConnection(Req);
        TIpcLoteDAO dao(connection);
        TIpcLoteDetalheClass holder;
        if (auto list = dao.getIpcLote(Req))
            for (const auto& batch : list->Array()) holder.ipcLoteDetalheArray().push_back(CopyByJson<TIpcLoteDetalhe>(*batch));

        for (auto& detail : holder.ipcLoteDetalheArray()) FillDetail(connection, *detail, Req);
        Res.Send(TReturnDefault::getReturn(Req, true, &holder, "")).Status(200);
    } catch (const std::exception& e) {
        AnswerFailure(Res, "doListFull", "Falha ao requisitar o Lote.", e);
    }
}

void TIpcLoteController::doListDetalhe(horse::THorseRequest& Req, horse::THorseResponse& Res) {
    try {
        IConnectionPtr connection = TLibFunctionsDatabase::newConnection(Req);
        TIpcLoteDAO dao(connection);
        auto list = dao.getIpcLote(Req);
        if (!list || list->Array().empty()) {
            Res.Send(TReturnDefault::getReturn(Req, true, static_cast<const TJsonSerializable*>(nullptr), "")).Status(200);
            return;
        }
        std::unique_ptr<TIpcLoteDetalhe> detail = CopyByJson<TIpcLoteDetalhe>(*list->Array().front());
        // Items and deductions only for a batch of this system (3).
        if (detail->Fidsistema == 3) FillDetail(connection, *detail, Req);
        TDetailAnswer answer(*detail);
        Res.Send(TReturnDefault::getReturn(Req, true, &answer, "")).Status(200);
    } catch (const std::exception& e) {
        AnswerFailure(Res, "doListDetalhe", "Falha ao requisitar o Lote.", e);
    }
}

void TIpcLoteController::doInsertUpdate(horse::THorseRequest& Req, horse::THorseResponse& Res) {
    try {
        IConnectionPtr connection = TLibFunctionsDatabase::newConnection(Req);
        std::unique_ptr<TIpcLoteDetalhe> model = BodyModel(Req);
        if (!model) {
            Res.Send(TReturnDefault::getReturn(false, "Não foi possível salvar o Lote", "")).Status(400);
            return;
        }
        TIpcLoteDAO dao(connection);
        const TTipoAcaoGravar mode = model->Fcdlote <= 0 ? TTipoAcaoGravar::tpPost : TTipoAcaoGravar::tpPut;
        TReturnError validation = validateIpcLote(*model);
        if (!validation.status) {
            Res.Send(TReturnDefault::getReturn(false, validation.error(), "")).Status(400);
            return;
        }
        TTransaction transaction(*connection);
        dao.AppendEditRecord(*model, mode, Req);
        // The batch row went under the request's fiscal year: a body without "ano" has its items under it
        // too, so that their replacement finds the old ones.
        if (model->Fano <= 0) model->Fano = GetDadosCompetencia(Req).Fexercicio;
        saveIpcItemDotacao(connection, *model, mode, Req);
        // The answer is set before the commit; a failed commit answers its failure instead.
        SendSaved(Req, Res, *model);
        transaction.Commit();
    } catch (const std::exception& e) {
        AnswerFailure(Res, "doInsertUpdate", "Não foi possível salvar o Lote", e);
    }
}

void TIpcLoteController::doDeleteRecord(horse::THorseRequest& Req, horse::THorseResponse& Res) {
    try {
        IConnectionPtr connection = TLibFunctionsDatabase::newConnection(Req);
        TIpcLoteDAO dao(connection);
        TTransaction transaction(*connection);
        const bool deleted = dao.DeleteRecordById(RouteId(Req), Req);
        json answer = deleted ? TReturnDefault::getReturn(true, "Lote excluído.", "")
                              : TReturnDefault::getReturn(false, "", "Lote não encontrado.");
        transaction.Commit();
        Res.Send(answer).Status(200);
    } catch (const std::exception& e) {
        AnswerFailure(Res, "doDeleteRecord", "Falha ao excluir o Lote.", e);
    }
}
