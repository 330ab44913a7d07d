/*
 * Turns the text of a failed exchange into two parallel results: the error items handed back to
 * the caller and the readable lines kept in one log row. GetErrRemessaLog parses the text without
 * throwing, walks the members it knows in a fixed order through ReadText, and gathers items, lines
 * and the latest idRemessaOnline side by side. The row is filled and saved after that walk, so the
 * caller gets the items once the save has gone through. An object with none of the known members
 * gives no items and no lines, yet its raw text is still stored.
 */
#include "src/v2/eZavodo/AtosPessoal/Controller/RemessaLogClass.h"

#include "Zedirivez/lib/ServerConfig.h"
#include "platform/text/BrFormat.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/RemessaLogClass.h"
#include "src/v2/eZavodo/AtosPessoal/LibraryMapClass.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

using json = nlohmann::ordered_json;

namespace {

const char* const kCRLF = "\r\n";

// The text at a dotted path of an object; nothing when a member is missing or holds an object or array.
bool ReadText(const json& AObject, const std::string& APath, std::string& AValue) {
    // Takes one path segment per turn: for "objetoErro.codigo" the first turn steps into
    // objetoErro, the second finds no further dot, steps into codigo and leaves the loop. A node
    // that is not an object ends the search, so a list element that is a bare string reads as
    // having no members.
    const json* node = &AObject;
    size_t start = 0;
    while (true) {
        const size_t dot = APath.find('.', start);
        const std::string name = APath.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!node->is_object()) return false;
        auto it = node->find(name);
        if (it == node->end()) return false;
        node = &*it;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    // A null counts as present and empties AValue, so a null "mensagem" still yields an empty
    // item. When the result is false AValue keeps its former content, which is why callers that go
    // on using the variable clear it themselves.
    if (node->is_string()) AValue = node->get<std::string>();
    else if (node->is_number() || node->is_boolean()) AValue = node->dump();
    else if (node->is_null()) AValue.clear();
    else return false;
    return true;
}

// Cuts blanks and control characters from both ends; text made of nothing else becomes empty. The
// casts to unsigned char keep the bytes of accented UTF-8 letters from comparing as negative and
// being cut.
std::string TrimBlanks(const std::string& AText) {
    size_t b = 0, e = AText.size();
    while (b < e && static_cast<unsigned char>(AText[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(AText[e - 1]) <= ' ') --e;
    return AText.substr(b, e - b);
}

// Gives 0 for text that is not wholly a number in the int32 range: "" and "abc" make stoll throw,
// "12a" stops with used = 2 of 3 characters, and 3000000000 lies above INT32_MAX.
int32_t ToInteger(const std::string& AText) {
    try {
        size_t used = 0;
        const long long v = std::stoll(AText, &used);
        if (used == AText.size() && v >= INT32_MIN && v <= INT32_MAX) return static_cast<int32_t>(v);
    } catch (const std::exception&) {
    }
    return 0;
}

struct TLabel {
    const char* Key;
    const char* Label;
};
// Tried in this order on each element of "erros". Keys may share a label, as the two for "Cargo: "
// do: the item's path is the full dotted key, and an element holding both keys gives both lines.
const TLabel kErroLabels[] = {
    {"objetoErro.codigo", "Codigo: "},
    {"objetoErro.descricao", "Descricao: "},
    {"objetoErro.anoMes", "Ano/Mês: "},
    {"objetoErro.codigoCargo", "Cargo: "},
    {"objetoErro.codigoCargoEmpregoFuncao", "Cargo: "},
    {"objetoErro.numerodaMatricula", "Matricula: "},
    {"objetoErro.numeroMatricula", "Matricula: "},
    {"objetoErro.numeroTextoJuridico", "Texto juridico: "},
    {"objetoErro.numeroEdital", "Edital: "},
    {"objetoErro.natureza", "Natureza: "},
    {"objetoErro.baseLegal", "Base legal: "},
    {"objetoErro.numeroInscricao", "Numero inscrição: "},
    {"objetoErro.cpfAprovado", "CPF aprovado: "},
    {"objetoErro.codigoComponente", "Codigo do componente: "},
};

}  // namespace

TReturnError TRemessaLog_Controller::GetErrRemessaLog(IConnectionPtr AConnection, int32_t AID,
                                                      const std::string& AKey, const std::string& AEvent,
                                                      const std::string& AErr, int32_t AUser) {
    try {
        TReturnError result;
        result.New();
        result.add(nullptr, AEvent, AErr);
        // Only an object is read for its members; any other answer (a bare number, null, an array, no JSON)
        // is kept as the text it came as.
        json parsed = json::parse(AErr, nullptr, false);
        TRemessaLog_Model model;
        std::string lines;
        std::string online;
        if (parsed.is_object()) {
            // Starts the items afresh, so the raw text added above does not appear beside the
            // messages read from the members.
            result.New();
            std::string value;
            ReadText(parsed, "idRemessaOnline", online);
            for (const char* key : {"mensagem", "error"}) {
                if (ReadText(parsed, key, value)) {
                    result.add(nullptr, AEvent, value);
                    lines += value + kCRLF;
                }
            }
            if (auto it = parsed.find("mensagenValidacaoCampos"); it != parsed.end() && it->is_array()) {
                for (const auto& element : *it) {
                    // The id follows the element being read: one without it clears what earlier
                    // elements gave. With ids 7 and then none, online ends up empty here and the
                    // row gets 0, unless "erros" supplies another.
                    if (!ReadText(element, "idRemessaOnline", online)) online.clear();
                    if (ReadText(element, "mensagem", value)) {
                        result.add(nullptr, AEvent, value);
                        lines += value + kCRLF;
                    }
                    if (ReadText(element, "nomeCampo", value)) {
                        const std::string text = "Nome do campo: " + value;
                        result.add(nullptr, "nomeCampo", text);
                        lines += text + kCRLF;
                    }
                    if (ReadText(element, "campoEnviado", value)) {
                        const std::string text = "Valor enviado: " + value;
                        result.add(nullptr, "campoEnviado", text);
                        lines += text + kCRLF;
                    }
                }
            }
            if (auto it = parsed.find("erros"); it != parsed.end() && it->is_array()) {
                for (const auto& element : *it) {
                    if (!ReadText(element, "idRemessaOnline", online)) online.clear();
                    // An element without a readable message contributes an empty line and item.
                    if (!ReadText(element, "mensagem", value)) value.clear();
                    lines += value + kCRLF;
                    result.add(nullptr, AEvent, value);
                    for (const auto& label : kErroLabels) {
                        if (ReadText(element, label.Key, value)) {
                            const std::string text = label.Label + value;
                            result.add(nullptr, label.Key, text);
                            lines += text + kCRLF;
                        }
                    }
                }
            }
            // At this level "objetoErro" is a list, unlike the object of the same name that the
            // labels address inside an element of "erros".
            if (auto it = parsed.find("objetoErro"); it != parsed.end() && it->is_array()) {
                std::string mensagem;
                if (it->size() > 50 && ReadText(parsed, "mensagem", mensagem))
                    result.add(nullptr, AEvent,
                               "Existem " + std::to_string(it->size()) + " \"" + mensagem + "\"");
                // With 60 elements the caller gets the count item and then one item for each of
                // the first 51; the others remain in the stored raw answer alone. The count
                // sentence goes to the items and not to the lines.
                size_t n = 0;
                for (const auto& element : *it) {
                    if (n++ >= 51) break;
                    std::string block;
                    if (ReadText(element, "descricaoRestricao", value)) block += value + kCRLF;
                    if (ReadText(element, "complementoMensagem", value)) block += value + kCRLF;
                    lines += block;
                    result.add(nullptr, AEvent, block);
                }
            }
        }
        model.Fid = kNoValue;
        model.Fid_remessa_online = ToInteger(online);
        model.Fid_registro = AID;
        model.Fidentificador = TrimBlanks(AKey);
        model.Fevento = TrimBlanks(AEvent);
        model.Fmensagem = lines;
        model.Fresponse_content = AErr;
        model.Fdatamod = TBrFormat::FormatDateTime("dd/mm/yyyy hh:nn:ss", TBrFormat::Now());
        model.Fusuario = AUser;
        TRemessaLog_DAO dao;
        // A row written as it is: no request's filter nor paging applies.
        dao.setObjectcs(&model, AConnection, nullptr);
        // The DAO was given the address of the local model, so model has to stay alive until this
        // call returns.
        dao.Save();
        return result;
    } catch (const std::exception& e) {
        TAtosPessoalLib::PrintLogEx("TRemessaLog_Controller.GetErrRemessaLog", e.what(), TServerSettings::ShowLogs);
        throw;
    }
}
