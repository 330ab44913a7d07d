/*
 * Turns the request content of a protocol record into JSON text and back. Values pass through
 * TSecretRedaction on the way out, so reading the text back gives the redacted request, not the
 * original one. Writer and reader must agree on the key names, since a key that is absent is read
 * as empty and raises nothing.
 */
#include "Zedirivez/Horse/model/statusProtocol.h"

#include "Zedirivez/lib/SecretRedaction.h"
#include "platform/text/TextUtil.h"

#include <stdexcept>

using json = nlohmann::ordered_json;

namespace {

json Entries(const TRequestValue& AValues) {
    json out = json::object();
    for (auto& [name, value] : AValues) out[name] = TSecretRedaction::Value(name, value);
    return out;
}

void ReadEntries(const json& AFrom, const char* AKey, TRequestValue& AInto) {
    auto it = AFrom.find(AKey);
    if (it == AFrom.end() || !it->is_object()) return;
    // Text is taken as it is and other values as their JSON text, so the number 5 becomes "5".
    for (auto e = it->begin(); e != it->end(); ++e)
        AInto[e.key()] = e.value().is_string() ? e.value().get<std::string>() : e.value().dump();
}

std::string ProtocolJsonText(const json& AFrom, const char* AKey) {
    auto it = AFrom.find(AKey);
    if (it == AFrom.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

std::string TTblProtocoloRequisicoes::RequestContentJson() const {
    if (!Frequest_content) return {};
    const TRequestContent& c = *Frequest_content;
    json j = json::object();
    j["params"] = Entries(c.params);
    j["body"] = TSecretRedaction::Text(c.body);
    j["header"] = Entries(c.header);
    j["query"] = Entries(c.query);
    j["pathInfo"] = c.PathInfo;
    j["clienteIP"] = c.ClienteIP;
    j["rota"] = c.Rota;
    j["method"] = c.Method;
    // With the replace handler, bytes that are not valid UTF-8 become a replacement character; the
    // default handler would throw.
    return j.dump(-1, ' ', true, json::error_handler_t::replace);
}

std::shared_ptr<TRequestContent> TTblProtocoloRequisicoes::RequestContentFromJson(const std::string& AText) {
    if (platform::text::IsBlank(AText)) return nullptr;
    // Parsing without exceptions gives a discarded value for bad text, which the object check
    // below then refuses.
    json j = json::parse(AText, nullptr, false);
    if (!j.is_object()) throw std::runtime_error("The input value is not a valid Object");
    auto c = std::make_shared<TRequestContent>();
    ReadEntries(j, "params", c->params);
    ReadEntries(j, "header", c->header);
    ReadEntries(j, "query", c->query);
    c->body = ProtocolJsonText(j, "body");
    c->PathInfo = ProtocolJsonText(j, "pathInfo");
    c->ClienteIP = ProtocolJsonText(j, "clienteIP");
    c->Rota = ProtocolJsonText(j, "rota");
    c->Method = ProtocolJsonText(j, "method");
    return c;
}
