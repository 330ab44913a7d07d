/*
 * Runs a timer loop on a worker pool that checks the state of one service and asks for a start
 * when it isn't running. The routes and the start and stop calls don't talk to the loop directly:
 * they change flags and a deadline under gMutex and wake it through gCv. The loop sleeps on that
 * deadline, releases the lock for the check, takes it again to count the check, and sets the next
 * deadline. finalize ends the loop by stopping the pool and then puts the flags back to their
 * starting values.
 */
#include "Zedirivez/Horse/controllers/HorseGuardian.h"

#include "Zedirivez/Horse/middlewares/Authorization.h"
#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "Zedirivez/lib/LibFunctionsHost.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/Vars.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <mutex>
#include <string>
#include <tuple>

namespace {

std::mutex gMutex;
std::condition_variable gCv;
// True while disarmed; the loop leaves its wait and ends when it sees this, and IsArmed reports
// its opposite.
bool gStopped = true;
// Selects QuickIntervalMs rather than IntervalMs for the next deadline. The loop clears it before
// each check; a stop, the start route and finalize set it.
bool gQuickStart = true;
bool gShutdown = false;
// Tells doStartGuardian whether a loop already exists, so that arming twice moves the deadline and
// doesn't queue a second loop.
bool gLoopRunning = false;
uint64_t gArmings = 0;  // raised by every arming, so that a waiting loop takes the new deadline
uint64_t gChecks = 0;
std::chrono::steady_clock::time_point gDeadline;

// The timer: waits for the deadline, checks, re-arms; ends when stopped.
void TimerLoop() {
    std::unique_lock lock(gMutex);
    while (true) {
        // Taken under the lock, so an arming that comes during the wait differs from this value
        // and ends the wait early, while one made before this point is already in gDeadline.
        const uint64_t armed = gArmings;
        gCv.wait_until(lock, gDeadline, [&] { return gStopped || gShutdown || gArmings != armed; });
        if (gStopped || gShutdown) break;
        if (gArmings != armed) continue;
        if (std::chrono::steady_clock::now() < gDeadline) continue;
        // Cleared before the check rather than after it, so that a stop or a start route arriving
        // during the check can set it again and the next deadline below is then the quick one.
        gQuickStart = false;
        // The check runs without the lock, so stop, start and the count queries don't have to wait
        // for the service manager.
        lock.unlock();
        try {
            THorseGuardian::onGuardian();
        } catch (const std::exception& e) {
            TLibFunctions::PrintLogs(Tlogs{"[THorseGuardian.onGuardian:003]", "Failed Start Service: " + THorseGuardian::ServiceName,
                                           e.what()},
                                     true);
        }
        lock.lock();
        // Counts a check that threw as well, and one that found no service name, so WaitChecks
        // measures turns of the loop and not successful starts.
        ++gChecks;
        gCv.notify_all();
        gDeadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(gQuickStart ? THorseGuardian::QuickIntervalMs : THorseGuardian::IntervalMs);
    }
    // Cleared in the same locked stretch that saw the stop. A start coming earlier finds the loop
    // alive and keeps it; one coming later finds false and queues a new loop.
    gLoopRunning = false;
    gCv.notify_all();
}

nlohmann::ordered_json Answer(const char* message) { return {{"status", true}, {"message", message}}; }

}  // namespace

void THorseGuardian::Registry() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    horse::TWorkerPools::Configure(kPool, 1, 1);
    // The watchdog is the server's own: an administrator's or technician's token only.
    horse::THorseGroup()
        .AddCallback(TServerHorseAuthorization::AdministratorOnly)
        .Get("/stopGuardian", stopGuardian)
        .Get("/startGuardian", startGuardian);
    const nlohmann::ordered_json answer = {
        {"type", "object"}, {"properties", {{"status", {{"type", "boolean"}}}, {"message", {{"type", "string"}}}}}};
    for (const auto& [path, summary, description] :
         {std::tuple{"/stopGuardian", "Para o vigia", "Para o vigia do serviço de atualização."},
          std::tuple{"/startGuardian", "Liga o vigia", "Liga o vigia do serviço de atualização (a primeira volta logo)."}}) {
        TRouteDoc doc;
        doc.Summary = summary;
        doc.Description = std::string(description) + " Só para administradores e técnicos.";
        doc.Answer = answer;
        doc.Failures = {{403, "Forbidden: só um administrador ou técnico"}};
        // The watchdog starts the companion service through systemctl.
        doc.SideEffects = {TSwaggerDoc::kServerState};
        TSwaggerDoc::DescribeRoute("get", path, std::move(doc));
    }
}

// Arms the watchdog or, when armed, moves its deadline to a full interval from now. It returns
// false while finalize is under way.
bool THorseGuardian::doStartGuardian() {
    std::lock_guard lock(gMutex);
    if (gShutdown) return false;
    gDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(gQuickStart ? QuickIntervalMs : IntervalMs);
    gStopped = false;
    ++gArmings;
    if (!gLoopRunning) {
        // The new loop needs gMutex first, so it can't clear gLoopRunning before this assignment
        // is done. When the pool refuses the job, gStopped goes back to true and IsArmed stays
        // honest.
        gLoopRunning = horse::TWorkerPools::Pool(kPool).Enqueue(TVars::AddThreadMonitor(TimerLoop), "guardian");
        if (!gLoopRunning) gStopped = true;
    }
    gCv.notify_all();
    return true;
}

// Returns without waiting: a check under way runs to its end, and the loop finishes when it next
// looks at gStopped.
bool THorseGuardian::doStopGuardian() {
    std::lock_guard lock(gMutex);
    gQuickStart = true;
    gStopped = true;
    gCv.notify_all();
    return true;
}

void THorseGuardian::startGuardian(horse::THorseRequest&, horse::THorseResponse& Res) {
    {
        // The inner block gives the lock back before doStartGuardian takes it; std::mutex isn't
        // recursive, so holding it across the call would deadlock.
        std::lock_guard lock(gMutex);
        gQuickStart = true;
    }
    doStartGuardian();
    Res.Send(Answer("Guardian started.")).Status(200);
}

void THorseGuardian::stopGuardian(horse::THorseRequest&, horse::THorseResponse& Res) {
    doStopGuardian();
    Res.Send(Answer("Guardian stoped.")).Status(200);
}

void THorseGuardian::onGuardian() {
    const std::string name = ServiceName;
    if (name.empty()) return;
    try {
        const int state = TLibFunctions::GetStatusWinService(name, "");
        // State 4 is the one that needs no action; with each other value a start is tried, and the
        // value found goes into the log.
        if (state != 4) {
            // A start that systemctl refused (or that could not be asked) is a failure, not a start.
            std::string failure;
            if (TLibFunctions::StartWinService(name, 0, &failure))
                TLibFunctions::PrintLogs(
                    Tlogs{"[THorseGuardian.onGuardian:001]", "Service Started: " + name, "Status:", state}, true);
            else
                TLibFunctions::PrintLogs(Tlogs{"[THorseGuardian.onGuardian:002]", "Failed Start Service: " + name,
                                               "Status:", state, failure},
                                         true);
        }
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"[THorseGuardian.onGuardian:002]", "Failed Start Service: " + name, e.what()}, true);
    }
    // The product's repository holds no executable of this system to refresh, so a check has no update step.
}

void THorseGuardian::finalize() {
    {
        std::lock_guard lock(gMutex);
        gShutdown = true;
        gStopped = true;
        gCv.notify_all();
    }
    // Called with gMutex released, because the loop needs it to wake, see the flags and return;
    // the wait would otherwise not end.
    horse::TWorkerPools::Pool(kPool).Stop();
    std::lock_guard lock(gMutex);
    gShutdown = false;
    gLoopRunning = false;
    gQuickStart = true;
}

bool THorseGuardian::IsArmed() {
    std::lock_guard lock(gMutex);
    return !gStopped;
}

uint64_t THorseGuardian::Checks() {
    std::lock_guard lock(gMutex);
    return gChecks;
}

// `count` is an absolute total, not a number of further checks: after Checks() gave 3, pass 4 to
// wait for the next one. Returns false when the timeout comes first.
bool THorseGuardian::WaitChecks(uint64_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(gMutex);
    return gCv.wait_for(lock, timeout, [&] { return gChecks >= count; });
}
