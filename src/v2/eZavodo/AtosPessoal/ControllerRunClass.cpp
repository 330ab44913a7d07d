/*
 * Runs one sending of records to eZavodo: reads the list, asks for a package key where a start
 * path is set, posts the records, and closes the package where a finish path is set. Run calls
 * these steps in that order and goes on only while W.Process.Error is tpeErrorOK. The steps share
 * W, which carries the parameters, the current record and the result, and S, which owns the DAO,
 * the list and the key's answer that W only points to. Each step turns its failures into an error
 * state and an answer, and Run then cancels a package left open. A post is built by eZavodoRequest
 * and sent by eZavodoPost, so that SendAtOnce can do the two on different threads.
 */
#include "src/v2/eZavodo/AtosPessoal/ControllerRunClass.h"

#include "Zedirivez/Horse/ezavodo/EzavodoUnits.h"
#include "Zedirivez/Horse/ezavodo/ezavodo_configControllerClass.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/RethrowWithMessage.h"
#include "platform/http/HttpClient.h"
#include "platform/text/JsonText.h"
#include "platform/text/TextUtil.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/RemessaLogClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/DocumentoAtosPessoalDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/LibraryMapClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/FinalizarEnvioDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/PostFilesClass.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <stdexcept>

using json = nlohmann::ordered_json;
using TPE = TTypeProcessError;
using TWS = TTypeWebSocket;

namespace atospessoal {

namespace {

bool IsBadRequest(const std::string& AMessage) { return AMessage.find("BAD_REQUEST") != std::string::npos; }

}  // namespace

// A message that contains BAD_REQUEST is not printed here; ErrorLog still writes its
// submission-log row for it.
void LogStep(const std::string& AClassName, const std::string& AStep, const std::string& AMessage) {
    if (!IsBadRequest(AMessage)) TAtosPessoalLib::PrintLogEx(AClassName + AStep, AMessage, TServerSettings::ShowLogs);
}

// AData is the plain message when the list failed, and the JSON text of the error items when a
// later step did.
json Failure(const std::string& AData) { return TReturnDefault::getReturn(false, AData, kFail); }

json Success(TRequestRef ARequest, const TEzavodoRetornoList& AList) {
    json data = AList.ToJson();
    return TReturnDefault::getReturn(ARequest, true, &data, "");
}

// Only the first item counts, and AId is overwritten in either case: ids 57 and 58 give 57 and
// true, while an empty list or a first id of 0 gives 0 and false.
bool Accepted(const TEzavodoRetornoList& AList, int32_t& AId) {
    AId = AList.Count() > 0 ? AList.Items[0].FIdControleInterno : 0;
    return AId > 0;
}

namespace {

// Whom a run's eZavodo calls act for: the context its route's guard read.
const TEzavodoContext& RunContext(const TRecParamsAtosPessoal& W) {
    // The callers reach this inside their own try, so a run without a context ends as a failure of
    // that call; for a cancellation it is only logged.
    if (!W.Context) throw std::runtime_error(atospessoal_texts::kNoRequest);
    return *W.Context;
}

// A text as dump() writes it; a document's file is written where its mark stands.
void WriteText(const std::string& AText, std::string& AOut) {
    // Asked before the quoting, because a mark is an ordinary string to the JSON value: quoted as
    // text, the mark itself would be sent in place of the file.
    if (TPostFiles::IsMark(AText)) return TPostFiles::WriteQuoted(AText, AOut);
    platform::text::AppendJsonString(AOut, AText);
}

// About the length of a value's compact text: its texts and a little for everything else.
size_t TextSize(const json& AValue) {
    // The 8 stands for quotes, separators, brackets, numbers and literals. {"n":12} counts 8 for
    // the object, 1 for the key and 8 for the number, 17 for a text of 8 characters. The sum only
    // sizes a reservation, so a wrong guess costs memory or a reallocation, never a wrong body.
    size_t size = 8;
    if (AValue.is_string()) {
        const std::string& text = AValue.get_ref<const std::string&>();
        // The size of the file behind a mark has to be counted here, since the string in the
        // payload is only the mark.
        return size + text.size() + TPostFiles::Base64Size(text);
    }
    if (AValue.is_object())
        for (auto it = AValue.begin(); it != AValue.end(); ++it) size += it.key().size() + TextSize(it.value());
    else if (AValue.is_array())
        for (const auto& item : AValue) size += TextSize(item);
    return size;
}

// The compact text of a payload, the same as dump() gives.
void WriteJson(const json& AValue, std::string& AOut) {
    // Walks the value itself instead of calling dump() on the whole, so that a file's text goes
    // straight into AOut without first becoming a JSON string. Members keep the order in which
    // they were inserted, as ordered_json holds them.
    if (AValue.is_object()) {
        AOut += '{';
        for (auto it = AValue.begin(); it != AValue.end(); ++it) {
            if (it != AValue.begin()) AOut += ',';
            WriteText(it.key(), AOut);
            AOut += ':';
            WriteJson(it.value(), AOut);
        }
        AOut += '}';
    } else if (AValue.is_array()) {
        AOut += '[';
        for (auto it = AValue.begin(); it != AValue.end(); ++it) {
            if (it != AValue.begin()) AOut += ',';
            WriteJson(*it, AOut);
        }
        AOut += ']';
    } else if (AValue.is_string()) {
        WriteText(AValue.get_ref<const std::string&>(), AOut);
    } else {
        // Numbers, booleans and null hold no text, so no mark can be in them and dump() serves as
        // it is.
        AOut += AValue.dump();
    }
}

// The error log of a failed step: one submission-log row, the step's log line, the items as JSON text.
// A submission log that cannot be written is logged too; the step's failure is answered all the same.
std::string ErrorLog(const TRecParamsAtosPessoal& W, const std::string& AMessage, const std::string& AClassName,
                     const std::string& AStep) {
    // Logged before the row is tried, so the step's own line is there even when the submission log
    // fails.
    LogStep(AClassName, AStep, AMessage);
    try {
        // Logged as the run's user, read once by the route's guard.
        const int32_t user = W.Context ? W.Context->User : 0;
        TReturnError items = TRemessaLog_Controller::GetErrRemessaLog(W.Connection, -1, "", W.Constants.TXT_EVENTO,
                                                                      AMessage, user);
        return items.error(TCastJson::tcJson);
    } catch (const std::exception& e) {
        // Passes true where LogStep passes the ShowLogs setting: the loss of a log row does not
        // depend on that setting.
        TAtosPessoalLib::PrintLogEx(AClassName + AStep + ".RemessaLog", e.what(), true);
        // Builds a single item from the event text and the message, so the caller gets JSON text
        // from the same error type on both paths.
        TReturnError items;
        items.New();
        items.add(nullptr, W.Constants.TXT_EVENTO, AMessage);
        return items.error(TCastJson::tcJson);
    }
}

// Leaves tpeErrorOK only for a list with records. An empty list ends as tpeErrorSpecial, and a
// null list or an exception as tpeErrorException, which lets the caller tell "nothing to send"
// from a failure.
void StepList(TRecParamsAtosPessoal& W, TRunState& S) {
    W.Process.Error = TPE::tpeErrorEmpty;
    W.DAO.ModelList = nullptr;
    try {
        W = TAtosPessoalController::DoThreadCallback(W, TWS::twsGroupStart, "Buscando informações.", "");
        S.Master->setObjectcs(W.DAO.Model, W.Connection, W.Request);
        // The DAO works on its own copy of the parameters. W is copied in before GetList and taken
        // back after it, so that what the DAO set while reading (the finish model, the total)
        // reaches the later steps.
        S.Master->FParams = W;
        S.List = S.Master->GetList();
        W = S.Master->FParams;
        // Set after the copy back, which has just overwritten all of W.
        W.DAO.Master = S.Master.get();
        W.DAO.ModelList = S.List.get();
        if (S.List) W.Process.Error = S.List->Count() > 0 ? TPE::tpeErrorOK : TPE::tpeErrorSpecial;
        if (W.Process.Error != TPE::tpeErrorOK) throw std::runtime_error("Nenhum registro encontrado.");
        // A total that the DAO supplied is kept. The count is only the fallback, since a list read
        // while it is sent may hold just its first records here.
        if (W.DAO.TotalRegistros <= 0) W.DAO.TotalRegistros = S.List->Count();
        W = TAtosPessoalController::DoThreadCallback(
            W, TWS::twsList, "Total de registros para processar: " + std::to_string(W.DAO.TotalRegistros), "");
    } catch (const std::exception& e) {
        // Keeps the empty-list state set above; a null list, still at tpeErrorEmpty, becomes an
        // exception here.
        if (W.Process.Error != TPE::tpeErrorSpecial) W.Process.Error = TPE::tpeErrorException;
        W.Result = Failure(e.what());
        W = TAtosPessoalController::DoThreadCallback(W, TWS::twsListError, kFail, e.what());
    }
    // The callbacks replace W as a whole, so the pointers into S are set once more, on the failure
    // path too.
    W.DAO.Master = S.Master.get();
    W.DAO.ModelList = S.List.get();
}

// The open key that a refused key request names: the first element of its "objetoErro" array.
std::string OpenKeyOf(const std::string& AMessage) {
    // Parsed without exceptions: a message that is not JSON gives a value that is no object, and
    // so an empty key. Both {"objetoErro":["K1"]} and {"objetoErro":[{"x":"K1"}]} give K1.
    json error = json::parse(AMessage, nullptr, false);
    if (!error.is_object()) return std::string();
    auto it = error.find("objetoErro");
    if (it == error.end() || !it->is_array() || it->empty()) return std::string();
    const json& first = (*it)[0];
    if (first.is_string()) return first.get<std::string>();
    // The name of the member does not matter: the first one as received is taken, and only when
    // its value is a string.
    if (first.is_object() && !first.empty() && first.begin().value().is_string())
        return first.begin().value().get<std::string>();
    return std::string();
}

void StepStart(TRecParamsAtosPessoal& W, TRunState& S, const std::string& AClassName) {
    // Without a start path the state stays tpeErrorOK from the list step and S.Start stays null,
    // so the records are sent without a package key.
    if (W.Constants.API_NIMBREL_EXTERNAL_START.empty()) return;
    W.Process.Error = TPE::tpeErrorEmpty;
    W.DAO.Model = nullptr;
    W.SetObjects.ModelStart = nullptr;
    // Held aside while the key is requested. ModelEnd gets it back only once the key is written
    // into it, so a finish body without its key never reaches StepEnd.
    TModelBase* finish = W.SetObjects.ModelEnd;  // what the DAO's list handed over
    W.SetObjects.ModelEnd = nullptr;
    W.Process.Number = 1;
    try {
        if (TAtosPessoalController::Stopping()) throw std::runtime_error(kStopping);
        // Shows the callback one record as the current model and takes it away again, since the
        // key request is not about a single record. An index outside the list raises through at()
        // and fails the step.
        auto preSend = [&W, &S](int AIndex) {
            if (!W.Events.OnPreSendStart) return;
            W.DAO.Model = S.List->ModelList().at(AIndex).get();
            W = TAtosPessoalController::DoPreSend(W);
            W.DAO.Model = nullptr;
        };
        preSend(0);
        W = TAtosPessoalController::DoThreadCallback(W, TWS::twsSend, "Solicitando ao TCE chave para envio.", "");
        try {
            S.Start = TAtosPessoalController::eZavodoSendStart(W, W.Constants.API_NIMBREL_EXTERNAL_START, AClassName);
        } catch (const std::exception& e) {
            // A refused first request is not yet the step's failure. If its text names a key still
            // open, that key is cancelled; with or without one, the key is requested a second time
            // below.
            const std::string key = OpenKeyOf(e.what());
            if (!key.empty()) {
                W = TAtosPessoalController::DoThreadCallback(
                    W, TWS::twsSend, "Solicitando ao TCE cancelamento da chave de envio.", "");
                // A cancellation that fails is logged and not raised, so the second request
                // follows all the same.
                TAtosPessoalController::eZavodoSendCancel(W, W.Constants.API_NIMBREL_EXTERNAL_CANCEL, key, AClassName);
            }
        }
        if (!S.Start) {
            // Number was set to 1, so this is index 0, the first record again, unless a callback
            // changed it: a Number of 3 would show index 2.
            preSend(W.Process.Number - 1);
            W = TAtosPessoalController::DoThreadCallback(W, TWS::twsSend,
                                                         "Segunda solicitação ao TCE da chave de envio.", "");
            // Outside the inner try: a second refusal ends the step, and its message is the one
            // answered.
            S.Start = TAtosPessoalController::eZavodoSendStart(W, W.Constants.API_NIMBREL_EXTERNAL_START, AClassName);
        }
        if (S.Start) {
            W.SetObjects.ModelStart = S.Start.get();
            // The finish body: the frame's, or a family's own that has a field chavePacote.
            const TFieldMeta* key = finish ? finish->GetMeta().ByName("FchavePacote") : nullptr;
            // A null finish passes through the cast as null and has no metadata, so it ends in the
            // last branch with the models that have no field for the key.
            if (auto* end = dynamic_cast<TFinalizarEnvioDTO_Model*>(finish)) {
                end->FchavePacote = S.Start->FchavePacote;
            } else if (key) {
                key->Set(*finish, TValue::Text(S.Start->FchavePacote));
            } else {
                // S.Start already holds the key at this point, so Run cancels the package that was
                // opened.
                throw std::runtime_error("Modelo de finalização do envio não definido.");
            }
            W.SetObjects.ModelEnd = finish;
            W.Process.Error = TPE::tpeErrorOK;
        }
    } catch (const std::exception& e) {
        W.Process.Error = TPE::tpeErrorException;
        const std::string items = ErrorLog(W, e.what(), AClassName, ".eZavodoExecute.Start");
        W.Result = Failure(items);
        W = TAtosPessoalController::DoThreadCallback(W, TWS::twsSendError, kFail, items);
    }
}

void StepSend(TRecParamsAtosPessoal& W, TRunState& S, const std::string& AClassName) {
    if (W.Constants.API_NIMBREL_EXTERNAL.empty()) return;
    // Cleared first, because eZavodoRequest adds the key to the path whenever it is not empty.
    W.DAO.ChavePacote.clear();
    W.Process.Error = TPE::tpeErrorOK;
    W.DAO.Model = nullptr;
    if (S.Start) W.DAO.ChavePacote = S.Start->FchavePacote;
    try {
        W = TAtosPessoalController::DoThreadCallback(W, TWS::twsSend, "Enviando dados ao TCE.", "");
        const size_t atOnce = S.Master->PostsAtOnce();
        // Posts overlap only when there is no key, no finish path and PostsAtOnce is above 1. With
        // a finish path the records get their id from the finish's answer, in StepEnd, not from
        // their own posts.
        if (!S.Start && W.Constants.API_NIMBREL_EXTERNAL_END.empty() && atOnce > 1) {
            SendAtOnce(W, S, AClassName, atOnce);
        } else {
            // A list read while it is sent grows by a record once the ones before were posted.
            auto& records = S.List->ModelList();
            // Goes by index because ReadNext may add to the vector, which would invalidate
            // iterators. ReadNext is asked only when the index has reached the end: after three
            // records, at is 3, and true means that records[3] now exists.
            for (size_t at = 0; at < records.size() || S.Master->ReadNext(*S.List); ++at) {
                // A stopping server posts nothing more; an open package is cancelled.
                if (TAtosPessoalController::Stopping()) throw std::runtime_error(kStopping);
                auto& record = records[at];
                W.DAO.Model = record.get();
                // PrepareSend reads the DAO's copy, so the copy has to follow the change of Model.
                S.Master->FParams = W;
                S.Master->PrepareSend();
                // What the record reads only for its post (its files) is let go as soon as it was posted.
                struct TPosted {
                    TAtosPessoalDAOBase& Master;
                    TModelBase& Record;
                    // Runs at the end of each pass, after AfterSend, and also when the body, the
                    // post or the recording raises.
                    ~TPosted() { Master.ReleaseSend(Record); }
                } posted{*S.Master, *record};
                S.Master->BeforeSend(*record);
                // A part of a package is worth nothing once the stop begins (the package will be cancelled):
                // its post ends then, leaving the stop's time to the cancellation.
                TEzavodoRetornoList answer = [&] {
                    // The cut lives only inside this lambda, so it covers the post and not the
                    // control rows written after it.
                    platform::THttpStopCut cut(S.Start ? platform::THttpStopCut::Now : platform::THttpStopCut::Deadline);
                    return TAtosPessoalController::eZavodoSend(W, AClassName);
                }();
                int32_t id = 0;
                if (W.Constants.API_NIMBREL_EXTERNAL_END.empty() && Accepted(answer, id)) {
                    W.DAO.RemessaID = id;
                    // Copied again because the id was put into W after the first copy;
                    // UpdateIDRemessa would otherwise work with the parameters from before the
                    // post.
                    S.Master->FParams = W;
                    S.Master->UpdateIDRemessa();
                }
                S.Master->AfterSend();
                // Overwritten by each record, so the run answers with the last one's result, or
                // with the finish's when StepEnd sends one.
                W.Result = Success(W.Request, answer);
            }
        }
    } catch (const std::exception& e) {
        // The first failure ends the loop. Records posted before it keep what was recorded for
        // them.
        W.Process.Error = TPE::tpeErrorException;
        const std::string items = ErrorLog(W, e.what(), AClassName, ".eZavodoExecute.Send");
        W.Result = Failure(items);
        W = TAtosPessoalController::DoThreadCallback(W, TWS::twsSendError, kFail, items);
    }
    W.DAO.Model = nullptr;
}

void StepEnd(TRecParamsAtosPessoal& W, TRunState& S, const std::string& AClassName) {
    // Set before the return below: a run without a finish path ends as OK with the result that
    // StepSend left.
    W.Process.Error = TPE::tpeErrorOK;
    W.DAO.Model = nullptr;
    if (W.Constants.API_NIMBREL_EXTERNAL_END.empty()) return;
    try {
        TEzavodoRetornoList answer = TAtosPessoalController::eZavodoSendEnd(
            W, W.Constants.API_NIMBREL_EXTERNAL_END, W.SetObjects.ModelEnd, AClassName);
        // Set as soon as the answer is there, before anything else can raise, because Run cancels
        // every failed package that is not marked as finished.
        S.Finished = true;
        W.Result = Success(W.Request, answer);
        int32_t id = 0;
        // Without an id no record is marked, yet the finish still counts as a success.
        if (Accepted(answer, id)) {
            // The package is closed at eZavodo: a mark that fails now is logged and is the run's failure, and
            // the package is not cancelled.
            try {
                // All the records get the one id of the finish: an answer of 90 for three records
                // marks all three with 90.
                for (auto& record : S.List->ModelList()) {
                    W.DAO.Model = record.get();
                    W.DAO.RemessaID = id;
                    S.Master->FParams = W;
                    S.Master->UpdateIDRemessa();
                }
            } catch (const std::exception& e) {
                W.DAO.Model = nullptr;
                W.Process.Error = TPE::tpeErrorException;
                const std::string items = ErrorLog(W, e.what(), AClassName, ".eZavodoExecute.Mark");
                W.Result = Failure(items);
                W = TAtosPessoalController::DoThreadCallback(W, TWS::twsGroupEnd, kFail, items);
                return;
            }
            W.DAO.Model = nullptr;
        }
        W = TAtosPessoalController::DoThreadCallback(W, TWS::twsGroupEnd, "Término de processo de envio.", "");
    } catch (const std::exception& e) {
        // A finish that eZavodo accepted closed the package, though its local record failed.
        if (dynamic_cast<const EEzavodoAcceptedNotSaved*>(&e)) S.Finished = true;
        W.Process.Error = TPE::tpeErrorException;
        const std::string items = ErrorLog(W, e.what(), AClassName, ".eZavodoExecute.End");
        W.Result = Failure(items);
        W = TAtosPessoalController::DoThreadCallback(W, TWS::twsGroupEnd, kFail, items);
    }
}

}  // namespace

}  // namespace atospessoal

TAtosPessoalOutcome TAtosPessoalController::Run(TRecParamsAtosPessoal AParams, const TDAOFactory& AFactory,
                                                const std::string& AClassName) {
    TRecParamsAtosPessoal W = std::move(AParams);
    TAtosPessoalOutcome outcome;
    {
        atospessoal::TRunState S;
        try {
            // The one DAO setting that the caller hands in and that must outlive the Clear below.
            const int32_t perEnvelope = W.DAO.RegistrosPorEnvio;
            W.DAO.Clear();
            W.DAO.RegistrosPorEnvio = perEnvelope;
            S.Master = AFactory();
            W.DAO.Master = S.Master.get();
            W.SetObjects.Clear();
            W.Process.Error = TPE::tpeErrorOK;
            W.Connection = TAtosPessoalController::NewConnection(W);
            // A run sends the same few statements for every row (child queries, control rows).
            TStatementReuse reuse(*W.Connection);
            // ... and asks the naming service for the same few documents' names.
            TDocumentoAtosPessoalDTO_DAO::TNames names;
            W.Result.reset();
            // Needs the open connection, so it comes after NewConnection.
            S.Vars = std::make_unique<TVarsPYX>(W.Connection);
            W = DoThreadCallback(W, TWS::twsGroupStart, "Inicio de processo de envio.", "");
            atospessoal::StepList(W, S);
            // A list without records shows the chain: StepList leaves tpeErrorSpecial, the next
            // three steps are skipped, there is no key to cancel, and the outcome carries that
            // state with the list step's answer.
            if (W.Process.Error == TPE::tpeErrorOK) atospessoal::StepStart(W, S, AClassName);
            if (W.Process.Error == TPE::tpeErrorOK) atospessoal::StepSend(W, S, AClassName);
            if (W.Process.Error == TPE::tpeErrorOK) atospessoal::StepEnd(W, S, AClassName);
            // Needs a failure, a package not finished and a key. The call raises no std::exception
            // of its own, so the failure already in W stays the run's result.
            if (W.Process.Error != TPE::tpeErrorOK && !S.Finished && S.Start && !S.Start->FchavePacote.empty())
                eZavodoSendCancel(W, W.Constants.API_NIMBREL_EXTERNAL_CANCEL, S.Start->FchavePacote, AClassName);
            if (W.Process.Error == TPE::tpeErrorEmpty) outcome.Message = "A chave de envio não foi recebida do TCE.";
        } catch (const std::exception& e) {
            // Reached by what no step turned into an answer, such as the factory, the opening of
            // the connection or a callback that raises.
            W.Process.Error = TPE::tpeErrorException;
            outcome.Message = e.what();
            W.DAO.Clear();
            W.SetObjects.Clear();
            W = DoThreadCallback(W, TWS::twsSendError, "Erro no fim do processo de envio.", e.what());
        }
        outcome.Answer = W.Result;
        outcome.Error = W.Process.Error;
        // The outcome is taken before this. The clearing drops W's pointers while S still owns
        // what they point to, since S goes at the end of this block and W after it.
        W.DAO.Clear();
        W.SetObjects.Clear();
        W.Result.reset();
    }
    return outcome;
}

// Only builds the request and sends nothing. DAO.Model must be the record, with BeforeSend already
// called for it, because the files' text is written into the body here.
TRecSendRequest TAtosPessoalController::eZavodoRequest(const TRecParamsAtosPessoal& W, const std::string& AClassName) {
    try {
        if (!W.DAO.Model) throw std::runtime_error("Dados inválidos.");
        std::string path = W.Constants.API_NIMBREL_EXTERNAL;
        if (!W.DAO.ChavePacote.empty()) path += "?chavePacote=" + platform::text::PercentEncode(W.DAO.ChavePacote);
        path = TAtosPessoalLib::GeteZavodoPathByNimbrelPath(W.Constants.API_NIMBREL_PATH, path);
        // A TAtosPessoalModel supplies its own payload; another model is sent as its JSON without
        // the empty values.
        auto* model = dynamic_cast<const TAtosPessoalModel*>(W.DAO.Model);
        json payload = model ? model->PayloadJson() : TAtosPessoalModel::WithoutEmpty(W.DAO.Model->ToJson());
        if (!payload.is_object()) throw std::runtime_error("JSON não definido.");
        payload = W.DAO.Master ? W.DAO.Master->UpdateJSONByVersion(std::move(payload), W.eZavodoVersion) : payload;
        TRecSendRequest request;
        {
            // The payload is moved, never copied: it may carry the Base64 text of files.
            json body = payload.contains("dados") ? std::move(payload["dados"]) : std::move(payload);
            // Lets go of what is left around "dados" before the text is built. A payload
            // {"dados":{"a":1}} is sent as {"a":1}, and one without "dados" is sent whole.
            payload = json();
            TReturnDefault::ReplaceNoValue(body);
            std::string text;
            // One reservation for the whole text keeps a body with files from being copied again
            // and again as it grows.
            text.reserve(atospessoal::TextSize(body));
            atospessoal::WriteJson(body, text);
            request.Body = platform::text::ReplaceAll(std::move(text), "\\/", "/");
        }
        request.TipoRequisicao = TTipoRequisicao::trPost;
        request.EndPoint = path;
        request.TerminarComBarra = false;
        return request;
    } catch (const std::exception& e) {
        atospessoal::LogStep(AClassName, ".eZavodoSend", e.what());
        throw;
    }
}

// The request comes by value and is moved on, so a large body is not duplicated. AExchanged and
// ASaving serve the lanes of SendAtOnce: the first lets a waiting record start, the second records
// the submission on the lane's own connection.
TEzavodoRetornoList TAtosPessoalController::eZavodoPost(const TRecParamsAtosPessoal& W, TRecSendRequest ARequestToSend,
                                                        const std::string& AClassName,
                                                        const std::function<void()>& AExchanged,
                                                        const IConnectionPtr& ASaving) {
    try {
        return TEzavodoConfigControllerClass::send(atospessoal::RunContext(W), W.Request, std::move(ARequestToSend),
                                                   true, AExchanged, ASaving);
    } catch (const std::exception& e) {
        atospessoal::LogStep(AClassName, ".eZavodoSend", e.what());
        throw;
    }
}

TEzavodoRetornoList TAtosPessoalController::eZavodoSend(const TRecParamsAtosPessoal& W, const std::string& AClassName) {
    // The request is complete before eZavodoPost is entered, so a body that cannot be built is
    // logged once, by eZavodoRequest.
    return eZavodoPost(W, eZavodoRequest(W, AClassName), AClassName);
}

// Never returns null: a missing, null or empty key is raised as an error, which StepStart relies
// on when it asks a second time.
std::unique_ptr<TRetornoInicioEnvioDTO_Model> TAtosPessoalController::eZavodoSendStart(const TRecParamsAtosPessoal& W,
                                                                                      const std::string& APath,
                                                                                      const std::string& AClassName) {
    try {
        TRecSendRequest request;
        request.TipoRequisicao = TTipoRequisicao::trGet;
        request.EndPoint = APath;
        request.TerminarComBarra = false;
        // The key, the finish and the cancellation of a package each end halfway to the stop's time, so that
        // a package whose finish could not end is still cancelled within it.
        platform::THttpStopCut cut(platform::THttpStopCut::Halfway);
        json answer = TEzavodoConfigControllerClass::sendJson(atospessoal::RunContext(W), W.Request, request, true);
        auto model = std::make_unique<TRetornoInicioEnvioDTO_Model>();
        // A key that is not a string is taken as its JSON text, so the number 123 becomes "123".
        if (auto it = answer.find("chavePacote"); it != answer.end() && !it->is_null())
            model->FchavePacote = it->is_string() ? it->get<std::string>() : it->dump();
        if (model->FchavePacote.empty()) throw std::runtime_error("Chave de envio não informada pelo TCE.");
        return model;
    } catch (const std::exception& e) {
        atospessoal::LogStep(AClassName, ".eZavodoSendStart", e.what());
        platform::RethrowWithMessage(e.what());
    }
}

TEzavodoRetornoList TAtosPessoalController::eZavodoSendEnd(const TRecParamsAtosPessoal& W, const std::string& APath,
                                                           TModelBase* AModelEnd, const std::string& AClassName) {
    try {
        if (!AModelEnd) throw std::runtime_error("Modelo de finalização do envio não definido.");
        json body = AModelEnd->ToJson();
        TReturnDefault::ReplaceNoValue(body);
        TRecSendRequest request;
        request.TipoRequisicao = TTipoRequisicao::trPost;
        request.EndPoint = APath;
        request.Body = platform::text::ReplaceAll(body.dump(), "\\/", "/");
        platform::THttpStopCut cut(platform::THttpStopCut::Halfway);
        return TEzavodoConfigControllerClass::send(atospessoal::RunContext(W), W.Request, request, true);
    } catch (const std::exception& e) {
        atospessoal::LogStep(AClassName, ".eZavodoSendEnd", e.what());
        // Rethrown with its type kept, because StepEnd recognises EEzavodoAcceptedNotSaved by type
        // and then leaves the package uncancelled.
        throw;
    }
}

// Failures are logged and not raised, since the cancellation follows another failure whose message
// must remain the answer. An empty key does nothing.
void TAtosPessoalController::eZavodoSendCancel(const TRecParamsAtosPessoal& W, const std::string& APath,
                                               const std::string& AKey, const std::string& AClassName) {
    if (AKey.empty()) return;
    try {
        TRecSendRequest request;
        request.TipoRequisicao = TTipoRequisicao::trPost;
        request.EndPoint = APath + "?chavePacote=" + platform::text::PercentEncode(AKey);
        request.TerminarComBarra = false;
        platform::THttpStopCut cut(platform::THttpStopCut::Halfway);
        TEzavodoConfigControllerClass::sendJson(atospessoal::RunContext(W), W.Request, request, true);
    } catch (const std::exception& e) {
        atospessoal::LogStep(AClassName, ".eZavodoSendCancel", e.what());
    }
}

// The parameters go in by value and come back as the callback left them, so the caller must assign
// the result to keep the changes.
TRecParamsAtosPessoal TAtosPessoalController::DoThreadCallback(TRecParamsAtosPessoal AParams, TTypeWebSocket ATag,
                                                               const std::string& AMessage, const std::string& AData) {
    if (!AParams.Events.OnThreadCallback) return AParams;
    // Copied out before the move below, which takes the events along with the rest of the
    // parameters.
    auto callback = AParams.Events.OnThreadCallback;
    TParamsAtosPessoal sender(std::move(AParams));
    callback(sender, ATag, AMessage, AData);
    return std::move(sender.FParams);
}

TRecParamsAtosPessoal TAtosPessoalController::DoPreSend(TRecParamsAtosPessoal AParams) {
    if (!AParams.Events.OnPreSendStart) return AParams;
    auto callback = AParams.Events.OnPreSendStart;
    TParamsAtosPessoal sender(std::move(AParams));
    callback(sender);
    return std::move(sender.FParams);
}

bool TAtosPessoalController::Stopping() { return platform::THttpClient::Stopping(); }

// Opens a new connection at each call, from the settings in the run's context, so the run and each
// lane of SendAtOnce have their own.
IConnectionPtr TAtosPessoalController::NewConnection(const TRecParamsAtosPessoal& AParams) {
    if (!AParams.Context) throw std::runtime_error(atospessoal_texts::kNoRequest);
    // The context carries the reason why it has no connection settings, and that reason becomes
    // the error of the run.
    if (!AParams.Context->Connection) throw std::runtime_error(AParams.Context->ConnectionFailure);
    return TLibFunctionsDatabase::Open(*AParams.Context->Connection);
}

