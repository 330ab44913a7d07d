#include "Zedirivez/Horse/ezavodo/ezavodo_configControllerClass.h"

#include "Zedirivez/Horse/DAO/EntityDAO.h"
#include "Zedirivez/Horse/ezavodo/EzavodoSettings.h"
#include "Zedirivez/Horse/ezavodo/AuthModelClass.h"
#include "Zedirivez/Horse/ezavodo/EzavodoExchange.h"
#include "Zedirivez/Horse/ezavodo/EzavodoUnits.h"
#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "Zedirivez/Horse/ezavodo/planejamento/planejamentoControllers.h"
#include "Zedirivez/Horse/ezavodo/servicosGerais/servicosGeraisControllers.h"
#include "Zedirivez/Horse/ezavodo/ezavodo_remessaModelClass.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/connections/Transaction.h"
#include "Zedirivez/lib/LibFunctionsAudit.h"
#include "Zedirivez/lib/LibFunctionsCrypt.h"
#include "Zedirivez/lib/LibFunctionsHttp.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/PeerWorkers.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/SecretRedaction.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/TextCodec.h"
#include "Zedirivez/lib/XvServer.h"
#include "platform/RethrowWithMessage.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"
#include "platform/web/Horse.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

const char* const kAuthFailure = "Não foi possível autenticar no sistema Ezavodo";
const char* const kNoConfig = "Configurações do e-Zavodo para a Unidade Gestora não encontrada";
const char* const kInvalidFile = "O Arquivo informado não é válido";
const char* const kLoginEndPoint = "/autenticacao/login";
// The characters of a registration code that EZAVODO_REMESSA.WS_PROTOCOLO keeps.
constexpr size_t kProtocolLength = 100;

using TClock = std::chrono::system_clock;

// One unit's login: its key, when the last attempt started and the environment of the token it used.
struct TLogin {
    std::string Key;
    TClock::time_point LastAttempt{};
    int Ambiente = 0;
};

std::mutex gCacheMutex;
std::map<std::string, TLogin> gCache;  // units whose login succeeded, TEzavodoConfigControllerClass::MaxUnits at most
std::map<int32_t, std::string> gLastUnits;  // per entity, the unit of its last login that succeeded

// Records a unit's successful login for a caller of the entity (under the lock), making room by dropping the
// unit whose login is the oldest.
void RecordLogin(const std::string& AUnit, TLogin ALogin, int32_t AEntity) {
    if (!gCache.count(AUnit)) {
        while (!gCache.empty() && gCache.size() >= TEzavodoConfigControllerClass::MaxUnits) {
            auto oldest = gCache.begin();
            for (auto it = gCache.begin(); it != gCache.end(); ++it)
                if (it->second.LastAttempt < oldest->second.LastAttempt) oldest = it;
            gCache.erase(oldest);
        }
    }
    gCache[AUnit] = std::move(ALogin);
    if (AEntity > 0) gLastUnits[AEntity] = AUnit;
}

// The cached key of a unit; empty when it has none.
std::string CachedKey(const std::string& AUnit) {
    std::lock_guard lock(gCacheMutex);
    auto it = gCache.find(AUnit);
    return it == gCache.end() ? std::string() : it->second.Key;
}

void Log(const std::string& ATitle, const std::string& AText) {
    TLibFunctions::PrintLogs(Tlogs{ATitle, AText}, TServerSettings::ShowLogs);
}

std::string Cut(const std::string& AText) { return TLibFunctions::CutText(AText); }

bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Members that carry eZavodo credentials or personal data of the payloads (CPF numbers, bank accounts).
bool IsHiddenMember(const std::string& AName) {
    for (const char* name : {"codigoAcesso", "senha", "chave", "AUTH_TOKEN", "tokenAmbiente", "authorization"})
        if (SameText(AName, name)) return true;
    std::string lower = AName;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* part : {"cpf", "contabancaria", "numeroconta", "digitoconta", "agencia"})
        if (lower.find(part) != std::string::npos) return true;
    return TSecretRedaction::IsSecretName(AName);
}

// Members that carry file contents: left out of what is logged.
bool IsDroppedMember(const std::string& AName) { return SameText(AName, "arquivo") || SameText(AName, "objetoErro.arquivo"); }

void HideMembers(json& AValue) {
    if (AValue.is_object()) {
        std::vector<std::string> dropped;
        for (auto it = AValue.begin(); it != AValue.end(); ++it) {
            if (IsDroppedMember(it.key())) dropped.push_back(it.key());
            else if (IsHiddenMember(it.key()) && !it.value().is_null()) it.value() = TSecretRedaction::kMask;
            else HideMembers(it.value());
        }
        for (const auto& key : dropped) AValue.erase(key);
    } else if (AValue.is_array()) {
        for (auto& item : AValue) HideMembers(item);
    }
}

bool IsUnitCode(const std::string& AUnit) {
    if (AUnit.empty() || AUnit.size() > 9) return false;
    for (char c : AUnit)
        if (c < '0' || c > '9') return false;
    return true;
}

// Replaces every line of a header by one with the value (none when it is empty).
void SetHeader(TRecSendRequest& AParams, const std::string& AName, const std::string& AValue) {
    TNameValueList kept;
    for (auto& [name, value] : AParams.GetHeader().Items())
        if (!SameText(name, AName)) kept.Add(name, value);
    if (!AValue.empty()) kept.Add(AName, AValue);
    AParams.GetHeader() = kept;
}

std::string HeadersForLog(TRecSendRequest& AParams) {
    std::string out;
    for (auto& [name, value] : AParams.GetHeader().Items())
        out += name + ": " + (IsHiddenMember(name) ? std::string(TSecretRedaction::kMask) : TSecretRedaction::Value(name, value)) + "; ";
    return out;
}

// The request description as audit records may carry it (its body redacted, never copied whole).
TRecSendRequest ForAudit(TRecSendRequest& AParams) {
    std::string body = std::move(AParams.Body);
    TRecSendRequest copy = AParams;
    AParams.Body = std::move(body);
    TNameValueList headers;
    for (auto& [name, value] : AParams.GetHeader().Items())
        headers.Add(name, IsHiddenMember(name) ? std::string(TSecretRedaction::kMask) : value);
    copy.GetHeader() = headers;
    TNameValueList query;
    for (auto& [name, value] : AParams.GetQuery().Items())
        query.Add(name, IsHiddenMember(name) ? std::string(TSecretRedaction::kMask) : value);
    copy.GetQuery() = query;
    copy.Body = TEzavodoConfigControllerClass::RedactText(AParams.Body);
    copy.Token.clear();
    return copy;
}

void Audit(TRequestRef ARequest, TRecSendRequest& AParams, const std::string& AAnswer, int AStatus) {
    // Without a gateway nothing is forwarded: the redacted copies are not built.
    if (platform::text::IsBlank(TAuditSettings::CurrentUrl())) return;
    const TRecSendRequest record = ForAudit(AParams);
    const std::string answer = TEzavodoConfigControllerClass::RedactText(AAnswer);
    if (ARequest.IsLive()) TLibFunctions::SendLogGw(*ARequest.live, record, answer, AStatus, "EZAVODO");
    else if (ARequest.IsSnapshot()) TLibFunctions::SendLogGw(*ARequest.snapshot, record, answer, AStatus, "EZAVODO");
    else TLibFunctions::SendLogGw(TRequestContent(), record, answer, AStatus, "EZAVODO");
}

// The configuration row of a unit, read as the server's own database account.
std::unique_ptr<TEzavodoConfigModelClass> ReadConfig(const std::string& AUnit) {
    if (!IsUnitCode(AUnit)) throw std::runtime_error(kNoConfig);
    TRequestContent copy;
    copy.query.AddOrSetValue("codUG", AUnit);
    IConnectionPtr connection = TLibFunctionsDatabase::newConnection();
    TEntityDAO dao(TEzavodoConfigModelClass::Meta());
    TEzavodoConfigModelClass filter;
    dao.setObjectcs(&filter, connection, TRequestRef(copy));
    TEzavodoConfigArrayListClass rows;
    if (!dao.doSimpleList(rows, false) || rows.Count() == 0) throw std::runtime_error(kNoConfig);
    auto row = std::make_unique<TEzavodoConfigModelClass>();
    const auto& first = rows.model(0);
    row->Fcod_ug = first.Fcod_ug;
    row->Ftoken_homologacao = first.Ftoken_homologacao;
    row->Ftoken_producao = first.Ftoken_producao;
    row->Fambiente = first.Fambiente;
    return row;
}

// Logs in as the unit for a caller of the entity. Only a login that eZavodo accepted is recorded (its key, the
// time it started and the environment of its token) and makes the unit the entity's last one; a failed attempt
// changes nothing.
json Login(const std::string& AUnit, int32_t AEntity) {
    const TClock::time_point started = TClock::now();
    try {
        auto row = ReadConfig(AUnit);
        TRecSendRequest request;
        request.TipoRequisicao = TTipoRequisicao::trPost;
        request.EndPoint = kLoginEndPoint;
        request.TerminarComBarra = false;
        request.GetHeader().Add("codigoAcesso", TEzavodoSettings::CodigoAcesso);
        request.GetHeader().Add("senha", TEzavodoSettings::Senha);
        int ambiente = 1;
        std::string token = row->Ftoken_homologacao;
        if (TServerSettings::Ambiente == 0 && row->Fambiente != 1) {
            token = row->Ftoken_producao;
            ambiente = 2;
        }
        // The query goes into the end point: the transport would put a "/" before a query of its own.
        request.EndPoint = std::string(kLoginEndPoint) + "?codigoUg=" + platform::text::PercentEncode(AUnit) +
                           "&tokenAmbiente=" + platform::text::PercentEncode(token);
        request.BaseURL = TEzavodoConfigControllerClass::GetBaseURL();
        if (request.BaseURL.empty()) throw std::runtime_error("Endereço do e-Zavodo não configurado");
        request.EncodeHeader = false;
        request.TimeOut = TEzavodoSettings::LoginTimeoutMs;
        request.MaxAnswerBytes = TEzavodoSettings::AnswerMaxBytes;
        TRecResponse response = TLibFunctions::sendRequest(request, false);
        if (response.StatusCode != 200)
            throw std::runtime_error(std::to_string(response.StatusCode) + " - " + response.Content);
        json answer = json::parse(response.Content, nullptr, false);
        if (!answer.is_object()) throw std::runtime_error("Resposta inválida do e-Zavodo na autenticação");
        std::string key;
        if (auto it = answer.find("chave"); it != answer.end() && !it->is_null())
            key = it->is_string() ? it->get<std::string>() : it->dump();
        std::lock_guard lock(gCacheMutex);
        RecordLogin(AUnit, TLogin{key, started, ambiente}, AEntity);
        return answer;
    } catch (const std::exception& e) {
        Log("[TEzavodoConfigControllerClass.doAuth]", e.what());
        platform::RethrowWithMessage(e.what());
    }
}

std::string Trimmed(const std::string& AText) {
    size_t b = 0, e = AText.size();
    while (b < e && static_cast<unsigned char>(AText[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(AText[e - 1]) <= ' ') --e;
    return AText.substr(b, e - b);
}

// The unit's key, logging in (twice at most) when it has none or its last attempt is two hours old.
std::string KeyFor(const std::string& AUnit, int32_t AEntity) {
    {
        std::lock_guard lock(gCacheMutex);
        auto it = gCache.find(AUnit);
        if (it != gCache.end()) {
            const auto hours = std::chrono::duration_cast<std::chrono::hours>(TClock::now() - it->second.LastAttempt);
            if (hours.count() >= 2) it->second.Key.clear();
            if (!Trimmed(it->second.Key).empty()) return it->second.Key;
        }
    }
    try {
        Login(AUnit, AEntity);
    } catch (const std::exception&) {
        Login(AUnit, AEntity);
    }
    return CachedKey(AUnit);
}

int AmbienteOf(const std::string& AUnit) {
    std::lock_guard lock(gCacheMutex);
    auto it = gCache.find(AUnit);
    return it == gCache.end() ? 0 : it->second.Ambiente;
}

// The unit a context names, or else the last one logged in for its entity (none: empty, which no configuration
// row matches).
std::string UnitForCall(const TEzavodoContext& AContext) {
    std::string unit = AContext.Unit;
    if (unit.empty()) {
        const int32_t entity = AContext.Entity;
        std::lock_guard lock(gCacheMutex);
        if (auto it = gLastUnits.find(entity); entity > 0 && it != gLastUnits.end()) unit = it->second;
    }
    return unit;
}

json ParseAccepted(const std::string& AText) {
    json answer = json::parse(AText, nullptr, false);
    if (!answer.is_object()) throw std::runtime_error("Resposta inválida do e-Zavodo: " + Cut(AText));
    return answer;
}

}  // namespace

std::string TEzavodoConfigControllerClass::GetBaseURL() {
    std::string url;
    if (TServerSettings::Ambiente == 0) url = TEzavodoSettings::UrlProducao;
    else if (TServerSettings::Ambiente == 1) url = TEzavodoSettings::UrlHomologacao;
    return url;
}

json TEzavodoConfigControllerClass::doAuth(const TEzavodoContext& AContext) {
    return Login(UnitForCall(AContext), AContext.Entity);
}

namespace {

// The text with the value of each "arquivo" member emptied, when that value is a string: the contents of
// files, which the redaction drops anyway, are then neither parsed nor copied. A quote that opens a string
// is never escaped, and in JSON a string followed by ":" is a member's name, so only names are matched; a
// text that is not JSON is given back as it is.
std::string WithoutFileContents(const std::string& AText) {
    static const std::string kName = "\"arquivo\"";
    std::string out;
    size_t copied = 0;
    for (size_t at = AText.find(kName); at != std::string::npos; at = AText.find(kName, at + 1)) {
        size_t escapes = 0;
        while (at > escapes && AText[at - 1 - escapes] == '\\') ++escapes;
        if (escapes % 2 != 0) continue;
        size_t p = at + kName.size();
        while (p < AText.size() && std::isspace(static_cast<unsigned char>(AText[p]))) ++p;
        if (p >= AText.size() || AText[p] != ':') continue;
        ++p;
        while (p < AText.size() && std::isspace(static_cast<unsigned char>(AText[p]))) ++p;
        if (p >= AText.size() || AText[p] != '"') continue;
        size_t end = p + 1;
        for (;; ++end) {
            end = AText.find('"', end);
            if (end == std::string::npos) return AText;
            size_t back = 0;
            while (AText[end - 1 - back] == '\\') ++back;
            if (back % 2 == 0) break;
        }
        out.append(AText, copied, p + 1 - copied);
        copied = end;
        at = end;
    }
    if (copied == 0) return AText;
    out.append(AText, copied, std::string::npos);
    return out;
}

}  // namespace

std::string TEzavodoConfigControllerClass::RedactText(const std::string& AText) {
    if (AText.empty()) return AText;
    json value = json::parse(WithoutFileContents(AText), nullptr, false);
    if (value.is_discarded()) return TSecretRedaction::Text(AText);
    HideMembers(value);
    TSecretRedaction::Json(value);
    return value.dump();
}

std::string TEzavodoConfigControllerClass::NormalizeError(const std::string& AAnswer) {
    json error = json::parse(AAnswer, nullptr, false);
    if (!error.is_object()) return AAnswer;
    if (error.contains("mensagem")) {
        std::string mensagem = error["mensagem"].is_string() ? error["mensagem"].get<std::string>() : error["mensagem"].dump();
        if (auto it = error.find("objetoErro"); it != error.end() && it->is_string()) {
            mensagem += "\r\n" + it->get<std::string>();
            error.erase("objetoErro");
        }
        error.erase("mensagem");
        error["mensagem"] = "[TCE] " + mensagem;
        error.erase("objetoErro.arquivo");
        if (auto erros = error.find("erros"); erros != error.end() && erros->is_array()) {
            for (auto& item : *erros) {
                if (!item.is_object()) continue;
                item.erase("objetoErro.arquivo");
                auto objeto = item.find("objetoErro");
                if (objeto == item.end() || !objeto->is_object()) continue;
                auto documentos = objeto->find("documentos");
                if (documentos == objeto->end() || !documentos->is_array()) continue;
                for (auto& documento : *documentos)
                    if (documento.is_object()) documento.erase("arquivo");
            }
        }
    }
    return error.dump();
}

json TEzavodoConfigControllerClass::sendJson(const TEzavodoContext& AContext, TRequestRef ARequest,
                                            TRecSendRequest AParams, bool AShowBody) {
    try {
        AParams.TimeOut = TEzavodoSettings::TimeoutMs;
        AParams.MaxAnswerBytes = TEzavodoSettings::AnswerMaxBytes;
        AParams.BaseURL = GetBaseURL();
        AParams.EncodeHeader = false;
        if (AParams.BaseURL.empty()) throw std::runtime_error("Endereço do e-Zavodo não configurado");
        const std::string unit = UnitForCall(AContext);
        if (AParams.EndPoint != kLoginEndPoint) SetHeader(AParams, "AUTH_TOKEN", KeyFor(unit, AContext.Entity));
        // The redacted copies of the body and the answer are built only for a log that is written.
        const bool logBodies = AShowBody && TServerSettings::ShowLogs;
        if (logBodies)
            Log("[TEzavodoConfigControllerClass.send " + AParams.BuildURL() + "]",
                HeadersForLog(AParams) + Cut(RedactText(AParams.Body)));
        // The transport releases the lists of what it sent: it gets a copy of them, and the body lent.
        std::string body = std::move(AParams.Body);
        TRecSendRequest resend = AParams;
        TRecSendRequest sent = AParams;
        sent.Body = std::move(body);
        TRecResponse response = TLibFunctions::sendRequest(sent, false);
        AParams.Body = std::move(sent.Body);
        if (response.StatusCode == 200 || response.StatusCode == 201) {
            if (logBodies) Log("[TEzavodoConfigControllerClass.response]", Cut(RedactText(response.Content)));
            json answer = ParseAccepted(response.Content);
            Audit(ARequest, AParams, response.Content, response.StatusCode);
            return answer;
        }
        if (response.StatusCode == 401) {
            Login(unit, AContext.Entity);
            resend.Body = AParams.Body;
            SetHeader(resend, "AUTH_TOKEN", CachedKey(unit));
            TRecSendRequest again = resend;
            Log("[TEzavodoConfigControllerClass.send " + resend.BuildURL() + "]",
                HeadersForLog(resend) + Cut(RedactText(resend.Body)));
            TRecResponse second = TLibFunctions::sendRequest(again, false);
            if (second.StatusCode == 200 || second.StatusCode == 201) {
                Log("[TEzavodoConfigControllerClass.response]", Cut(RedactText(second.Content)));
                json answer = ParseAccepted(second.Content);
                Audit(ARequest, resend, second.Content, second.StatusCode);
                return answer;
            }
            throw std::runtime_error(second.Content);
        }
        Audit(ARequest, AParams, response.Content, response.StatusCode);
        throw std::runtime_error(NormalizeError(response.Content));
    } catch (const std::exception& e) {
        Log("[TEzavodoConfigControllerClass.send]", Cut(RedactText(e.what())));
        platform::RethrowWithMessage(e.what());
    }
}

TEzavodoRetornoList TEzavodoConfigControllerClass::send(const TEzavodoContext& AContext, TRequestRef ARequest,
                                                         TRecSendRequest Aparams, bool AShowBody) {
    return send(AContext, ARequest, std::move(Aparams), AShowBody, nullptr, nullptr);
}

TEzavodoRetornoList TEzavodoConfigControllerClass::send(const TEzavodoContext& AContext, TRequestRef ARequest,
                                                         TRecSendRequest Aparams, bool AShowBody,
                                                         const std::function<void()>& AExchanged,
                                                         const IConnectionPtr& ASaving) {
    TEzavodoRetornoList list;
    list.Items.push_back(TEzavodoRetorno::FromJson(sendJson(AContext, ARequest, std::move(Aparams), AShowBody)));
    if (AExchanged) AExchanged();
    list.Items[0].FIdControleInterno = 0;
    SaveRemessa(AContext, list.Items[0], AmbienteOf(UnitForCall(AContext)), ASaving);
    return list;
}

void TEzavodoConfigControllerClass::SaveRemessa(const TEzavodoContext& AContext, TEzavodoRetorno& AResult,
                                                int AAmbiente, const IConnectionPtr& AConnection) {
    if (AResult.FIdRemessaOnline <= 0) return;
    try {
        TEzavodoRemessaModelClass model;
        model.Fid_remessa_online = AResult.FIdRemessaOnline;
        model.Fws_protocolo = AResult.FCodigoRegistroInformacao;
        model.Fws_data_recepcao = TBrFormat::FormatDateTime("dd/mm/yyyy hh:nn:ss", TBrFormat::Now());
        model.Fws_usuario = AContext.User;
        model.Fambiente = AAmbiente;
        // The row keeps a code of kProtocolLength characters: a longer one is refused before any statement.
        if (const size_t length = TTextCodec::Length(model.Fws_protocolo); length > kProtocolLength)
            throw std::runtime_error("o código de registro recebido tem " + std::to_string(length) +
                                     " caracteres; a remessa guarda até " + std::to_string(kProtocolLength));
        IConnectionPtr connection = AConnection ? AConnection : TLibFunctionsDatabase::newConnection();
        TTransaction transaction(*connection);
        if (Trimmed(model.Fws_protocolo).empty()) {
            // No registration code to match on: a row of its own.
            auto ds = connection->GetDataSet(model.getDDLSave("ID", ""), true);
            auto& rows = ds->DataSet();
            if (!rows.IsEmpty()) {
                rows.First();
                model.Fid = rows.FieldByName("ID").AsInteger();
            }
        } else {
            TEntityDAO dao(TEzavodoRemessaModelClass::Meta());
            dao.setObjectcs(&model, connection, TRequestRef());
            dao.doSave();
        }
        transaction.Commit();
        AResult.FIdControleInterno = model.Fid;
    } catch (const std::exception& e) {
        // eZavodo holds the submission; without its local record the rows are never marked, so the run
        // fails with eZavodo's receipt for whoever has to record it.
        AResult.FIdControleInterno = 0;
        const std::string receipt = "idRemessaOnline " + std::to_string(AResult.FIdRemessaOnline) +
                                    ", codigoRegistroInformacao \"" +
                                    TLibFunctions::CutText(AResult.FCodigoRegistroInformacao, kProtocolLength) + "\"";
        TLibFunctions::PrintLogs(Tlogs{"[TEzavodoConfigControllerClass.SaveRemessa]", "erro", receipt, e.what()}, true);
        throw EEzavodoAcceptedNotSaved("O e-Zavodo recebeu o envio (" + receipt +
                                       "), mas o registro local da remessa não foi gravado: " + e.what());
    }
}

std::string TEzavodoConfigControllerClass::FileToBase64(const std::string& Afile) {
    return TLibFunctions::EncodeBase64Arquivo(RepositoryFile(Afile));
}

std::string TEzavodoConfigControllerClass::FileToBase64(const std::string& ARoot, const std::string& Afile) {
    return TLibFunctions::EncodeBase64Arquivo(RepositoryFile(ARoot, Afile));
}

std::string TEzavodoConfigControllerClass::RepositoryFile(const std::string& Afile) {
    return RepositoryFile(TServerPlaces::ToLocalPath(TXvServer::pathRepositorio()), Afile);
}

namespace {

// The real folder of the repository root, found once per root text (each look-up reads every link of the
// path); a root that is not found is looked up again the next time.
fs::path CanonicalRoot(const std::string& ARoot, std::error_code& AError) {
    static std::mutex mutex;
    static std::string lastRoot;
    static fs::path lastCanonical;
    {
        std::lock_guard lock(mutex);
        if (!lastRoot.empty() && lastRoot == ARoot) return lastCanonical;
    }
    fs::path canonical = fs::canonical(ARoot, AError);
    if (AError) return canonical;
    std::lock_guard lock(mutex);
    lastRoot = ARoot;
    lastCanonical = canonical;
    return canonical;
}

}  // namespace

std::string TEzavodoConfigControllerClass::RepositoryFile(const std::string& ARoot, const std::string& Afile) {
    std::string name = Trimmed(Afile);
    for (char& c : name)
        if (c == '\\') c = '/';
    if (name.empty() || ARoot.empty()) throw std::runtime_error(kInvalidFile);
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        throw std::runtime_error(kInvalidFile);
    for (const auto& part : fs::path(name))
        if (part == "..") throw std::runtime_error(kInvalidFile);
    std::error_code ec;
    const fs::path root = CanonicalRoot(ARoot, ec);
    if (ec) throw std::runtime_error(kInvalidFile);
    // A full name is taken as it is, and must lie under the root as a relative one does.
    const fs::path file = fs::canonical(name[0] == '/' ? fs::path(name) : root / name, ec);
    if (ec || !fs::is_regular_file(file, ec)) throw std::runtime_error(kInvalidFile);
    const std::string rootText = root.string() + "/";
    if (file.string().compare(0, rootText.size(), rootText) != 0) throw std::runtime_error(kInvalidFile);
    const auto size = fs::file_size(file, ec);
    if (ec || size > MaxFileBytes) throw std::runtime_error(kInvalidFile);
    return file.string();
}

bool TEzavodoConfigControllerClass::HasKey(const std::string& AUnit) {
    std::lock_guard lock(gCacheMutex);
    auto it = gCache.find(AUnit);
    return it != gCache.end() && !it->second.Key.empty();
}

void TEzavodoConfigControllerClass::ClearCache() {
    std::lock_guard lock(gCacheMutex);
    gCache.clear();
    gLastUnits.clear();
}

void TEzavodoConfigControllerClass::AgeLogin(const std::string& AUnit, int AHours) {
    std::lock_guard lock(gCacheMutex);
    if (auto it = gCache.find(AUnit); it != gCache.end()) it->second.LastAttempt -= std::chrono::hours(AHours);
}

size_t TEzavodoConfigControllerClass::CachedUnits() {
    std::lock_guard lock(gCacheMutex);
    return gCache.size();
}

std::string TEzavodoConfigControllerClass::LastUnit(int32_t AEntity) {
    std::lock_guard lock(gCacheMutex);
    auto it = gLastUnits.find(AEntity);
    return it == gLastUnits.end() ? std::string() : it->second;
}

void TEzavodoConfigControllerClass::setIdRemessa(IConnection& AConnection, int AIdRemessa, int, int,
                                                 const TRecIdRemessaDados& ADados) {
    try {
        for (const auto& item : ADados) {
            bool identifier = !item.table.empty();
            for (char c : item.table)
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') identifier = false;
            if (!identifier) throw std::invalid_argument("Tabela inválida para a remessa: " + item.table);
            std::string sql = "UPDATE " + item.table + " SET ID_REMESSA = " + std::to_string(AIdRemessa) +
                              " WHERE ID_REMESSA IS NULL ";
            std::string head = Trimmed(item.clausula);
            for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            sql += head.rfind("AND", 0) == 0 ? item.clausula : " AND " + item.clausula;
            AConnection.ExecuteSql(sql);
        }
    } catch (const std::exception& e) {
        // The first failing statement ends the stamping (those run before stay) and reaches the caller.
        TLibFunctions::PrintLogs(Tlogs{"[TEzavodoConfigControllerClass.setIdRemessa]", e.what()}, true);
        throw;
    }
}

void TEzavodoConfigControllerClass::Auth(horse::THorseRequest& Req, horse::THorseResponse& Res) {
    try {
        json answer = doAuth(*TEzavodoUnits::Of(Req));
        // The session key stays with the server: the answer shows it masked.
        HideMembers(answer);
        TSecretRedaction::Json(answer);
        Res.Send(TReturnDefault::getReturn(Req, true, &answer, "")).Status(200);
    } catch (const std::exception& e) {
        Log("[TEzavodoConfigControllerClass.Auth]", e.what());
        Res.Send(TReturnDefault::getReturn(false, e.what(), kAuthFailure)).Status(400);
    }
}

void TEzavodoConfigControllerClass::SwaggerPathMehotd() {
    try {
        json data = {{"modelArray", json::array({TEsfingAuthModellClass().ToJson()})}};
        const json success = TReturnDefault::getReturn(TRequestRef(), true, &data, "");
        const json failure = TReturnDefault::getReturn(false, "", "Falha ao Autenticar no sistema do TCE Ezavodo");
        const std::string base = GetBasePath();
        // eZavodo's login answer as the example shows it, its log block a class of its own.
        json logInfo = TSwaggerDoc::JsonSchema(TLogInfo().ToJson());
        // eZavodo's own texts, passed on as they come.
        for (const char* hour : {"horaInicio", "horaFim"})
            logInfo["properties"][hour]["description"] = "a hora como o eZavodo a envia no seu login, repassada sem mudança";
        TSwaggerDoc::AddDefinition("TLogInfo", std::move(logInfo));
        json login = TSwaggerDoc::JsonSchema(TEsfingAuthModellClass().ToJson());
        login["properties"]["logInfo"] = TSwaggerDoc::Ref("TLogInfo");
        TSwaggerDoc::AddDefinition("TEsfingAuthModellClass", std::move(login));
        const json list = TSwaggerDoc::ListOf("TEsfingAuthModellClass");
        json signedIn = TSwaggerDoc::ExampleResponse("sucessful operation", success);
        signedIn["schema"] = TSwaggerDoc::APISucessSchema("TModelList<TEsfingAuthModellClass>", list);
        json refused = TSwaggerDoc::ExampleResponse("fail operation", failure);
        refused["schema"] = TSwaggerDoc::Ref("TReturnDefault");
        json unit = {{"name", "codigoUG"}, {"in", "path"}, {"required", true}, {"type", "integer"},
                     {"description", "Codigo da unidade Gestora"}, {"x-example", 1001}};
        // One to nine digits, as the configuration keys the unit.
        unit.update(TSwaggerDoc::IntegerParameter(0, 999999999));
        TSwaggerDoc::AddOperation(base + "/auth/{codigoUG}", "get",
                                  {{"tags", {base.substr(base.rfind('/') + 1)}},
                                   {"summary", "Autenticação no sistema do TCE Ezavodo"},
                                   {"parameters", json::array({std::move(unit)})},
                                   {"responses", {{"200", std::move(signedIn)}, {"400", std::move(refused)}}},
                                   // A login at eZavodo, whose key the server keeps for the unit.
                                   {"x-side-effects", {TSwaggerDoc::kExternalSend, TSwaggerDoc::kServerState}}});
    } catch (const std::exception& e) {
        // The document is an aid: a failure to build this entry leaves the route served.
        Log("[TEzavodoConfigControllerClass.SwaggerPathMehotd]", e.what());
    }
}

void TEzavodoConfigControllerClass::Registry() {
    // The planning and general-service handlers reach eZavodo through this client.
    TEzavodoExchange::SendRecord = [](const TEzavodoContext& AContext, TRequestRef ARequest, TRecSendRequest AParams,
                                      bool AShowBody) {
        return send(AContext, ARequest, std::move(AParams), AShowBody).ToJson();
    };
    TEzavodoExchange::SendJson = [](const TEzavodoContext& AContext, TRequestRef ARequest, TRecSendRequest AParams,
                                    bool AShowBody) { return sendJson(AContext, ARequest, std::move(AParams), AShowBody); };
    TEzavodoExchange::ReadDocument = [](const std::string& AFile) { return FileToBase64(AFile); };
    if (ConfigRoutes) ConfigRoutes();
    SwaggerPathMehotd();
    horse::THorseGroup(GetBasePath())
        .Get("/auth/:codigoUG", TEzavodoUnits::Route("codigoUG", Auth, TEzavodoUnits::Refusal(kAuthFailure)));
    TplanoPluriAnualController::Registry();
    TPlanoPluriAnualAlteracaoController::Registry();
    TMetasFisicasRealizadaslController::Registry();
    TLeiOrcamentariaAnualController::Registry();
    TAssuntoController::registry();
    TCancelarEnvioParcialController::registry();
    TcancelarPorCodigoRegistroInformacaoController::registry();
    TconsultarPorCodigoRegistroInformacaoController::registry();
}
