// Serves one trivial route twice: through the server's full middleware chain (an authenticated route, as
// every product route is) on one port, and on a bare cpp-httplib server with the same threads, backlog and
// connection-per-request on another (both close each connection after its answer, as the server does). The server gets what a start needs (settings, client settings with the
// entity code, signing keys) in the folder given. Prints the two ports and a valid bearer token, then serves
// until SIGTERM or SIGINT.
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

#include <httplib.h>
#include <sys/socket.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

class TBareServer : public httplib::Server {
public:
    void RaiseBacklog(int n) {
        if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, n);
    }
};

}  // namespace

int main(int argc, char** argv) {
    TNimbrelProduct::Install();
    platform::TMainThread::BlockStopSignals();
    const std::string dir = argc > 1 ? argv[1] : "/tmp/nimbrel-bench";
    std::filesystem::create_directories(dir + "/log");
    std::filesystem::create_directories(dir + "/product/Orvane/ServidorApl");
    std::ofstream(dir + "/log/NIMBREL.BKP");
    std::ofstream(dir + "/product/Orvane/ServidorApl/XVSCliente.ini") << "ENT_CODIGO=1\r\nCODIGO_ENT_ESTRUTURANTES=1\r\n";
    std::ofstream(dir + "/Vidazori.ini") << "[NIMBREL_PYX]\r\nShowLogs=0\r\nTokenAccessKey=bench-access-key\r\n"
                                            "TokenRefreshKey=bench-refresh-key\r\n";
    TServerPlaces::ConfigDir = dir + "/";
    TServerPlaces::ProductDir = dir + "/product/";

    const std::string payload = R"({"codigo":1,"nome":"teste"})";
    Tserver::RunMode = 2;
    Tserver::initialize();
    horse::THorse::Get("/bench", [&](horse::THorseRequest& req, horse::THorseResponse& res) {
        auto data = TJSONValue::parse(payload);
        res.Send(TReturnDefault::getReturn(req, true, &data, "")).Status(200);
    });
    Tserver::StartSever(0);

    TBareServer bare;
    const int threads = TServerSettings::HttpWorkerThreads;
    bare.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    // Like the server, the bare one closes each connection after its answer, whatever the client asks.
    bare.set_keep_alive_max_count(1);
    bare.Get("/bench", [&](const httplib::Request&, httplib::Response& res) {
        auto data = TJSONValue::parse(payload);
        TJSONValue envelope = {{"status", true}, {"data", data}};
        res.set_content(envelope.dump(), "application/json; charset=UTF-8");
    });
    const int barePort = bare.bind_to_any_port("0.0.0.0");
    bare.RaiseBacklog(4096);
    std::thread bareThread([&] { bare.listen_after_bind(); });

    // A token of the database administrator, valid for a day; the route itself needs no database.
    const TJSONValue sub = {{"index", "1"},
                            {"user", TLibSystemSecurity::EncodeBase31("SYSDBA")},
                            {"key", TLibSystemSecurity::EncodeBase31("bench")},
                            {"entCodigo", 1},
                            {"accessRouterUser", "orvanePYX"}};
    const std::string token = THorseAuth::MakeToken(TBrFormat::Now() + 1.0, false, "", sub.dump());
    std::printf("token %s\nchain %d\nbare %d\n", token.c_str(), horse::THorse::Port(), barePort);
    std::fflush(stdout);
    platform::TMainThread::Run();
    bare.stop();
    bareThread.join();
    Tserver::Stop();
    horse::TWorkerPools::StopAll();
    return 0;
}
