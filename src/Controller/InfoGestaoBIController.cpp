#include "src/Controller/InfoGestaoBIController.h"

#include "Zedirivez/Horse/middlewares/xvDadosCompetencia.h"
#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibFunctionsJson.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/singletonStorageclass.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"
#include "platform/web/AnswerBudget.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"
#include "src/DAO/InfoGestaoBIClass.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

using json = nlohmann::ordered_json;

namespace {

const char* const kTag = "TInfoGestaoBIController.doListGastosPessoal";

// A key part without the dots that the store reads as nesting.
std::string Part(std::string text) {
    for (char& c : text)
        if (c == '.') c = '_';
    return text;
}

std::string Key(const char* base, const std::string& user, int year) {
    return std::string(base) + ":" + Part(user) + ":" + std::to_string(year);
}

void Refresh(const std::shared_ptr<TRequestContent>& request, const std::string& listKey, const std::string& processKey) {
    TLibFunctions::PrintLogs(Tlogs{kTag, "inicio"}, true);
    try {
        auto connection = TLibFunctionsDatabase::newConnection(*request);
        TInfoGestaoBiDAO dao(connection, *request);
        IDataSetPtr rows = dao.getGastosPessoal();
        TSingletonStorage::New().addObjectStorage(listKey, TLibFunctions::DataSetToJson(rows, false));
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{std::string("[") + kTag + "]", e.what()}, TServerSettings::ShowLogs);
    }
    TSingletonStorage::New().addObjectStorage(processKey, json{{"inProcess", false}});
    TLibFunctions::PrintLogs(Tlogs{kTag, "fim"}, true);
}

}  // namespace

horse::TBodyProducer TInfoGestaoBIController::ListPieces(TRequestRef ARequest, std::shared_ptr<const json> AList) {
    // The envelope is written around a marker in the list's place and cut there; the list's elements go
    // between the two parts, each written from a copy of that one element, as the whole answer writes it.
    static const std::string kMarker = "\u0001list\u0001";
    json marker = kMarker;
    const json envelope = TReturnDefault::getReturn(ARequest, true, &marker, "");
    // An envelope that failed (logged where it failed) is an empty answer, as the whole answer gives.
    if (envelope.is_discarded()) return [](std::string&) { return false; };
    const std::string quoted = json(kMarker).dump();
    std::string text = envelope.dump(-1, ' ', false, json::error_handler_t::replace);
    const size_t at = text.find(quoted);
    if (at == std::string::npos) throw std::runtime_error("Gastos Pessoal -> o envelope da resposta não traz a lista.");
    struct TState {
        std::shared_ptr<const json> list;
        std::string head, tail;
        size_t written = 0;  // elements
        size_t base = 0;     // the request's share before this answer
    };
    auto st = std::make_shared<TState>();
    st->tail = "]" + text.substr(at + quoted.size());
    text.resize(at);
    st->head = std::move(text) + "[";
    st->list = std::move(AList);
    // What the answer holds at once is a piece of text (and the piece before it, being sent or compressed)
    // with one element's copy: it counts in the budget of answers in flight, here from the first element's
    // size, so that an answer finding no room is refused before it starts; and below by the pieces' sizes.
    st->base = horse::TAnswerBudget::Share();
    const size_t count = st->list->size();
    if (count > 0) {
        json first = st->list->front();
        std::string sample;
        TReturnDefault::AppendJson(sample, first);
        const size_t piece = st->head.size() + st->tail.size() + std::min(count, kRowsPerPiece) * (sample.size() + 1);
        horse::TAnswerBudget::Cover(st->base + 2 * piece);
    }
    return [st](std::string& out) {
        if (!st->list) return false;  // written whole already
        const size_t from = st->written;
        if (from == 0) out += st->head;
        const size_t to = std::min(st->list->size(), from + kRowsPerPiece);
        for (size_t i = from; i < to; ++i) {
            if (i > 0) out += ',';
            json item = (*st->list)[i];
            TReturnDefault::AppendJson(out, item);
        }
        st->written = to;
        const bool more = to < st->list->size();
        if (!more) {
            out += st->tail;
            st->list.reset();  // written: the request lets the list go
        }
        horse::TAnswerBudget::Cover(st->base + 2 * out.size());
        return more;
    };
}

std::string TInfoGestaoBIController::ListKey(const std::string& AUser, int AYear) {
    return Key("listGastosPessoal", AUser, AYear);
}

std::string TInfoGestaoBIController::ProcessKey(const std::string& AUser, int AYear) {
    return Key("processGastosPessoal", AUser, AYear);
}

std::optional<int> TInfoGestaoBIController::Year(const std::string& AExercicio) {
    int year = 0;
    if (!TBrFormat::TryStrToInt(platform::text::Trim(AExercicio), year) || year < kFirstYear || year > kLastYear)
        return std::nullopt;
    return year;
}

void TInfoGestaoBIController::Registry() {
    // One refresh at a time; the queue holds one per list at most, since a list's mark is set before.
    horse::TWorkerPools::Configure(kPool, 1, 1000);
    horse::THorseGroup("api/v1/nimbrel/pyx/infogestao/").Get("gastospessoal/", doListGastosPessoal);
    TRouteDoc doc;
    doc.Summary = "Gastos com pessoal";
    doc.Description = "A lista de gastos com pessoal do ano exercicio que o servidor guardou para o usuário do token "
                      "({} antes da primeira), e um novo cálculo dela em segundo plano, para a próxima chamada.";
    doc.Parameters = json::array({{{"name", "exercicio"}, {"in", "header"}, {"required", true}, {"type", "integer"},
                                   {"minimum", kFirstYear}, {"maximum", kLastYear}, {"x-example", 2025},
                                   {"description", "o ano das despesas"}}});
    // An array of rows, or {} before the first computation: the rows' schema applies to an array alone.
    const json integer = {{"type", "integer"}}, text = {{"type", "string"}};
    doc.Data = {{"description", "as linhas do último cálculo (do ano exercicio e do anterior), uma por mês, secretaria, "
                                "projeto ou atividade, cargo, lotação e provento; {} antes do primeiro; um cálculo sem "
                                "linhas dá uma só, com \"isempty\": \"True\" e os demais membros 0 ou vazios"},
                {"items", {{"type", "object"},
                           {"required", {"ano", "mes", "codsecretaria", "secretaria", "codprojat", "projetoatividade",
                                         "codcargo", "cargo", "codlotacao", "lotacao", "codprovento", "provento", "valor"}},
                           {"properties", {{"ano", integer}, {"mes", integer}, {"codsecretaria", integer},
                                           {"secretaria", text}, {"codprojat", integer}, {"projetoatividade", text},
                                           {"codcargo", integer}, {"cargo", text}, {"codlotacao", integer},
                                           {"lotacao", text}, {"codprovento", integer}, {"provento", text},
                                           {"valor", {{"type", "number"}}},
                                           {"isempty", {{"type", "string"}, {"enum", {"True"}}}}}}}}};
    // Each call starts a new computation in the background, whose list the process keeps.
    doc.SideEffects = {TSwaggerDoc::kServerState};
    TSwaggerDoc::DescribeRoute("get", "api/v1/nimbrel/pyx/infogestao/gastospessoal/", std::move(doc));
}

void TInfoGestaoBIController::doListGastosPessoal(horse::THorseRequest& req, horse::THorseResponse& res) {
    // One list per database user and fiscal year: a header that names no year is refused, so that no
    // spelling of a year makes a list (and a computation) of its own.
    std::string exercicio;
    const bool present = req.Headers().TryGetValue("exercicio", exercicio);
    const std::optional<int> year = Year(exercicio);
    if (!year) {
        const std::string message = present ? "Gastos Pessoal -> exercicio inválido: informe o ano, de " +
                                                  std::to_string(kFirstYear) + " a " + std::to_string(kLastYear) + "."
                                            : "Gastos Pessoal -> exercicio não informado.";
        res.Send(TReturnDefault::getReturn(false, message, "")).Status(400);
        return;
    }
    const TXvDadosCompetencia caller = GetDadosCompetencia(TRequestRef(req));
    const std::string listKey = ListKey(caller.Fuser, *year);
    const std::string processKey = ProcessKey(caller.Fuser, *year);

    // The stored list is written from the store's own tree, a piece at a time; no list: {}.
    std::shared_ptr<const json> list = TSingletonStorage::New().getSharedStorage(listKey);
    if (list && list->is_array()) {
        res.SendJsonPieces(ListPieces(TRequestRef(req), std::move(list))).Status(200);
    } else {
        json data = json::object();
        res.Send(TReturnDefault::getReturn(TRequestRef(req), true, &data, "")).Status(200);
    }

    if (!TSingletonStorage::New().ClaimFlag(processKey, "inProcess")) return;
    auto copy = std::make_shared<TRequestContent>(&req, true);
    copy->DetachRequest();
    copy->header.AddOrSetValue("exercicio", std::to_string(*year));
    const bool queued = horse::TWorkerPools::Pool(kPool).Enqueue(
        [copy, listKey, processKey] { Refresh(copy, listKey, processKey); }, kTag);
    if (!queued) TSingletonStorage::New().addObjectStorage(processKey, json{{"inProcess", false}});
}
