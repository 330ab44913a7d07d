#include "Zedirivez/Horse/middlewares/xvServerCustomGet.h"

#include "Zedirivez/lib/LibFunctionsAudit.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "platform/text/TextUtil.h"

#include <cctype>

using json = nlohmann::ordered_json;
using platform::text::Lower;
using platform::text::Upper;

namespace {

// The value at a path ("a.b[2].c") within a row, or nullptr.
const json* AtPath(const json& ARow, const std::string& APath) {
    const json* at = &ARow;
    size_t i = 0;
    while (i < APath.size()) {
        size_t end = APath.find_first_of(".[", i);
        if (end == std::string::npos) end = APath.size();
        if (end > i) {
            if (!at->is_object()) return nullptr;
            auto it = at->find(APath.substr(i, end - i));
            if (it == at->end()) return nullptr;
            at = &*it;
        }
        i = end;
        while (i < APath.size() && APath[i] == '[') {
            size_t close = APath.find(']', i);
            if (close == std::string::npos || close == i + 1) return nullptr;
            size_t index = 0;
            for (size_t k = i + 1; k < close; ++k) {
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

bool Projected(const horse::THorseRequest& Req) {
    return Req.Query().ContainsKey("[r0]") || Req.Query().ContainsKey("[r1]");
}

void Project(const horse::THorseRequest& Req, horse::THorseResponse& Res) {
    std::vector<std::string> columns;
    for (auto& [key, value] : Req.Query())
        if (Upper(key).rfind("[R", 0) == 0) columns.push_back(value);
    if (json* content = Res.Content()) {
        ProjectColumns(*content, columns);
        return;
    }
    if (Res.IsStream() || Res.ContentType().find("json") == std::string::npos) return;
    Res.CollectPieces();  // the projection needs the answer whole
    json envelope = json::parse(Res.Body(), nullptr, false);
    if (ProjectColumns(envelope, columns)) Res.SetBody(envelope.dump(-1, ' ', false, json::error_handler_t::replace));
}

void Audit(const horse::THorseRequest& Req, horse::THorseResponse& Res, int AStatus) {
    if (Req.Headers().ContainsKey("fromNode")) return;
    const auto m = Req.MethodType();
    if (m != horse::TMethodType::mtPut && m != horse::TMethodType::mtPost && m != horse::TMethodType::mtDelete) return;
    if (AStatus != 200 && AStatus != 201) return;
    if (TAuditSettings::CurrentUrl().empty()) return;
    const std::string path = Lower(Req.PathInfo());
    if (path.find("rabbit") != std::string::npos) return;
    if (path.find("/nimbrel/execute") != std::string::npos && Lower(Req.Headers().Get("type")) == "edtopen") return;
    Res.CollectPieces();  // the log records the answer whole
    const json* content = Res.Content();
    const std::string answer = content && content->is_object() ? content->dump(-1, ' ', false, json::error_handler_t::replace)
                                                               : Res.Body();
    TRecSendRequest none;
    none.New();
    // The answer is given already: a failure here is logged and changes nothing of it.
    try {
        TLibFunctions::SendLogGw(const_cast<horse::THorseRequest&>(Req), none, answer, AStatus, "SERVIDOR");
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"[AfterResponseMiddleware.SendLogGw]", e.what()}, true);
    }
}

void After(const horse::THorseRequest& Req, horse::THorseResponse& Res) {
    const int status = Res.Status();
    if (Req.MethodType() == horse::TMethodType::mtGet && (status == 200 || status == 201) && Projected(Req)) Project(Req, Res);
    Audit(Req, Res, status);
}

}  // namespace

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
        json kept = json::object();
        for (const std::string& column : AColumns)
            if (const json* value = AtPath(row, column)) kept[column] = *value;
        rows.push_back(std::move(kept));
    }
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
        After(Req, Res);
        throw;
    }
    After(Req, Res);
}
