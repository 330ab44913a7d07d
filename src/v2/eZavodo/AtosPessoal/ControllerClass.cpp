/*
 * Takes a send request from the route to its answer, either running the family on the request's
 * own thread or handing it to a bounded pool and answering at once. Route gathers the context,
 * takes the lock of the unit and family, and then calls RunPasses or Run, or queues a job that
 * works from a copy of the request. MakeParams builds the record each run starts from, and
 * RouteAnswer turns the outcome into status and body. The run locks and the count of background
 * jobs are shared by all threads under gRunsMutex. A job's progress travels through its callback
 * to SendProgress and on to the hub.
 */
#include "src/v2/eZavodo/AtosPessoal/ControllerClass.h"

#include "Zedirivez/Horse/controllers/WebSocketMessage.h"
#include "Zedirivez/Horse/ezavodo/EzavodoUnits.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibFunctionsAudit.h"
#include "Zedirivez/lib/PeerWorkers.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/web/WorkerPool.h"
#include "src/v2/eZavodo/AtosPessoal/ControllerRunClass.h"
#include "src/v2/eZavodo/AtosPessoal/LibraryMapClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/WebSocketClass.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

using json = nlohmann::ordered_json;
using TPE = TTypeProcessError;

namespace {

const char* const kPoolName = "atosPessoal";
// At most this many background sends run at once, and this many wait; a send beyond them is refused.
constexpr size_t kPoolWorkers = 4;
constexpr size_t kPoolQueue = 100;

// One run at a time per management unit and family.
std::mutex gRunsMutex;
// Signalled by ReleaseRun and awaited by WaitIdle.
std::condition_variable gRunsIdle;
// Keys of the runs in progress, unit and resource joined by "|", such as "1|servidor". A key's
// presence is the lock itself.
std::set<std::string> gRuns;
// Background jobs queued or running. Runs on a request's own thread are not counted, so WaitIdle
// does not wait for them.
size_t gBackground = 0;

// Holds one key of gRuns for the length of a scope. A lock that found its key taken owns nothing,
// and its destructor must then leave the key alone, since it belongs to the run that got there
// first.
class TRunLock {
public:
    explicit TRunLock(std::string AKey) : FKey(std::move(AKey)) {
        std::lock_guard lock(gRunsMutex);
        // insert reports false in second when the key was already there; test and claim are one
        // step under the mutex, so two requests cannot both win.
        FOwned = gRuns.insert(FKey).second;
    }
    ~TRunLock() { Release(); }
    bool Owned() const { return FOwned; }
    void Release() {
        if (!FOwned) return;
        std::lock_guard lock(gRunsMutex);
        gRuns.erase(FKey);
        FOwned = false;
    }
    // Hands the lock to another owner (the background job).
    std::string Detach() {
        // Once FOwned is false the destructor no longer erases the key. The caller must see to it
        // that ReleaseRun gets the returned key, or the unit and family stay locked until the
        // process ends.
        FOwned = false;
        return FKey;
    }

private:
    std::string FKey;
    bool FOwned = false;
};

// Ends a background run: frees its unit's lock (none for an empty key) and counts it out.
void ReleaseRun(const std::string& AKey) {
    std::lock_guard lock(gRunsMutex);
    if (!AKey.empty()) gRuns.erase(AKey);
    // The counter is unsigned, so the test keeps it from wrapping below zero.
    if (gBackground > 0) --gBackground;
    gRunsIdle.notify_all();
}

// The context with the records the request's query names ("id", "ref"; none when absent or empty).
TEzavodoContext WithQuery(TEzavodoContext AContext, TRequestRef ARequest) {
    // Both members are overwritten in either case: a value the incoming context already held is
    // reset when this request's query does not name it.
    for (auto [name, member] : {std::pair{"id", &TEzavodoContext::Id}, std::pair{"ref", &TEzavodoContext::Ref}}) {
        std::string value;
        if (TAtosPessoalLib::GetRequestValue(ARequest, TRequestProperty::trpQuery, name, value))
            AContext.*member = std::move(value);
        else
            (AContext.*member).reset();
    }
    return AContext;
}

// A progress notice of a run to its caller at the hub: to the addressee of the run's context, read once, else
// to the user of the request's copy (none for a run on the request's worker).
void Notify(const TEzavodoContext* AContext, TRequestRef ARequest, const std::string& AText) {
    if (AContext && AContext->Hub)
        TWebSocketMessage::sendMessage(AText, *AContext->Hub, TtypeMessage::tmPrivate, true);
    else if (ARequest.IsSnapshot())
        TWebSocketMessage::sendMessage(AText, *ARequest.snapshot, TtypeMessage::tmPrivate, true);
}

// Passes an empty request record, as what is logged here is the route's own answer and not a post
// to eZavodo.
void Audit(THorseRequest& Req, int AStatus, const json& ABody) {
    TRecSendRequest none;
    TLibFunctions::SendLogGw(Req, none, ABody.dump(), AStatus, "EZAVODO_ATOSPESSOAL");
}

}  // namespace

void TWebSocket_Model::SetTag(TTypeWebSocket ATag) {
    // Indexed by the numeric value of the tag, so the texts must stay in the order of
    // TTypeWebSocket and a new tag needs its text here, or the index runs past the end.
    static const char* const kActions[] = {"start", "group_start", "list", "list_error", "send",
                                           "send_record", "send_error", "group_end", "end"};
    FTag = ATag;
    FAction = kActions[static_cast<int>(ATag)];
    // The end message gets 99 instead of its own position, which sorts it after the others;
    // twsStart and the rest keep their enum value.
    FOrder = ATag == TTypeWebSocket::twsEnd ? 99 : static_cast<int32_t>(ATag);
}

std::string TAtosPessoalController::GetWebSocket(TTypeWebSocket ATag, const std::string& AMessage,
                                                 const std::string& AData) {
    // Parses without throwing; empty text and plain sentences come back discarded and stay a
    // string. Text that happens to be valid JSON changes type: "123" is sent as the number 123.
    json parsed = json::parse(AData, nullptr, false);
    TWebSocket_Model model;
    model.SetTag(ATag);
    model.FData = AData;
    model.FMessage = AMessage;
    json out = json::object();
    out["action"] = model.FAction;
    out["order"] = model.FOrder;
    out["data"] = model.FData;
    out["message"] = model.FMessage;
    if (!parsed.is_discarded()) {
        // An ordered object keeps a member's place when it is assigned again, so "data" has to be
        // erased first to move behind "message".
        out.erase("data");
        out["data"] = parsed;
    }
    return out.dump();
}

void TAtosPessoalController::SendProgress(TParamsAtosPessoal& ASender, TTypeWebSocket ATag, const std::string& AMessage,
                                          const std::string& AData, const std::string& AClassName) {
    const std::string text = json::parse(GetWebSocket(ATag, AMessage, AData)).dump();
    Notify(ASender.FParams.Context.get(), ASender.FParams.Request, text);
    TAtosPessoalLib::PrintLogEx(AClassName + ".ThreadExecuteSend", text, TServerSettings::ShowLogs);
}

// Builds the text without sending it; SendGroupedProgress delivers the result.
std::string TAtosPessoalController::GroupedProgress(const TRecParamsAtosPessoal& AParams, TTypeWebSocket ATag,
                                                   const std::string& AMessage, const std::string& AData) {
    std::string suffix;
    const auto& numbers = AParams.Arrays.ArrInteger;
    // The first pass carries no number: an entry of 2 gives ".001" and one of 12 gives ".011". A
    // list with fewer than two entries gives no suffix either.
    if (numbers.size() >= 2 && numbers[1] >= 2) {
        char pass[16];
        std::snprintf(pass, sizeof pass, ".%03d", numbers[1] - 1);
        suffix = pass;
    }
    const std::string label = AParams.Constants.TXT_SUB_TITLE + suffix + ": ";
    const bool plain = ATag == TTypeWebSocket::twsStart || ATag == TTypeWebSocket::twsEnd;
    json progress = json::parse(GetWebSocket(ATag, plain ? AMessage : label + AMessage, AData));
    if (AParams.Constants.TXT_SUB_GROUP.empty()) return progress.dump();
    // Data accompanies a progress point that reports a problem, hence true when there is none. The
    // flag is set on the inner object, before it is wrapped under the group's key.
    progress["status"] = AData.empty();
    return json{{AParams.Constants.TXT_SUB_GROUP, progress}}.dump();
}

void TAtosPessoalController::SendGroupedProgress(TParamsAtosPessoal& ASender, TTypeWebSocket ATag,
                                                 const std::string& AMessage, const std::string& AData,
                                                 const std::string& AClassName) {
    const std::string text = GroupedProgress(ASender.FParams, ATag, AMessage, AData);
    Notify(ASender.FParams.Context.get(), ASender.FParams.Request, text);
    TAtosPessoalLib::PrintLogEx(AClassName + ".ThreadExecuteSend", text, TServerSettings::ShowLogs);
}

TRecParamsAtosPessoal TAtosPessoalController::MakeParams(const TAtosPessoalFamily& AFamily, TRequestRef ARequest,
                                                         std::shared_ptr<const TEzavodoContext> AContext) {
    TRecParamsPath path;
    path.SetDefault();
    path.Resource = AFamily.Resource;
    path.Service = "enviar";
    path.Params = ":codigo_ug";
    // The version of the route's group, kept by its guard; a run without one reads it from the request's path.
    if (AContext && !AContext->Version.empty()) {
        path.NimbrelVersion = TAtosPessoalLib::GetNimbrelVersionByText(AContext->Version);
    } else {
        std::string pathInfo;
        TAtosPessoalLib::GetRequestValue(ARequest, TRequestProperty::trpProperty, "PathInfo", pathInfo);
        path.NimbrelVersion = TAtosPessoalLib::GetNimbrelVersionByNimbrelPath(pathInfo);
    }
    TRecParamsAtosPessoal params;
    // Clears the whole record first, so it has to come before the assignments below; whatever they
    // do not set keeps its cleared value.
    params.Clear();
    params.eZavodoVersion = TAtosPessoalLib::GeteZavodoVersionByNimbrelVersion(path.NimbrelVersion);
    params.Request = ARequest;
    // The pointer is moved away here, so the version had to be read through AContext beforehand;
    // after this line the parameter is empty.
    params.Context = std::move(AContext);
    params.Constants.API_NIMBREL_EXTERNAL_CANCEL = AFamily.Cancel;
    params.Constants.API_NIMBREL_EXTERNAL_START = AFamily.Start;
    params.Constants.API_NIMBREL_EXTERNAL = AFamily.Send;
    params.Constants.API_NIMBREL_EXTERNAL_END = AFamily.End;
    params.Constants.API_NIMBREL_PATH = TAtosPessoalLib::GetNimbrelPathByParams(path);
    params.Constants.API_NIMBREL_SERVICE = "enviar";
    params.Constants.TXT_EVENTO = AFamily.Evento;
    params.DAO.RegistrosPorEnvio = 50;
    return params;
}

// A 200 needs both an OK error code and an answer. A run that ended OK without an answer falls
// through to 400 with its message or the general failure text.
std::pair<int, json> TAtosPessoalController::RouteAnswer(TRequestRef ARequest, const TAtosPessoalOutcome& AOutcome) {
    if (AOutcome.Error == TPE::tpeErrorOK && AOutcome.Answer) {
        json data = *AOutcome.Answer;
        return {200, TReturnDefault::getReturn(ARequest, true, &data, "")};
    }
    // A failed run answers its own failure envelope; one that produced none answers what went wrong.
    if (AOutcome.Answer && AOutcome.Answer->value("status", true) == false) return {400, *AOutcome.Answer};
    const std::string message = AOutcome.Message.empty() ? std::string(atospessoal::kFail) : AOutcome.Message;
    return {400, atospessoal::Failure(message)};
}

// Runs the passes one after another and goes on after a failed one, so the caller sees the result
// of each under its own key.
std::pair<int, json> TAtosPessoalController::RunPasses(TRequestRef ARequest, const TAtosPessoalFamily& AFamily,
                                                       const TDAOFactory& AFactory,
                                                       const std::shared_ptr<const TEzavodoContext>& AContext) {
    std::string id;
    // Presence alone matters here; the value read into id is not used. The context, when there is
    // one, decides in place of the query.
    const bool withId = AContext ? AContext->Id.has_value()
                                 : TAtosPessoalLib::GetRequestValue(ARequest, TRequestProperty::trpQuery, "id", id);
    json data = json::object();
    bool failed = false;
    bool sent = false;
    for (const auto& pass : AFamily.Passes) {
        if (withId && pass.OnlyWithoutId) continue;
        // Each pass gets a record of its own, as Run takes it by move and the movement type must
        // not carry over to the next pass.
        TRecParamsAtosPessoal params = MakeParams(AFamily, ARequest, AContext);
        if (!pass.Movimento.empty()) params.Arrays.ArrString = {pass.Movimento};
        const TAtosPessoalOutcome outcome = Run(std::move(params), AFactory, AFamily.ClassName);
        if (outcome.Error == TPE::tpeErrorOK && outcome.Answer) {
            data[pass.Key] = *outcome.Answer;
            sent = true;
            continue;
        }
        // An empty list is told to the caller under its key without spoiling the request. One pass
        // sent and one empty gives 200, while two empty passes give 400, because sent is still
        // false.
        if (outcome.Error != TPE::tpeErrorSpecial) failed = true;
        const std::string message = outcome.Message.empty() ? std::string(atospessoal::kFail) : outcome.Message;
        // The default true means that an answer without "status" is not taken for a failure
        // envelope; the message is wrapped in one instead.
        data[pass.Key] = outcome.Answer && outcome.Answer->value("status", true) == false
                             ? *outcome.Answer
                             : atospessoal::Failure(message);
    }
    const bool ok = sent && !failed;
    return {ok ? 200 : 400, TReturnDefault::getReturn(ARequest, ok, &data, ok ? "" : atospessoal::kFail)};
}

void TAtosPessoalController::Route(THorseRequest& Req, THorseResponse& Res, const TAtosPessoalFamily& AFamily,
                                   const TDAOFactory& AFactory) {
    // A run on this worker waits on eZavodo: it needs a slot of eZavodo's workers before it takes the run's lock.
    // A background run's own thread needs none.
    std::optional<TPeerWorkers::TSlot> slot;
    // slot lives until Route returns and so covers the whole run on this thread. It is declared
    // before the run's lock, which makes the lock go first on the way out.
    if (!AFamily.Background) {
        slot.emplace(kEzavodoPeer);
        if (!slot->Taken()) {
            Audit(Req, 503, TPeerWorkers::Refuse(Res, kEzavodoPeer));
            return;
        }
    }
    // The route's guard read the unit, the subject and the login and checked the unit once (a refused unit never
    // reaches here, so only a caller of the unit's entity takes the unit's lock and another entity's requests
    // never make the unit's own users wait); with the query read here, the run and a background job's copy work
    // from this context.
    std::shared_ptr<const TEzavodoContext> context;
    // Nothing is locked yet at this point, so a refusal here can return without releasing a run.
    try {
        context = std::make_shared<const TEzavodoContext>(WithQuery(*TEzavodoUnits::Of(Req), TRequestRef(Req)));
    } catch (const std::exception& e) {
        // A request that came by no guard: its unit was checked here and refused.
        RefuseUnit(Req, Res, AFamily, e.what());
        return;
    }
    // The key joins unit and resource, so one unit may send two families at once, and two units
    // the same family. For a run on this thread the destructor frees it on each return below and
    // on an exception.
    TRunLock lock(context->Unit + "|" + AFamily.Resource);
    if (!lock.Owned()) {
        json body = atospessoal::Failure(atospessoal_texts::kRunInProgress);
        Res.Send(body).Status(409);
        Audit(Req, 409, body);
        return;
    }
    // Passes count for runs on the request's thread; a background family goes on to the job
    // whatever its Passes hold.
    if (!AFamily.Background && !AFamily.Passes.empty()) {
        auto [status, body] = RunPasses(TRequestRef(Req), AFamily, AFactory, context);
        Res.Send(body).Status(status);
        Audit(Req, status, body);
        return;
    }
    if (!AFamily.Background) {
        TAtosPessoalOutcome outcome = Run(MakeParams(AFamily, TRequestRef(Req), context), AFactory, AFamily.ClassName);
        auto [status, body] = RouteAnswer(TRequestRef(Req), outcome);
        Res.Send(body).Status(status);
        Audit(Req, status, body);
        return;
    }
    // The job can start after this handler has returned, when Req is no longer there, so it works
    // from a copy detached from the request.
    auto copy = std::make_shared<TRequestContent>(&Req);
    copy->DetachRequest();
    if (AFamily.Armazena) copy->header.AddOrSetValue("armazena", "true");
    // The job works as the copy: its login and its query read from the copy.
    auto background =
        std::make_shared<const TEzavodoContext>(WithQuery(TEzavodoUnits::ForCopy(*context, *copy), TRequestRef(*copy)));
    {
        // Counted before the job is queued. Were it counted afterwards, a quick job could end
        // first, find the counter at 0 and leave it at 1 for good, and WaitIdle would then run
        // into its timeout.
        std::lock_guard guard(gRunsMutex);
        ++gBackground;
    }
    // The job owns the run's lock: it is released when the job ends, or when a stopping pool drops it.
    auto release = std::shared_ptr<void>(nullptr, [key = lock.Detach()](void*) { ReleaseRun(key); });
    // Copied because AFamily is a reference that need not outlive this call. The release guard
    // above points at nothing, but a shared_ptr runs its deleter even for null, once the last
    // holder is gone. Route is itself a holder, so a job that ends very quickly still keeps the
    // unit locked until the answer has been written.
    TAtosPessoalFamily family = AFamily;
    // The limits are set once per process, ahead of the first Enqueue, however many families and
    // threads come through here.
    static std::once_flag configured;
    std::call_once(configured, [] { horse::TWorkerPools::Configure(kPoolName, kPoolWorkers, kPoolQueue); });
    const bool queued = horse::TWorkerPools::Pool(kPoolName).Enqueue(
        [copy, background, release, family, AFactory]() {
            try {
                // Built inside the job from the copy and its context, so that the record refers to
                // nothing of the original request.
                TRecParamsAtosPessoal params = MakeParams(family, TRequestRef(*copy), background);
                params.Events.OnThreadCallback = [className = family.ClassName](
                                                     TParamsAtosPessoal& ASender, TTypeWebSocket ATag,
                                                     const std::string& AMessage, const std::string& AData) {
                    SendProgress(ASender, ATag, AMessage, AData, className);
                };
                // A family's own job replaces the run and the messages around it: FirstMessage and
                // LastMessage are not sent on this path.
                if (family.Job) {
                    family.Job(std::move(params), AFactory);
                    return;
                }
                // Made before params is moved into Run, because the last message is still sent
                // through it.
                TParamsAtosPessoal points(params);
                if (!family.FirstMessage.empty())
                    SendProgress(points, TTypeWebSocket::twsStart, family.FirstMessage, "", family.ClassName);
                // The outcome is not looked at: the request has already been answered, and the
                // steps report their own failures as progress. The last message therefore also
                // follows a run that returned an error, but not one that threw.
                Run(std::move(params), AFactory, family.ClassName);
                if (!family.LastMessage.empty())
                    SendProgress(points, TTypeWebSocket::twsEnd, family.LastMessage, "", family.ClassName);
            } catch (const std::exception& e) {
                // Logged whatever the ShowLogs setting says, as no answer to the request can carry
                // the error any more.
                TAtosPessoalLib::PrintLogEx(family.ClassName + ".ThreadExecuteSend", e.what(), true);
                if (family.Job || !family.FirstMessage.empty())
                    Notify(background.get(), TRequestRef(*copy), e.what());
            }
        },
        AFamily.ClassName);
    // The refused job never runs, so the release guard frees the lock and takes back the count
    // when Route returns; a later request can then try again.
    if (!queued) {
        json body = atospessoal::Failure(atospessoal_texts::kQueueFull);
        Res.Send(body).Status(503);
        Audit(Req, 503, body);
        return;
    }
    // The 200 says that the job was accepted, not that anything was sent; results reach the caller
    // through the hub.
    json body = TReturnDefault::getReturn(true, atospessoal_texts::Started(AFamily.Started), "");
    Res.Send(body).Status(200);
    Audit(Req, 200, body);
}

void TAtosPessoalController::RefuseUnit(THorseRequest& Req, THorseResponse& Res, const std::string& ARefusal) {
    const json body = atospessoal::Failure(ARefusal);
    Res.Send(body).Status(400);
    Audit(Req, 400, body);
}

void TAtosPessoalController::RefuseUnit(THorseRequest& Req, THorseResponse& Res, const TAtosPessoalFamily& AFamily,
                                        const std::string& ARefusal) {
    // Families without passes, and background ones, answer with the plain envelope of the other
    // overload.
    if (AFamily.Background || AFamily.Passes.empty()) return RefuseUnit(Req, Res, ARefusal);
    std::string id;
    const bool withId = TAtosPessoalLib::GetRequestValue(TRequestRef(Req), TRequestProperty::trpQuery, "id", id);
    json data = json::object();
    // Selects passes by the same rule as RunPasses: with "id" in the query, a pass marked
    // OnlyWithoutId gets no key here either. The two must stay in step, so that a caller finds the
    // same keys in a refusal as in a run.
    for (const auto& pass : AFamily.Passes)
        if (!withId || !pass.OnlyWithoutId) data[pass.Key] = atospessoal::Failure(ARefusal);
    const json body = TReturnDefault::getReturn(TRequestRef(Req), false, &data, atospessoal::kFail);
    Res.Send(body).Status(400);
    Audit(Req, 400, body);
}

bool TAtosPessoalController::WaitIdle(int ATimeoutMs) {
    std::unique_lock lock(gRunsMutex);
    // The condition is tested before waiting, so an idle server gives true at once, even with a
    // timeout of 0. The mutex is released while waiting, which lets ReleaseRun take it to count
    // the job out and wake this thread.
    return gRunsIdle.wait_for(lock, std::chrono::milliseconds(ATimeoutMs), [] { return gBackground == 0; });
}
