/*
 * Copies out of a live request what later work needs: the body first, then the name and value
 * lists, then address, method and route. The body step and the address step each catch their own
 * exceptions, so a failure there leaves a partial snapshot instead of reaching the caller.
 */
#include "Zedirivez/types/report.h"
#include "platform/text/TextUtil.h"

#include "Zedirivez/lib/LibFunctionsRequest.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using platform::text::Lower;

TRequestContent::TRequestContent(THorseRequest* AReq, bool, size_t ABodyLimit) {
    if (!AReq) return;
    FRequestReference = AReq;
    PathInfo = AReq->PathInfo();
    Session = AReq->Session();
    try {
        if (TLibFunctions::isMultiPartForm(*AReq)) {
            // A small object naming the form and carrying its first field's text.
            nlohmann::ordered_json j;
            j["contentType"] = "multiPartForm";
            j["content"] = AReq->ContentFields().empty() ? std::string() : AReq->ContentFields().front().content;
            body = j.dump();
            BodyBytes = body.size();
        } else if (AReq->Body().size() > ABodyLimit || AReq->BodySize() > AReq->Body().size()) {
            // Only the start is kept, as it came (a route that let the rest go kept no more).
            body.assign(AReq->Body(), 0, std::min(ABodyLimit, AReq->Body().size()));
            // With a limit of 4 and a BodySize() of 10, body holds 4 bytes and BodyBytes is 10, so
            // the equality test below keeps a cut text from being parsed.
            BodyBytes = AReq->BodySize();
        } else {
            body = AReq->Body();
            BodyBytes = body.size();
        }
        if (body.size() == BodyBytes) {
            auto parsed = nlohmann::ordered_json::parse(body, nullptr, false);
            if (!parsed.is_discarded()) {
                body = parsed.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
                // Written again without blanks, the body is still whole.
                BodyBytes = body.size();
            }
        }
    } catch (...) {
        body.clear();
    }
    // Names that differ only in case share one entry, and the last one visited wins.
    for (auto& [k, v] : AReq->Headers()) header[Lower(k)] = v;
    for (auto& [k, v] : AReq->Query()) query[Lower(k)] = v;
    for (auto& [k, v] : AReq->Params()) params[Lower(k)] = v;
    try {
        ClienteIP = TLibFunctions::ClientIP(*AReq);
        const std::string& m = AReq->Method();
        // Any other method, GET included, is recorded as an empty text.
        Method = (m == "PUT" || m == "POST" || m == "DELETE") ? m : std::string();
        Rota = AReq->PathInfo();
    } catch (...) {
        ClienteIP.clear();
    }
}

std::string TRequestContent::ToJsonString(const TRequestValue* AValue) {
    if (!AValue || AValue->empty()) return std::string();
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (auto& [k, v] : *AValue) j[k] = v;
    // Bytes that are not valid UTF-8 become replacement characters; the default handler would
    // throw.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
