/*
 * Carries TEzavodoRetorno between JSON and C++ and describes its JSON form for the API document.
 * Reading is lenient: FromJson takes each value through Text or Integer, and both find it through
 * Member, which ignores letter case and turns absence into a default. Writing is strict: ToJson
 * uses one fixed spelling and order of keys. Schemas repeats those keys by hand, so a field added
 * to the class has to be entered in FromJson, ToJson and Schemas alike.
 */
#include "Zedirivez/Horse/ezavodo/ezavodo_configModelClass.h"

#include "Zedirivez/Horse/service/SwaggerDoc.h"

#include <cctype>

namespace {

// The size check comes first because the loop indexes b with a's length. Comparison is byte by
// byte, so "IdRemessaOnline" equals "idremessaonline".
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // The cast to unsigned char is required: std::tolower is undefined for a negative char, which
    // a UTF-8 byte can be.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Scans the members in document order, since the library's own lookup is case-sensitive. The first
// match wins: {"ID":1,"id":2} yields 1 for "id". The pointer refers into AJson and is valid only
// while that value lives unchanged.
const nlohmann::ordered_json* Member(const nlohmann::ordered_json& AJson, const std::string& AName) {
    if (!AJson.is_object()) return nullptr;
    for (auto it = AJson.begin(); it != AJson.end(); ++it)
        if (SameName(it.key(), AName)) return &it.value();
    return nullptr;
}

std::string Text(const nlohmann::ordered_json& AJson, const std::string& AName) {
    const auto* v = Member(AJson, AName);
    if (!v || v->is_null()) return std::string();
    // A value that is not a string is kept as its JSON text, so the number 15 becomes "15" and an
    // object its serialized form.
    return v->is_string() ? v->get<std::string>() : v->dump();
}

int32_t Integer(const nlohmann::ordered_json& AJson, const std::string& AName) {
    const auto* v = Member(AJson, AName);
    if (!v) return 0;
    if (v->is_number_integer()) return v->get<int32_t>();
    if (v->is_string()) {
        // std::stoi throws for text without leading digits and for a number out of range, and both
        // end as 0. It stops at the first non-digit, so "12abc" gives 12.
        try {
            return std::stoi(v->get<std::string>());
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

}  // namespace

TEzavodoRetorno TEzavodoRetorno::FromJson(const nlohmann::ordered_json& AJson) {
    TEzavodoRetorno r;
    r.FCodigoRegistroInformacao = Text(AJson, "codigoRegistroInformacao");
    r.FIdRemessaOnline = Integer(AJson, "idRemessaOnline");
    r.FIdControleInterno = Integer(AJson, "idControleInterno");
    if (const auto* items = Member(AJson, "restricoesCONs"); items && items->is_array()) {
        // An item that is not an object still adds a restriction with empty fields, so the list is
        // as long as the array.
        for (auto& item : *items) {
            TRestricoesCONs c;
            c.FCodigoRestricao = Text(item, "codigoRestricao");
            c.FComplementoMensagem = Text(item, "complementoMensagem");
            c.FDescricaoAssunto = Text(item, "descricaoAssunto");
            c.FDescricaoRestricao = Text(item, "descricaoRestricao");
            c.FIndicativoRestricaoImpeditivo = Text(item, "indicativoRestricaoImpeditivo");
            r.FRestricoesCONs.push_back(std::move(c));
        }
    }
    return r;
}

nlohmann::ordered_json TEzavodoRetorno::ToJson() const {
    // Created as an array explicitly, so that an empty list is written as [] and not as null.
    nlohmann::ordered_json restricoes = nlohmann::ordered_json::array();
    for (auto& c : FRestricoesCONs)
        restricoes.push_back({{"codigoRestricao", c.FCodigoRestricao},
                              {"complementoMensagem", c.FComplementoMensagem},
                              {"descricaoAssunto", c.FDescricaoAssunto},
                              {"descricaoRestricao", c.FDescricaoRestricao},
                              {"indicativoRestricaoImpeditivo", c.FIndicativoRestricaoImpeditivo}});
    return {{"codigoRegistroInformacao", FCodigoRegistroInformacao},
            {"idRemessaOnline", FIdRemessaOnline},
            {"restricoesCONs", restricoes},
            {"idControleInterno", FIdControleInterno}};
}

std::vector<std::pair<std::string, nlohmann::ordered_json>> TEzavodoRetorno::Schemas() {
    using json = nlohmann::ordered_json;
    const json text = {{"type", "string"}};
    const json integer = {{"type", "integer"}, {"format", "int32"}};
    return {{"TRestricoesCONs",
             {{"type", "object"},
              {"properties", {{"codigoRestricao", text}, {"complementoMensagem", text}, {"descricaoAssunto", text},
                              {"descricaoRestricao", text}, {"indicativoRestricaoImpeditivo", text}}}}},
            {"TEzavodoRetorno",
             {{"type", "object"},
              {"properties", {{"codigoRegistroInformacao", text}, {"idRemessaOnline", integer},
                              {"restricoesCONs", TSwaggerDoc::ArrayOf("TRestricoesCONs")},
                              {"idControleInterno", integer}}}}},
            {"TModelList<TEzavodoRetorno>", TSwaggerDoc::ListOf("TEzavodoRetorno")}};
}
