// TAtosPessoalController: the four-step send of the personnel-acts families and its eZavodo operations.
//
// A run (Execute) lists the family's records through its DAO, asks eZavodo for a package key when the
// family sends packages, posts each record (or envelope of records), closes the package, marks the
// accepted records (UpdateIDRemessa) and turns each failure into a failure answer, a submission-log row,
// a progress point and, for a package that was opened and not finished, its cancellation at eZavodo.
// Process.Error stops the steps: 14 empty list, 15 a failure, 16 no key obtained.
//
// A run works on its own connection (as the request's database user) and its own framework state,
// published for the run's thread by a scope guard (TVarsPYX); nothing of it is seen by another run.
//
// A family is a descriptor (TAtosPessoalFamily), a DAO and its payload classes; SendRoute<TDAO> is its
// route handler. One run at a time per management unit and family: a second request while one runs is
// answered 409. A failed run is answered 400 with the run's failure envelope; a successful one 200 with
// the envelope around the run's answer. Background families answer at once and run on the bounded pool
// "atosPessoal" (4 at once, 100 waiting, then 503; stopped with the server, which lets running sends end),
// reporting progress to the messaging hub. Every send, a GET, is audited explicitly.
#pragma once

#include "Zedirivez/Constants/constantsClass.h"
#include "Zedirivez/Horse/ezavodo/ezavodo_configModelClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/RetornoInicioEnvioDTOClass.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One run of a request that runs its family more than once, or that answers under a key of its own: the
// movement type the run hands to the family's procedure (Arrays.ArrString; none when empty) and the key of
// the answer object that holds the run's envelope. A pass that runs only without "id" is skipped when the
// request has one.
struct TAtosPessoalPass {
    std::string Movimento = {};
    std::string Key = {};
    bool OnlyWithoutId = false;
};

using TAtosPessoalDAOFactory = std::function<std::unique_ptr<TAtosPessoalDAOBase>()>;

// What a family declares for its route and its runs.
struct TAtosPessoalFamily {
    std::string ClassName = {};  // title of its log lines
    std::string Resource = {};   // route resource ("servidor")
    std::string Start = {};      // eZavodo paths: key (empty for one step), post, finish, cancel
    std::string Send = {};
    std::string End = {};
    std::string Cancel = {};
    std::string Evento = {};     // event of its submission-log rows
    bool Background = false;  // answers at once; progress goes to the hub
    // When set, the request runs its passes in order and answers {key: the run's envelope, ...}: 200 when
    // no run failed and one sent, else 400 with that object in the failure envelope (a run that found no
    // records is no failure of its own).
    std::vector<TAtosPessoalPass> Passes = {};
    // Background families, optional: the answer ("Envio iniciado." when empty); "armazena" set on the run's
    // request copy (the hub keeps its messages); the job's first and last progress points (twsStart and
    // twsEnd, none when empty); a job of its own in place of the one run (the run record of MakeParams, the
    // family's DAO factory). When the job has first and last points or is its own, an exception that escapes
    // it goes to the hub as its bare text.
    std::string Started = {};
    bool Armazena = false;
    std::string FirstMessage = {};
    std::string LastMessage = {};
    std::function<void(TRecParamsAtosPessoal, const TAtosPessoalDAOFactory&)> Job = {};
};

// The outcome of a run: its answer (none when no step produced one), the final process error and, for a
// run that failed outside the steps or got no key, what went wrong.
struct TAtosPessoalOutcome {
    std::optional<nlohmann::ordered_json> Answer;
    TTypeProcessError Error = TTypeProcessError::tpeErrorOK;
    std::string Message;
};

class TAtosPessoalController {
public:
    using TDAOFactory = TAtosPessoalDAOFactory;
    using TJSON = nlohmann::ordered_json;

    template <class TDAO>
    static std::optional<TJSON> eZavodoExecute(TRecParamsAtosPessoal AParams, const std::string& AClassName) {
        return Execute(std::move(AParams), [] { return std::make_unique<TDAO>(); }, AClassName);
    }
    static std::optional<TJSON> Execute(TRecParamsAtosPessoal AParams, const TDAOFactory& AFactory,
                                        const std::string& AClassName) {
        return Run(std::move(AParams), AFactory, AClassName).Answer;
    }
    static TAtosPessoalOutcome Run(TRecParamsAtosPessoal AParams, const TDAOFactory& AFactory,
                                   const std::string& AClassName);

    // The eZavodo operations of a run, each as the run's context (AParams.Context; "Requisição não informada."
    // for a run without one), audited as its request.
    // The post of AParams.DAO.Model: eZavodoRequest (its body, written on the calling thread) and eZavodoPost
    // (the exchange and the submission's record).
    static TEzavodoRetornoList eZavodoSend(const TRecParamsAtosPessoal& AParams, const std::string& AClassName);
    static TRecSendRequest eZavodoRequest(const TRecParamsAtosPessoal& AParams, const std::string& AClassName);
    // AExchanged and ASaving: those of TEzavodoConfigControllerClass::send, for posts made at once.
    static TEzavodoRetornoList eZavodoPost(const TRecParamsAtosPessoal& AParams, TRecSendRequest ARequestToSend,
                                           const std::string& AClassName,
                                           const std::function<void()>& AExchanged = nullptr,
                                           const IConnectionPtr& ASaving = nullptr);
    static std::unique_ptr<TRetornoInicioEnvioDTO_Model> eZavodoSendStart(const TRecParamsAtosPessoal& AParams,
                                                                         const std::string& APath,
                                                                         const std::string& AClassName);
    static TEzavodoRetornoList eZavodoSendEnd(const TRecParamsAtosPessoal& AParams, const std::string& APath,
                                              TModelBase* AModelEnd, const std::string& AClassName);
    static void eZavodoSendCancel(const TRecParamsAtosPessoal& AParams, const std::string& APath,
                                  const std::string& AKey, const std::string& AClassName);

    static TRecParamsAtosPessoal DoThreadCallback(TRecParamsAtosPessoal AParams, TTypeWebSocket ATag,
                                                  const std::string& AMessage, const std::string& AData);
    static TRecParamsAtosPessoal DoPreSend(TRecParamsAtosPessoal AParams);

    // The progress message as compact JSON text; data that is JSON is carried as that value, last.
    static std::string GetWebSocket(TTypeWebSocket ATag, const std::string& AMessage, const std::string& AData);
    // The plain delivery of a progress point to the hub (the background families' callback).
    static void SendProgress(TParamsAtosPessoal& ASender, TTypeWebSocket ATag, const std::string& AMessage,
                             const std::string& AData, const std::string& AClassName);

    // The titled and grouped form (families that send in passes, such as payroll): the text gets the label
    // TXT_SUB_TITLE + ".nnn" (pass n - 1 when Arrays.ArrInteger holds a second entry n of 2 or more) + ": "
    // (not for twsStart and twsEnd); with TXT_SUB_GROUP the progress object goes under that key with
    // "status": true when the data is empty, false when not.
    static std::string GroupedProgress(const TRecParamsAtosPessoal& AParams, TTypeWebSocket ATag,
                                       const std::string& AMessage, const std::string& AData);
    static void SendGroupedProgress(TParamsAtosPessoal& ASender, TTypeWebSocket ATag, const std::string& AMessage,
                                    const std::string& AData, const std::string& AClassName);

    // The run record of a family for a request (route version, constants, 50 records per envelope).
    static TRecParamsAtosPessoal MakeParams(const TAtosPessoalFamily& AFamily, TRequestRef ARequest,
                                            std::shared_ptr<const TEzavodoContext> AContext = nullptr);

    template <class TDAO>
    static void SendRoute(THorseRequest& Req, THorseResponse& Res, const TAtosPessoalFamily& AFamily) {
        Route(Req, Res, AFamily, [] { return std::make_unique<TDAO>(); });
    }
    static void Route(THorseRequest& Req, THorseResponse& Res, const TAtosPessoalFamily& AFamily,
                      const TDAOFactory& AFactory);
    // The answer of a route whose unit its guard refused: 400 with the refusal in the failure envelope (audited as
    // the families' answers are); nothing of the route runs. A family with passes answers it under the key of each
    // pass that would have run, as its failed passes are answered.
    static void RefuseUnit(THorseRequest& Req, THorseResponse& Res, const std::string& ARefusal);
    static void RefuseUnit(THorseRequest& Req, THorseResponse& Res, const TAtosPessoalFamily& AFamily,
                           const std::string& ARefusal);

    // The answer of a family with passes: each pass run in turn on the request, status and body.
    static std::pair<int, TJSON> RunPasses(TRequestRef ARequest, const TAtosPessoalFamily& AFamily,
                                           const TDAOFactory& AFactory,
                                           const std::shared_ptr<const TEzavodoContext>& AContext = nullptr);

    // The answer a route gives for a run's outcome: status and body.
    static std::pair<int, TJSON> RouteAnswer(TRequestRef ARequest, const TAtosPessoalOutcome& AOutcome);

    // True once the server's stop has begun. From then a run starts no package and posts no further record
    // or part; a part in flight ends at once and the open package is cancelled (the key, finish and
    // cancellation calls each end at the latest halfway to the stop's time). A run whose parts were all
    // posted still finishes its package.
    static bool Stopping();
    // A connection of a run: the login of its guard's context, without a check of its token; "Requisição não
    // informada." for a run without a context.
    static IConnectionPtr NewConnection(const TRecParamsAtosPessoal& AParams);

    // Waits until no background send runs (tests and orderly shutdown); false when the time ran out.
    static bool WaitIdle(int ATimeoutMs);
};
