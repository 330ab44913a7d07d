/*
 * Works on answers once the handlers have produced them: GET answers can be cut down to the
 * columns named in the query, and successful PUT, POST and DELETE requests are sent to the audit.
 * AfterResponseMiddleware runs the chain and then After, which does both. AuditedIfDone is the one
 * rule on what is audited, shared by AuditSpoolGuard before the work, ReleaseBodyText for how much
 * of the body to keep, and Audit itself. For an answer written in pieces the record has to wait
 * until sending ends, so a tap is placed around its producer.
 */
#include "Zedirivez/Horse/middlewares/xvServerCustomGet.h"

#include "Zedirivez/lib/AuditQueue.h"
#include "Zedirivez/lib/LibFunctionsAudit.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/text/TextUtil.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>

using json = nlohmann::ordered_json;
using platform::text::Lower;
using platform::text::Upper;

namespace {

// The value at a path ("a.b[2].c") within a row, or nullptr.
const json* AtPath(const json& ARow, const std::string& APath) {
    // Walks by pointer without copying, so the result is valid only as long as the row. For
    // "a.b[2].c" it steps into member a, member b, element 2 and member c; a step that does not
    // fit the value gives nullptr, and an empty path gives the row itself.
    const json* at = &ARow;
    size_t i = 0;
    while (i < APath.size()) {
        size_t end = APath.find_first_of(".[", i);
        if (end == std::string::npos) end = APath.size();
        // No name precedes the bracket when a path starts with an index, as in "[0].c", so the
        // member lookup is skipped.
        if (end > i) {
            if (!at->is_object()) return nullptr;
            auto it = at->find(APath.substr(i, end - i));
            if (it == at->end()) return nullptr;
            at = &*it;
        }
        i = end;
        // A loop, so that indexes can follow one another, as in "m[1][0]".
        while (i < APath.size() && APath[i] == '[') {
            size_t close = APath.find(']', i);
            if (close == std::string::npos || close == i + 1) return nullptr;
            size_t index = 0;
            for (size_t k = i + 1; k < close; ++k) {
                // Only digits count as an index: "[-1]" and "[x]" find nothing.
                if (!std::isdigit(static_cast<unsigned char>(APath[k]))) return nullptr;
                index = index * 10 + static_cast<size_t>(APath[k] - '0');
            }
            if (!at->is_array() || index >= at->size()) return nullptr;
            at = &(*at)[index];
            i = close + 1;
        }
        if (i < APath.size() && APath[i] == '.') ++i;
    }
    return at;
}

// Either first number asks for a projection, so column lists may start at 0 or at 1; "[r2]" alone
// does not.
bool Projected(const horse::THorseRequest& Req) {
    return Req.Query().ContainsKey("[r0]") || Req.Query().ContainsKey("[r1]");
}

void Project(const horse::THorseRequest& Req, horse::THorseResponse& Res) {
    std::vector<std::string> columns;
    for (auto& [key, value] : Req.Query())
        if (Upper(key).rfind("[R", 0) == 0) columns.push_back(value);
    // Content still held as JSON is projected in place, which spares writing and parsing it.
    if (json* content = Res.Content()) {
        ProjectColumns(*content, columns);
        return;
    }
    if (Res.IsStream() || Res.ContentType().find("json") == std::string::npos) return;
    Res.CollectPieces();  // the projection needs the answer whole
    // A body that does not parse gives a discarded value, ProjectColumns refuses it and the answer
    // stays as it was. Invalid UTF-8 is replaced when writing, since dump would otherwise throw.
    json envelope = json::parse(Res.Body(), nullptr, false);
    if (ProjectColumns(envelope, columns)) Res.SetBody(envelope.dump(-1, ' ', false, json::error_handler_t::replace));
}

// Collects the first bytes of a JSON value's compact text and counts the rest, without writing it whole.
class TFirstBytes : public nlohmann::detail::output_adapter_protocol<char> {
public:
    // Holds references to out and total, so both must outlive the serializer that writes here.
    TFirstBytes(std::string& out, size_t keep, size_t& total) : out_(out), keep_(keep), total_(total) {}
    void write_character(char c) override {
        ++total_;
        if (out_.size() < keep_) out_.push_back(c);
    }
    void write_characters(const char* s, std::size_t n) override {
        // Counts the full length before cutting: with keep 10 and 8 bytes held, a run of 5 adds 2
        // bytes to the text and 5 to the total.
        total_ += n;
        if (out_.size() < keep_) out_.append(s, std::min(n, keep_ - out_.size()));
    }

private:
    std::string& out_;
    size_t keep_;
    size_t& total_;
};

// An answer written while it is sent: its first bytes are kept and the rest counted as it goes; the record
// is made once the answer is written, or once its writing ends (the client gone), from what was written.
struct TAnswerTap {
    horse::TBodyProducer inner;
    size_t keep = 0;
    std::string head;
    size_t total = 0;
    // Makes the record; empty once it has been used.
    std::function<void(const std::string&, size_t)> done;

    void Finish() {
        if (!done) return;
        // Cleared before the call, so the record is made once even though the destructor calls
        // Finish again. The catch matters because an exception leaving a destructor would end the
        // process.
        auto report = std::move(done);
        done = nullptr;
        try {
            report(head, total);
        } catch (const std::exception& e) {
            TLibFunctions::PrintLogs(Tlogs{"[AfterResponseMiddleware.SendLogGw]", e.what()}, true);
        }
    }
    ~TAnswerTap() { Finish(); }
};

void Audit(const horse::THorseRequest& Req, horse::THorseResponse& Res, int AStatus) {
    if (AStatus != 200 && AStatus != 201) return;
    if (!AuditedIfDone(Req)) return;
    // Of the body and of the answer the record keeps the first bytes only: no more of them is copied.
    const size_t keep = TAuditSettings::AnswerMaxBytes + 1;
    TRecSendRequest none;
    none.New();
    // The answer is given already: a failure here is logged and changes nothing of it.
    try {
        if (Res.HasPieces()) {
            // The record is made while or after the answer is sent, when the request may be gone,
            // so it works on a detached copy holding at most keep bytes of the body.
            auto request = std::make_shared<TRequestContent>(&const_cast<horse::THorseRequest&>(Req), true, keep);
            request->DetachRequest();
            auto tap = std::make_shared<TAnswerTap>();
            tap->inner = std::move(Res.Pieces());
            tap->keep = keep;
            tap->done = [request, AStatus](const std::string& head, size_t total) {
                TRecSendRequest custom;
                custom.New();
                TLibFunctions::SendLogGw(*request, custom, head, AStatus, "SERVIDOR", total);
            };
            // The new producer owns the tap; dropping it before the end destroys the tap, and that
            // still makes the record.
            Res.Pieces() = [tap](std::string& out) {
                // out may already hold bytes, so only the growth is counted: from 100 to 350 bytes
                // makes 250.
                const size_t before = out.size();
                const bool more = tap->inner(out);
                const size_t made = out.size() - before;
                tap->total += made;
                if (tap->head.size() < tap->keep) tap->head.append(out, before, std::min(made, tap->keep - tap->head.size()));
                if (!more) tap->Finish();
                return more;
            };
            return;
        }
        if (const json* content = Res.Content(); content && content->is_object()) {
            std::string head;
            size_t total = 0;
            // Runs the serializer directly into TFirstBytes, which yields the first bytes and the
            // true length without building the whole text.
            nlohmann::detail::serializer<json> writer(std::make_shared<TFirstBytes>(head, keep, total), ' ',
                                                      json::error_handler_t::replace);
            writer.dump(*content, false, false, 0);
            TLibFunctions::SendLogGw(const_cast<horse::THorseRequest&>(Req), none, head, AStatus, "SERVIDOR", total);
        } else {
            TLibFunctions::SendLogGw(const_cast<horse::THorseRequest&>(Req), none, Res.Body(), AStatus, "SERVIDOR");
        }
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"[AfterResponseMiddleware.SendLogGw]", e.what()}, true);
    }
}

void After(const horse::THorseRequest& Req, horse::THorseResponse& Res) {
    const int status = Res.Status();
    // A GET is not audited, so projection and audit do not meet on one request.
    if (Req.MethodType() == horse::TMethodType::mtGet && (status == 200 || status == 201) && Projected(Req)) Project(Req, Res);
    Audit(Req, Res, status);
}

}  // namespace

// Decides from the request alone, without the status, so it can be asked before the work is done.
// An empty audit URL switches auditing off; requests with the header "fromNode", paths containing
// "rabbit", and "/nimbrel/execute" with type "edtopen" are left out.
bool AuditedIfDone(const horse::THorseRequest& Req) {
    const auto m = Req.MethodType();
    if (m != horse::TMethodType::mtPut && m != horse::TMethodType::mtPost && m != horse::TMethodType::mtDelete) return false;
    if (Req.Headers().ContainsKey("fromNode")) return false;
    if (TAuditSettings::CurrentUrl().empty()) return false;
    const std::string path = Lower(Req.PathInfo());
    if (path.find("rabbit") != std::string::npos) return false;
    return !(path.find("/nimbrel/execute") != std::string::npos && Lower(Req.Headers().Get("type")) == "edtopen");
}

// To be called once nothing needs the whole body any more; an unaudited request keeps none of it,
// and Audit reads what remains.
void ReleaseBodyText(horse::THorseRequest& Req) {
    // One byte past what the record keeps tells it that the body was longer.
    Req.CutBody(AuditedIfDone(Req) ? TAuditSettings::AnswerMaxBytes + 1 : 0);
}

// Must stand before the handlers, because its answer promises that nothing was done. Requests that
// leave no audit record pass even while the queue refuses.
void AuditSpoolGuard(horse::THorseRequest& Req, horse::THorseResponse& Res, const horse::TNextProc& Next) {
    if (!TAuditQueue::Refusing() || !AuditedIfDone(Req)) {
        Next();
        return;
    }
    const std::string message = "O gateway de auditoria está atrasado e esta requisição não teria o seu registro de "
                                "auditoria; nada foi feito. Tente novamente em instantes.";
    TLibFunctions::PrintLogs(Tlogs{"[AuditSpoolGuard]", Req.Method() + " " + Req.PathInfo() + ": " + message},
                             TServerSettings::ShowLogs);
    Res.Send(TReturnDefault::getReturn(false, "Servidor ocupado", message))
        .Status(503)
        .AddHeader("Retry-After", std::to_string(TAuditSettings::SpoolRetryAfter));
    throw horse::EHorseCallbackInterrupted();
}

// Returns false and leaves the envelope unchanged when it has no "data" object with a list in it.
// With column "a", {"data":{"list":[{"a":1,"b":2}]}} becomes {"data":{"list":[{"a":1}]}}.
bool ProjectColumns(json& AEnvelope, const std::vector<std::string>& AColumns) {
    if (!AEnvelope.is_object()) return false;
    auto data = AEnvelope.find("data");
    if (data == AEnvelope.end() || !data->is_object()) return false;
    // The list is the first member; a model list writes its (empty) paging member before it.
    auto list = data->begin();
    if (list != data->end() && list.key() == "paginacao") ++list;
    if (list == data->end() || !list.value().is_array()) return false;
    const std::string listName = list.key();
    json rows = json::array();
    for (const json& row : list.value()) {
        // A column that is not found is left out of the row, but the row stays, even as {}, so the
        // number of rows does not change. A nested value is stored flat under its path text, such
        // as "a.b".
        json kept = json::object();
        for (const std::string& column : AColumns)
            if (const json* value = AtPath(row, column)) kept[column] = *value;
        rows.push_back(std::move(kept));
    }
    // Completed before "data" is erased, since the iterators above point into it. Apart from the
    // list, only a "paginacao" object is carried over.
    json projected = json::object();
    projected[listName] = std::move(rows);
    if (auto pag = data->find("paginacao"); pag != data->end() && pag->is_object()) projected["paginacao"] = *pag;
    // As the list form has always been written: "data" leaves its place and is added again at the end.
    AEnvelope.erase("data");
    AEnvelope["data"] = std::move(projected);
    return true;
}

void AfterResponseMiddleware(horse::THorseRequest& Req, horse::THorseResponse& Res, const horse::TNextProc& Next) {
    try {
        Next();
    } catch (const horse::EHorseCallbackInterrupted&) {
        // An answer given by interrupting the chain is projected and audited like any other. Other
        // exceptions pass without either.
        After(Req, Res);
        throw;
    }
    After(Req, Res);
}
