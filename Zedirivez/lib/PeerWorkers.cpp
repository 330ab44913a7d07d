/*
 * Counts the slots held per peer and in total, and refuses a request when either bound is reached.
 * The counts are shared under one mutex, while a thread-local list tells which peers the current
 * thread has already counted. TSlot takes a slot when built and gives it back when destroyed, so
 * it must die on the thread that made it.
 */
#include "Zedirivez/lib/PeerWorkers.h"

#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace {

std::mutex gPeerSlotsMutex;
std::map<std::string, int> gPeerSlotsHeld;
int gPeerSlotsTotal = 0;
thread_local std::vector<std::string> tPeersOfThread;  // the peers whose slot this thread holds

}  // namespace

TPeerWorkers::TSlot::TSlot(const TPeer& APeer) : FPeer(APeer.Key) {
    // The list belongs to this thread and needs no lock. FCounted stays false here, so the inner
    // slot's destructor gives nothing back.
    if (std::find(tPeersOfThread.begin(), tPeersOfThread.end(), FPeer) != tPeersOfThread.end()) {
        FTaken = true;  // the request holds one already
        return;
    }
    {
        // Testing and counting share one lock, so two threads cannot both take the last slot: with
        // a bound of 4 and 3 held, one gets it and the other is refused.
        std::lock_guard lock(gPeerSlotsMutex);
        int& held = gPeerSlotsHeld[FPeer];
        if (TServerSettings::PeerWorkers > 0 && held >= TServerSettings::PeerWorkers) return;
        if (TServerSettings::PeerWorkersTotal > 0 && gPeerSlotsTotal >= TServerSettings::PeerWorkersTotal) return;
        ++held;
        ++gPeerSlotsTotal;
    }
    FTaken = FCounted = true;
    tPeersOfThread.push_back(FPeer);
}

TPeerWorkers::TSlot::~TSlot() {
    if (!FCounted) return;
    std::erase(tPeersOfThread, FPeer);
    std::lock_guard lock(gPeerSlotsMutex);
    --gPeerSlotsHeld[FPeer];
    --gPeerSlotsTotal;
}

int TPeerWorkers::HeldTotal() {
    std::lock_guard lock(gPeerSlotsMutex);
    return gPeerSlotsTotal;
}

int TPeerWorkers::Held(const TPeer& APeer) {
    std::lock_guard lock(gPeerSlotsMutex);
    // A lookup by find adds no entry for a peer not yet counted.
    auto it = gPeerSlotsHeld.find(APeer.Key);
    return it == gPeerSlotsHeld.end() ? 0 : it->second;
}

nlohmann::ordered_json TPeerWorkers::Refuse(horse::THorseResponse& ARes, const TPeer& APeer) {
    const std::string message =
        "Há chamadas demais ao " + std::string(APeer.Name) + " em andamento; tente novamente em instantes.";
    TLibFunctions::PrintLogs(Tlogs{"[TPeerWorkers.Refuse]", message}, TServerSettings::ShowLogs);
    nlohmann::ordered_json body = TReturnDefault::getReturn(false, "Servidor ocupado", message);
    ARes.Send(body).Status(503).AddHeader("Retry-After", std::to_string(TServerSettings::PeerBusyRetryAfter));
    return body;
}

horse::THorseHandler TPeerWorkers::Bound(const TPeer& APeer, horse::THorseHandler AHandler) {
    return [APeer, AHandler = std::move(AHandler)](horse::THorseRequest& Req, horse::THorseResponse& Res) {
        // The slot lives until the handler returns or throws.
        TSlot slot(APeer);
        if (!slot.Taken()) {
            Refuse(Res, APeer);
            return;
        }
        AHandler(Req, Res);
    };
}
