// Serves one trivial route twice: through the server's full middleware chain on one port, and on a bare
// cpp-httplib server with the same threads, backlog and connection-per-request on another. Prints both
// ports and serves until SIGTERM or SIGINT.
#include "Zedirivez/Horse/horseclass.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "app/Product.h"
#include "platform/service/MainThread.h"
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
    std::string dir = argc > 1 ? argv[1] : "/tmp/nimbrel-bench";
    std::filesystem::create_directories(dir + "/log");
    std::ofstream(dir + "/Vidazori.ini") << "[NIMBREL_PYX]\nShowLogs=0\n";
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
    bare.set_keep_alive_max_count(1);
    bare.Get("/bench", [&](const httplib::Request&, httplib::Response& res) {
        auto data = TJSONValue::parse(payload);
        TJSONValue envelope = {{"status", true}, {"data", data}};
        res.set_content(envelope.dump(), "application/json; charset=UTF-8");
    });
    int barePort = bare.bind_to_any_port("0.0.0.0");
    bare.RaiseBacklog(4096);
    std::thread bareThread([&] { bare.listen_after_bind(); });

    std::printf("chain %d\nbare %d\n", horse::THorse::Port(), barePort);
    std::fflush(stdout);
    platform::TMainThread::Run();
    bare.stop();
    bareThread.join();
    Tserver::Stop();
    horse::TWorkerPools::StopAll();
    return 0;
}
