#include "src/Controller/InfoGestaoBIController.h"

#include "Zedirivez/Horse/middlewares/xvDadosCompetencia.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibFunctionsJson.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/singletonStorageclass.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"
#include "src/DAO/InfoGestaoBIClass.h"

#include <memory>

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

    std::optional<json> list = TSingletonStorage::New().getArrayStorage(listKey);
    json data = list ? std::move(*list) : json::object();
    res.Send(TReturnDefault::getReturn(TRequestRef(req), true, &data, "")).Status(200);

    if (!TSingletonStorage::New().ClaimFlag(processKey, "inProcess")) return;
    auto copy = std::make_shared<TRequestContent>(&req, true);
    copy->DetachRequest();
    copy->header.AddOrSetValue("exercicio", std::to_string(*year));
    const bool queued = horse::TWorkerPools::Pool(kPool).Enqueue(
        [copy, listKey, processKey] { Refresh(copy, listKey, processKey); }, kTag);
    if (!queued) TSingletonStorage::New().addObjectStorage(processKey, json{{"inProcess", false}});
}
