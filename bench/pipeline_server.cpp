// Serves one trivial route on the server's front, in one of two forms (one a process):
//   chain: the server as it starts (settings, the whole middleware chain, the authorization), the route
//          authenticated as every product route is, and "/diag/memory"; prints a valid bearer token;
//   plain: the same front with the same settings (workers, connections, request deadlines, answer budget,
//          each connection closed after its answer) and the same route, without any middleware.
// The process gets what a start needs (settings, client settings with the entity code, signing keys) in the
// folder given. Prints its port ("port N"), then serves until SIGTERM or SIGINT.
//   bench_pipeline_server FOLDER chain|plain
#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/Horse/horseclass.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "app/Product.h"
#include "platform/service/MainThread.h"
#include "platform/text/BrFormat.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[2], "chain") != 0 && std::strcmp(argv[2], "plain") != 0)) {
        std::fprintf(stderr, "usage: %s FOLDER chain|plain\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const bool chain = std::strcmp(argv[2], "chain") == 0;
    TNimbrelProduct::Install();
    platform::TMainThread::BlockStopSignals();
    std::filesystem::create_directories(dir + "/log");
    std::filesystem::create_directories(dir + "/product/Orvane/ServidorApl");
    std::ofstream(dir + "/log/NIMBREL.BKP");
    std::ofstream(dir + "/product/Orvane/ServidorApl/XVSCliente.ini") << "ENT_CODIGO=1\r\nCODIGO_ENT_ESTRUTURANTES=1\r\n";
    std::ofstream(dir + "/Vidazori.ini") << "[NIMBREL_PYX]\r\nShowLogs=0\r\nTokenAccessKey=bench-access-key\r\n"
                                            "TokenRefreshKey=bench-refresh-key\r\n";
    TServerPlaces::ConfigDir = dir + "/";
    TServerPlaces::ProductDir = dir + "/product/";

    const std::string payload = R"({"codigo":1,"nome":"teste"})";
    auto route = [&](horse::THorseRequest& req, horse::THorseResponse& res) {
        auto data = TJSONValue::parse(payload);
        res.Send(TReturnDefault::getReturn(req, true, &data, "")).Status(200);
    };
    if (chain) {
        Tserver::RunMode = 2;
        Tserver::initialize();
        horse::THorse::Get("/bench", route);
        Tserver::StartSever(0);
        // A token of the database administrator, valid for a day; the route itself needs no database.
        const TJSONValue sub = {{"index", "1"},
                                {"user", TLibSystemSecurity::EncodeBase31("SYSDBA")},
                                {"key", TLibSystemSecurity::EncodeBase31("bench")},
                                {"entCodigo", 1},
                                {"accessRouterUser", "orvanePYX"}};
        const std::string token = THorseAuth::MakeToken(TBrFormat::Now() + 1.0, false, "", sub.dump());
        std::printf("token %s\n", token.c_str());
    } else {
        Tserver::setConfigSystem();
        Tserver::initializeVars();
        Tserver::ConfigureFront();
        horse::THorse::KeepConnectionAlive(false);  // as the server's start sets it
        horse::THorse::Get("/bench", route);
        horse::THorse::Listen(0, "0.0.0.0", [] {});
    }
    std::printf("port %d\n", horse::THorse::Port());
    std::fflush(stdout);
    platform::TMainThread::Run();
    if (chain) Tserver::Stop();
    else horse::THorse::StopListen();
    horse::TWorkerPools::StopAll();
    return 0;
}
