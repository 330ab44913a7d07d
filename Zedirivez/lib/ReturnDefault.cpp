/*
 * Builds the JSON envelope that routes answer with, and turns database engine texts into messages
 * for users. The getReturn overloads differ in their payload (text, JSON value or serialised
 * object), but all end by adding the update version and then replacing no-value numbers across the
 * whole envelope. getReturnText goes through the object overload and splices a long array in
 * afterwards. GetRetorno stands apart: it reads another server's answer and gives a smaller
 * object. Exceptions caught while building are logged and become a discarded value, so callers
 * must test for that before use.
 */
#include "Zedirivez/lib/ReturnDefault.h"
#include "platform/text/TextUtil.h"

#include "Zedirivez/Horse/middlewares/xvPaginate.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/ServerConfig.h"

#include <vector>

using platform::text::IsBlank;
using platform::text::Trim;
using platform::text::Upper;
using platform::text::ReplaceAll;

using json = TJSONValue;

namespace {

bool TryParse(const std::string& text, json& out) {
    out = json::parse(text, nullptr, false);
    return !out.is_discarded();
}

// Invalid UTF-8 is replaced rather than thrown on, which matters in the catch blocks that dump a
// half-built envelope for the log.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// A JSON object handed to the object overload as it is.
class TDataSerializable : public TJsonSerializable {
public:
    explicit TDataSerializable(json value) : value_(std::move(value)) {}
    json ToJSONObject() const override { return value_; }

private:
    json value_;
};

// Lines as a string list splits them: CR, LF or CR LF each end a line; a final line break adds no line.
std::vector<std::string> SplitLines(const std::string& s) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            // Skips the LF of a CR LF pair; otherwise "a\r\nb" would give an empty line between
            // "a" and "b".
            if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    // Text after the last break is a line of its own, but "a\n" gives just "a".
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

// The piece of a user-exception text from `start` up to the next "AT " (any case) or the end.
std::string PieceUntilAt(const std::string& working, const std::string& upper, size_t start) {
    // Positions found in the upper-case copy cut the original text, so both must have the same
    // length and offsets.
    size_t at = upper.find("AT ", start);
    std::string piece = working.substr(start, at == std::string::npos ? std::string::npos : at - start);
    piece = Trim(piece);
    for (auto& c : piece)
        if (c == '\n') c = ' ';
    // What stands before the first " - " is dropped: "7 - Saldo baixo" becomes "Saldo baixo".
    // Later dashes stay in the message.
    size_t dash = piece.find(" - ");
    if (dash != std::string::npos) piece = piece.substr(dash + 3);
    return Trim(piece);
}

}  // namespace

// Walks objects and arrays down to their numbers. Unsigned numbers need no case because the marker
// is negative, and the marker is small enough for a double to hold exactly, so the float
// comparison is reliable.
void TReturnDefault::ReplaceNoValue(json& value) {
    switch (value.type()) {
        case json::value_t::number_integer:
            if (value.get<long long>() == NoValue) value = nullptr;
            break;
        case json::value_t::number_float:
            if (value.get<double>() == static_cast<double>(NoValue)) value = nullptr;
            break;
        case json::value_t::object:
        case json::value_t::array:
            for (auto& item : value) ReplaceNoValue(item);
            break;
        default:
            break;
    }
}

void TReturnDefault::AddUpdateVersion(json& envelope) {
    // Read once, so that the test and the text use the same value even if a notice arrives in
    // between.
    TDateTime t = FLastUpdateTime.load();
    if (t > 0) envelope["updateVersion"] = TBrFormat::TimeToStr(t);
}

// The first matching rule wins, so the order of the tests matters. A text that no rule knows comes
// back trimmed, with its line breaks as LF.
std::string TReturnDefault::TranslateDatabaseMessage(const std::string& AText) {
    std::string working = ReplaceAll(ReplaceAll(Trim(AText), "\r\n", "\n"), "\r", "\n");
    std::string upperWorking = Upper(working);

    // User exceptions are handled first because their free text could contain one of the engine
    // phrases tested below.
    if (upperWorking.find("EXCEPTION ") != std::string::npos) {
        // When a marker is present the message starts right after it: "EXCEPTION 5 EXCEPT_MSG_ERRO
        // Saldo baixo At trigger X" gives "Saldo baixo".
        for (const char* marker : {"EXCEPT_MSG_ERRO", "EXCESSAO_FIREBIRD"}) {
            size_t m = upperWorking.find(marker);
            if (m != std::string::npos) return PieceUntilAt(working, upperWorking, m + std::string(marker).size());
        }
        size_t e = upperWorking.find("EXCEPTION ");
        // 10 is the length of "EXCEPTION ", so the piece starts at the exception's own text.
        return PieceUntilAt(working, upperWorking, e + 10);
    }

    const std::string upper = Upper(AText);
    auto has = [&upper](const char* t) { return upper.find(t) != std::string::npos; };
    if (upper.substr(0, upper.find('\n')) == "ERROR WRITING DATA TO THE CONNECTION.")
        return "Foi detectado um erro de conexão com o Banco de Dados, verifique as configurações de rede!";
    if (has("IS NOT A VALID FLOATING POINT")) return "Valor digitado inválido!";
    if (has("IS NOT A VALID TIME")) return "Hora Inválida!";
    if (has("IS NOT A VALID DATE")) return "Data Inválida, para cancelar pressione ESC.";
    if (has("USE ESCAPE KEY TO ABANDON CHANGES")) return "Preencha corretamente ou pressione <ESC>!";
    if (has("VIOLATION OF PRIMARY OR UNIQUE KEY"))
        return "Esse registro não pode ser salvo/alterado, pois existem duplicidades de chave.";
    // The engine reports a foreign key violation both for a row whose parent is missing and for a
    // parent still in use; the inner test tells the two apart.
    if (has("VIOLATION OF FOREIGN KEY")) {
        if (has("REFERENCE TARGET DOES NOT EXIST"))
            return "Esse registro não pode ser inserido porque não existem os registros dependentes.";
        return "Esse registro não pode ser excluído porque existem outros registros dependentes.";
    }
    if (has("TOKEN UNKNOWN")) {
        // The token is taken from the last line of the message: "Token unknown\r\nFOO" gives
        // 'FOO'.
        auto lines = SplitLines(AText);
        return "Conteúdo desconhecido: '" + (lines.empty() ? std::string() : lines.back()) + "'.";
    }
    if (has("THERE IS NO DEFAULT PRINTER CURRENTLY SELECTED"))
        return "Impressora selecionada não é valida ou não está Ativa!";
    // The two spellings cover an Upper that leaves the accented letter as it is and one that
    // converts it. The whole text must match, not a part.
    if (upper == "FALHA CATASTRóFICA" || upper == "FALHA CATASTRÓFICA")
        return "Não foi possível realizar esta operação. Houve um erro na conexão com o Banco de Dados. Feche o "
               "sistema e tente novamente. Se o problema persistir, contate o suporte técnico.";
    if (has("LOCK TIME-OUT ON WAIT TRANSACTION"))
        return "Para efetuar a restauração do Backup é necessário que todos os usuários saiam do sistema.";
    return working;
}

json TReturnDefault::getReturn(bool AStatus, const std::string& data, const std::string& AError) {
    json envelope = json::object();
    try {
        envelope["status"] = AStatus;
        if (!AStatus) {
            // A failure with a blank error carries "error" alone, without "message" or
            // "errorOriginal".
            if (IsBlank(AError)) {
                envelope["error"] = AError;
            } else {
                std::string translated = TranslateDatabaseMessage(AError);
                json parsed;
                // The error may itself be JSON: for {"message":"X"}, "message" becomes X while
                // "error" keeps the whole text. JSON without a text or number under "message" adds
                // no "message" member.
                if (TryParse(translated, parsed)) {
                    if (parsed.is_object() && parsed.contains("message")) {
                        const json& m = parsed["message"];
                        if (m.is_string()) envelope["message"] = m.get<std::string>();
                        else if (m.is_number()) envelope["message"] = Dump(m);
                    }
                } else {
                    envelope["message"] = translated;
                }
                envelope["error"] = translated;
                envelope["errorOriginal"] = AError;
            }
        }
        // Blank data leaves the "data" member out, whereas the other two overloads write an empty
        // object.
        if (!IsBlank(data)) {
            json parsed;
            if (AStatus && TryParse(data, parsed)) {
                // A success payload that is JSON goes as it is.
                envelope["data"] = std::move(parsed);
            } else {
                // Failure data is translated before it is parsed, even when it is JSON; success
                // data comes here only when it is not JSON.
                std::string translated = TranslateDatabaseMessage(data);
                if (TryParse(translated, parsed)) envelope["data"] = std::move(parsed);
                else envelope["data"] = TranslateDatabaseMessage(translated);
            }
        }
        AddUpdateVersion(envelope);
        ReplaceNoValue(envelope);
        return envelope;
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{" TReturnDefault.getReturn ", Dump(envelope), e.what()}, true);
        return json(json::value_t::discarded);
    }
}

json TReturnDefault::getReturn(TRequestRef ARequisaoHashCode, bool AStatus, json* data, const std::string& AError) {
    json envelope = json::object();
    try {
        // The paging counters are looked up by the request's key, so the caller passes the request
        // and not the numbers.
        TXvpaginate paginate = ReadPaginate(ARequisaoHashCode);
        if (data && data->is_object() && data->contains("paginacao")) {
            try {
                data->erase("paginacao");
            } catch (const std::exception& e) {
                TLibFunctions::PrintLogs(
                    Tlogs{"[TReturnDefault.getReturn(AStatus: Boolean; data: TJSONValue; AError: string): TJSONValue]",
                          e.what()},
                    TServerSettings::ShowLogs);
            }
        }
        envelope["status"] = AStatus;
        // The error goes out as given here, without translation and without "message" or
        // "errorOriginal".
        if (!AStatus) envelope["error"] = AError;
        // The value is copied, so the no-value replacement below does not touch the caller's
        // object.
        envelope["data"] = data ? *data : json::object();
        if (paginate.Fpaginate) {
            // The counters are JSON numbers here, but text in the object overload: a total of 42
            // is 42 here and "42" there.
            envelope["paginacao"] = {{"total", paginate.Ftotal}, {"totalReg", paginate.FtotalReg}, {"page", paginate.Fpage}};
        }
        AddUpdateVersion(envelope);
        ReplaceNoValue(envelope);
        return envelope;
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{" TReturnDefault.getReturn ", Dump(envelope), e.what()}, true);
        return json(json::value_t::discarded);
    }
}

json TReturnDefault::getReturn(TRequestRef ARequisaoHashCode, bool AStatus, const TJsonSerializable* data,
                               const std::string& AError) {
    json envelope = json::object();
    try {
        TXvpaginate paginate = ReadPaginate(ARequisaoHashCode);
        envelope["status"] = AStatus;
        // As in the JSON value overload, the error is not translated.
        if (!AStatus) envelope["error"] = AError;
        if (data) {
            json obj = data->ToJSONObject();
            // The throw is caught below, so the caller gets a discarded value and the reason goes
            // to the log.
            if (!obj.is_object()) throw std::runtime_error("o objeto serializado não é um objeto JSON");
            // Removed even when the request is not paged, so a "paginacao" in the answer can only
            // come from the request's counters.
            obj.erase("paginacao");
            if (paginate.Fpaginate) {
                obj["paginacao"] = {{"total", std::to_string(paginate.Ftotal)},
                                    {"page", std::to_string(paginate.Fpage)},
                                    {"totalReg", std::to_string(paginate.FtotalReg)}};
            }
            envelope["data"] = std::move(obj);
        } else {
            envelope["data"] = json::object();
        }
        AddUpdateVersion(envelope);
        ReplaceNoValue(envelope);
        return envelope;
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{" TReturnDefault.getReturn ", Dump(envelope), e.what()}, true);
        return json(json::value_t::discarded);
    }
}

// Text appended by writeArray bypasses the replacement done in getReturn, so each item needs it
// here. The caller's value is changed in place.
void TReturnDefault::AppendJson(std::string& out, json& value) {
    ReplaceNoValue(value);
    out += Dump(value);
}

std::string TReturnDefault::getReturnText(TRequestRef ARequisaoHashCode, bool AStatus, json data,
                                          const std::string& arrayName,
                                          const std::function<void(std::string& out)>& writeArray,
                                          const std::string& AError) {
    // The envelope is built as usual around a marker in the array's place, then the array's text replaces
    // the marker's.
    static const std::string kMarker = "\u0001array\u0001";
    // The member must already exist; a missing one is answered with empty text, not added.
    if (!data.is_object() || !data.contains(arrayName)) return std::string();
    data[arrayName] = kMarker;
    // The holder selects the object overload, so the paging block lands inside "data", beside the
    // array.
    TDataSerializable holder(std::move(data));
    json envelope = getReturn(ARequisaoHashCode, AStatus, &holder, AError);
    if (envelope.is_discarded()) return std::string();
    const std::string text = Dump(envelope);
    // Dump adds quotes and escapes the control characters, so the search must use the marker's
    // dumped form, not its raw text.
    const std::string quoted = Dump(json(kMarker));
    const size_t at = text.find(quoted);
    if (at == std::string::npos) return std::string();
    std::string out;
    // The extra 4096 bytes are only headroom; the string grows further as the array needs it.
    out.reserve(text.size() + 4096);
    out.append(text, 0, at);
    // The marker goes together with its quotes, so writeArray must append the brackets and commas
    // too: for "lista", appending [1,2] gives "lista":[1,2].
    writeArray(out);
    out.append(text, at + quoted.size(), std::string::npos);
    return out;
}

json TReturnDefault::GetRetorno(bool AStatus, const std::string& AJson, const TJsonSerializable* AData) {
    try {
        std::string text = AJson;
        // Bare text is put in quotes so that it parses as a JSON string in the wrapper below.
        // Escaped quotes are taken out first, and text that still contains a quote is left
        // unwrapped.
        if (text.find('{') == std::string::npos && text.find('[') == std::string::npos) {
            text = ReplaceAll(text, "\\\"", "");
            if (text.find('"') == std::string::npos) text = "\"" + text + "\"";
        }
        // A serialised object takes precedence: it is returned as it is, without "status" or
        // "message", and the answer text is not used.
        if (AData) {
            json obj = AData->ToJSONObject();
            if (obj.is_object()) return obj;
        }
        std::string message;
        json value;
        if (TryParse("{\"data\": " + text + "}", value)) {
            // The first of the three keys that is present wins; a value that is not a string is
            // given as its JSON text.
            auto pick = [](const json& o, std::string& out) {
                if (!o.is_object()) return false;
                for (const char* k : {"message", "mensage", "mensagem"}) {
                    if (o.contains(k)) {
                        out = o[k].is_string() ? o[k].get<std::string>() : Dump(o[k]);
                        return true;
                    }
                }
                return false;
            };
            bool found = false;
            for (const char* arr : {"error", "erros"}) {
                if (!found && value.contains(arr) && value[arr].is_array() && !value[arr].empty())
                    found = pick(value[arr][0], message);
            }
            if (!found) found = pick(value, message);
            if (!found) {
                // Tested on the untouched answer, with exact case: a bare Not Found has no "path"
                // and gives "URL não encontrada.".
                if (AJson.find("Not Found") != std::string::npos) {
                    message = value.contains("path") ? "URL não encontrada: " +
                                                           (value["path"].is_string() ? value["path"].get<std::string>()
                                                                                      : Dump(value["path"]))
                                                     : "URL não encontrada.";
                } else if (AJson.find("No message available") != std::string::npos) {
                    message = "Ocorreu um erro ao processar sua solicitação.";
                } else {
                    message = Dump(value);
                }
            }
        } else {
            // Text that does not parse is shown without its JSON punctuation: {"erro": falhou}
            // becomes erro: falhou.
            message = AJson;
            for (const char* ch : {"[", "]", "{", "}", "\""}) message = ReplaceAll(message, ch, "");
        }
        json out = json::object();
        out["status"] = AStatus;
        out["message"] = message;
        return out;
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"[TReturnDefault.GetRetorno]", e.what()}, true);
        return json(json::value_t::discarded);
    }
}
