/*
 * Settings lines live in one process-wide list behind a mutex, and what the file lacks is asked of
 * the legacy server over HTTP. Accessors such as getCodigoEntidade and IsGroupEntities load the
 * list on first use; loading then runs SetCodigosEstrtuturantes, which fills in the entity group
 * and writes the file back. GetValue and SetValue touch memory alone, so a change reaches the disk
 * at the next Save. Each takes the lock for itself, so none may be called while it is held. The
 * machine check is separate: it runs under its own once flag and leaves its answer in an atomic.
 */
#include "Zedirivez/lib/XvServer.h"
#include "platform/text/TextUtil.h"

#include "Zedirivez/Constants/constantsClass.h"
#include "Zedirivez/lib/LibFunctionsCrypt.h"
#include "Zedirivez/lib/LibFunctionsHost.h"
#include "Zedirivez/lib/LibFunctionsHttp.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/TextCodec.h"
#include "Zedirivez/lib/Vars.h"
#include "platform/RethrowWithMessage.h"
#include "platform/http/HttpClient.h"
#include "platform/ini/IniFile.h"
#include "platform/text/BrFormat.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

using platform::text::IsBlank;
using platform::text::SameText;
using platform::text::Trim;

namespace {

// Not recursive: a function holding it must release it before calling GetValue, SetValue or Save,
// which lock it again.
std::mutex gMutex;
// Null means not loaded yet; an empty list means that loading was done but found no lines.
std::unique_ptr<std::vector<std::string>> gLines;
// Held by pointer because a once_flag cannot be rearmed; ResetMachineCheck swaps in a new one.
std::once_flag* gCheckOnce = new std::once_flag();

// Gives 0 for text that is not a number, which the callers treat the same as a missing code.
int ToInt(const std::string& s) {
    int v = 0;
    return TBrFormat::TryStrToInt(Trim(s), v) ? v : 0;
}

// The caller must hold gMutex. The first match wins when a name is repeated, and lines without '='
// are passed over. The name is not trimmed, so "ENT_CODIGO =5" is not found as "ENT_CODIGO".
long FindLine(const std::vector<std::string>& lines, const std::string& name) {
    for (size_t i = 0; i < lines.size(); ++i) {
        size_t eq = lines[i].find('=');
        if (eq != std::string::npos && SameText(lines[i].substr(0, eq), name)) return static_cast<long>(i);
    }
    return -1;
}

// Stricter than a null test: a list with nothing but blank lines counts as not loaded.
// EnsureLoaded then calls IniServidor again, which returns at once because the list exists.
bool IsLoaded() {
    std::lock_guard lock(gMutex);
    if (!gLines) return false;
    for (auto& l : *gLines)
        if (!IsBlank(l)) return true;
    return false;
}

void EnsureLoaded() {
    if (!IsLoaded()) TXvServer::IniServidor();
}

// The base address of the legacy server, from "path.ini"; raises, naming the file and its keys, when the
// address is not configured.
std::string LegacyServerAddress() {
    const std::string host = Trim(TVars::IPXvServer());
    const int port = TVars::PortXvServer();
    if (host.empty() || port <= 0 || port > 65535)
        throw std::runtime_error("o servidor de aplicação legado não está configurado (IP e PORTA da seção [SISTEMA] de " +
                                 TVars::PathIniFileName() + ")");
    return "http://" + host + ":" + std::to_string(port);
}


}  // namespace

// Load, Save and the error messages all take the path from here, so they refer to the same file.
std::string TXvServer::ClientSettingsFileName() {
    return TLibFunctions::GetPastaWindows(9) + "/Orvane/ServidorApl/XVSCliente.ini";
}

void TXvServer::IniServidor() {
    {
        std::lock_guard lock(gMutex);
        // Also ends the recursion: SetCodigosEstrtuturantes below comes back here through
        // EnsureLoaded when the file was missing or blank.
        if (gLines) return;
        gLines = std::make_unique<std::vector<std::string>>();
        // A missing file raises nothing: the loop reads no line and the list stays empty, which
        // sends the entity code lookup to the legacy server.
        std::ifstream in(ClientSettingsFileName(), std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            // Binary mode keeps the carriage return of a CRLF ending, so "A=1\r" must be cut to
            // "A=1" or it would become part of the value.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // The file is Latin-1 and memory is UTF-8; Save converts the other way.
            gLines->push_back(TTextCodec::Latin1ToUtf8(line));
        }
    }
    // Called after the block has released the lock, since it reads and writes values through the
    // locking accessors.
    SetCodigosEstrtuturantes();
}

// Does not load the file. An unloaded list, an absent name and an empty value all give "". The cut
// is at the first '=', so "A=b=c" yields "b=c", with any spaces kept.
std::string TXvServer::GetValue(const std::string& AName) {
    std::lock_guard lock(gMutex);
    if (!gLines) return "";
    long i = FindLine(*gLines, AName);
    if (i < 0) return "";
    const std::string& l = (*gLines)[static_cast<size_t>(i)];
    return l.substr(l.find('=') + 1);
}

// Creating the list here makes a later IniServidor return without reading the file, so load first
// when the stored values matter.
void TXvServer::SetValue(const std::string& AName, const std::string& AValue) {
    std::lock_guard lock(gMutex);
    if (!gLines) gLines = std::make_unique<std::vector<std::string>>();
    long i = FindLine(*gLines, AName);
    // An empty value for an absent name changes nothing. A replaced line keeps the spelling of its
    // name, because only the text after '=' is exchanged.
    if (AValue.empty()) {
        if (i >= 0) gLines->erase(gLines->begin() + i);
    } else if (i >= 0) {
        (*gLines)[static_cast<size_t>(i)] = (*gLines)[static_cast<size_t>(i)].substr(0, (*gLines)[static_cast<size_t>(i)].find('=') + 1) + AValue;
    } else {
        gLines->push_back(AName + "=" + AValue);
    }
}

void TXvServer::Save() {
    // Works on a copy so that the lock is not held during the disk writes.
    std::vector<std::string> lines;
    {
        std::lock_guard lock(gMutex);
        if (gLines) lines = *gLines;
    }
    std::filesystem::path file(ClientSettingsFileName());
    // An error creating the folder is not examined here; it shows when the file cannot be opened
    // below.
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("Não foi possível gravar " + file.string());
    for (auto& l : lines) out << TTextCodec::Utf8ToLatin1(l) << "\r\n";
}

std::string TXvServer::EncodeParam(const std::string& AText) {
    std::string b64 = TTextCodec::EncodeBase64(AText);
    std::string out;
    for (char c : b64) out += c == '/' ? std::string("!xv!") : std::string(1, c);
    return out;
}

std::string TXvServer::DecodeParam(const std::string& AText) {
    std::string b64 = AText;
    for (size_t p; (p = b64.find("!xv!")) != std::string::npos;) b64.replace(p, 4, "/");
    return TTextCodec::DecodeBase64(b64);
}

std::string TXvServer::CallServerMethod(const std::string& AMethod, bool AFile) {
    // Resolved outside the try block, so a missing configuration keeps its own message instead of
    // being reported as a server that did not answer.
    const std::string server = LegacyServerAddress();
    TRecSendRequest req;
    req.New();
    if (AFile) {
        req.MaxAnswerBytes = FilePartMaxBytes;
        req.RawAnswer = true;
    }
    req.TipoRequisicao = TTipoRequisicao::trGet;
    req.BaseURL = server + "/datasnap/rest/TXvClienteServer/" + AMethod;
    req.TimeOut = TimeoutMs;
    req.BasicAutorization = true;
    req.BasicAutorizationUser = TSystemIdentity::SystemName;
    // The hash takes the current time, so it is computed anew for each call and must not be
    // cached.
    req.BasicAutorizationPassWord = TLibFunctions::HashSenha(TSystemIdentity::SystemName, TBrFormat::Now());
    try {
        // The status code is not examined here; callers judge the body by its length and shape.
        return TLibFunctions::sendRequest(req).Content;
    } catch (const std::exception& e) {
        platform::RethrowWithMessage<platform::EHttpTransport>("o servidor de aplicação legado em " + server +
                                                               " não respondeu: " + e.what());
    }
}

int TXvServer::getCodigoEntidade() {
    EnsureLoaded();
    int code = ToInt(GetValue("ENT_CODIGO"));
    // A code from the server is not stored under ENT_CODIGO, so without one in the file each call
    // costs a request.
    if (code != 0) return code;
    std::string answer;
    try {
        answer = CallServerMethod("getCodigoEntidade");
    } catch (const std::exception& e) {
        platform::RethrowWithMessage("código da entidade indisponível: " + platform::RealFileName(ClientSettingsFileName()) +
                                     " não traz ENT_CODIGO (ausente, vazio, 0 ou não numérico) e " + e.what());
    }
    // {"result":[n]}: the digits between the 12th character and the last two.
    if (answer.size() < 13) return 0;
    // For {"result":[57]}, 15 characters long, this takes 15 - 13 = 2 characters from index 11:
    // "57".
    return ToInt(answer.substr(11, answer.size() - 13));
}

// ENT_CODIGO_ORVANE takes precedence; when it is 0, absent or not numeric the ordinary entity code
// serves, and that lookup may raise.
int TXvServer::getCodigoEntidadeQueue() {
    EnsureLoaded();
    int code = ToInt(GetValue("ENT_CODIGO_ORVANE"));
    return code != 0 ? code : getCodigoEntidade();
}

// Errors are logged and not passed on, so loading the settings goes on without the server. Save
// comes last: after an error, values already set stay in memory but are not written.
void TXvServer::SetCodigosEstrtuturantes() {
    try {
        // Asked once: without a code in the file it is a call to the legacy server.
        const int entity = getCodigoEntidadeQueue();
        // The entity alone is the starting group, so IsGroupEntities still recognises it when the
        // query below fails.
        if (IsBlank(GetValue("CODIGO_ENT_ESTRUTURANTES"))) SetValue("CODIGO_ENT_ESTRUTURANTES", std::to_string(entity));
        std::string address = GetValue("XV_IP");
        // XV_IP may hold several addresses separated by ';'; the first is used, so "a;b" gives
        // "a".
        if (size_t semi = address.find(';'); semi != std::string::npos) address = address.substr(0, semi);
        if (IsBlank(address) || IsBlank(GetValue("XV_PortHttp")))
            throw std::runtime_error("grupo de entidades não consultado: XV_IP e XV_PortHttp ausentes em " +
                                     platform::RealFileName(ClientSettingsFileName()));
        // Asks for the active entities that share ENT_SRVCIDADE with this one. LIST joins them
        // with commas in a single text, the form IsGroupEntities searches.
        const std::string sql = std::string(" SELECT ") + "       LIST(SE.ENT_CODIGO) AS ENT_CODIGOS " +
                                "  FROM SAC_ENTIDADE SE " + " WHERE SE.ent_status='A'  AND EXISTS(SELECT " +
                                "                    SE1.ENT_SRVCIDADE " + "               FROM SAC_ENTIDADE SE1 " +
                                "              WHERE SE.ENT_SRVCIDADE = SE1.ENT_SRVCIDADE " +
                                "                AND SE1.ENT_CODIGO = " + std::to_string(entity) + ") ";
        TRecSendRequest req;
        req.New();
        req.TipoRequisicao = TTipoRequisicao::trGet;
        req.BaseURL = "http://" + address + ":" + GetValue("XV_PortHttp") + "/datasnap/rest/TXvServer/ConsultaSql/json/" +
                      TLibFunctions::EncodeBase64(sql);
        req.TimeOut = TimeoutMs;
        // One reading of the clock serves both the user name and the hash, so the two cannot fall
        // in different seconds.
        TDateTime now = TBrFormat::Now();
        req.BasicAutorization = true;
        req.BasicAutorizationUser = std::to_string(TBrFormat::DateTimeToUnix(now));
        req.BasicAutorizationPassWord = TLibFunctions::HashSenha(req.BasicAutorizationUser, now);
        TRecResponse res = TLibFunctions::sendRequest(req);
        if (res.StatusCode == 200 || res.StatusCode == 201) {
            auto body = nlohmann::json::parse(res.Content);
            // Expects {"result":[[{"ENT_CODIGOS":"1,2"}]]}. A missing level raises and skips Save;
            // a value that is not text leaves the group as it was.
            const auto& codes = body.at("result").at(0).at(0);
            if (codes.is_object() && codes.contains("ENT_CODIGOS") && codes["ENT_CODIGOS"].is_string())
                SetValue("CODIGO_ENT_ESTRUTURANTES", codes["ENT_CODIGOS"].get<std::string>());
        }
        Save();
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"[TXvServer.SetCodigosEstrtuturantes]", e.what()}, true);
    }
}

bool TXvServer::IsGroupEntities(int AId) {
    EnsureLoaded();
    // The added commas make the match whole: in ",1,12," the id 2 is looked for as ",2," and not
    // found. The stored list must have no spaces around its codes.
    return ("," + GetValue("CODIGO_ENT_ESTRUTURANTES") + ",").find("," + std::to_string(AId) + ",") != std::string::npos;
}

// With ACustomPath the connection string already set is kept and merely split. It must still carry
// its "|version" ending, or the version becomes 2.
void TXvServer::pathDatabase(bool ACustomPath) {
    try {
        TDatabaseSettings::FirebirdVersion = 2;
        if (!ACustomPath) {
            EnsureLoaded();
            // The setting's name is the system id written as a number.
            TDatabaseSettings::ConnectionString = GetValue(std::to_string(TSystemIdentity::SystemId));
            if (IsBlank(TServerSettings::customPath)) TServerSettings::customPath = TDatabaseSettings::ConnectionString;
        }
        std::string& cs = TDatabaseSettings::ConnectionString;
        if (size_t bar = cs.find('|'); bar != std::string::npos) {
            int v = 0;
            // "srv:base|3" gives version 3 and the string "srv:base"; an unreadable version gives
            // 2.
            TDatabaseSettings::FirebirdVersion = TBrFormat::TryStrToInt(Trim(cs.substr(bar + 1)), v) ? v : 2;
            cs = Trim(cs.substr(0, bar));
        }
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"[TXvServer.pathDatabase]:", e.what()}, TServerSettings::ShowLogs);
        TDatabaseSettings::ConnectionString.clear();
        TDatabaseSettings::FirebirdVersion = 2;
    }
}

std::string TXvServer::pathRepositorio() {
    EnsureLoaded();
    return GetValue("REPOSITORIO");
}

bool TXvServer::IsMaquinaOrvane() {
    // Concurrent callers wait here until the first has finished, then share its answer.
    std::call_once(*gCheckOnce, [] {
        std::error_code ec;
        const std::string marker = TLibFunctions::GetPastaWindows(9) + "/Windows/XV.INI";
        FIsMaquinaOrvane = std::filesystem::exists(marker, ec);
        // Without the marker file no request is sent.
        if (!FIsMaquinaOrvane) return;
        TLibFunctions::PrintLogs(Tlogs{"******* ACHOU INI *******"}, true);
        // An exception leaving the lambda would keep the once flag unset and repeat the check at
        // the next call, so failures end here as false.
        try {
            if (IsBlank(TLegacySettings::CheckServiceUrl))
                throw std::runtime_error("endereço do serviço de verificação não configurado");
            std::string body = "{\"hostname\":\"" + Trim(TLibFunctions::GetComputerName()) + "\", \"volume\":\"" +
                               Trim(TLibFunctions::GetVolumeSerial()) + "\"}";
            TRecSendRequest req;
            req.New();
            req.TipoRequisicao = TTipoRequisicao::trPost;
            req.BaseURL = TLegacySettings::CheckServiceUrl;
            req.EndPoint = "/checkMaquina";
            req.TerminarComBarra = false;
            req.ContentType = "application/json";
            req.Accept = "*/*";
            req.TimeOut = 30000;
            req.Body = body;
            TRecResponse res = TLibFunctions::sendRequest(req);
            FIsMaquinaOrvane = res.StatusCode == 200;
            TLibFunctions::PrintLogs(Tlogs{"******* MAQUINA ORVANE *******"}, true);
        } catch (const std::exception& e) {
            TLibFunctions::PrintLogs(Tlogs{"IsMaquinaOrvane ---->>>>", e.what()}, true);
            FIsMaquinaOrvane = false;
        }
    });
    return FIsMaquinaOrvane;
}

void TXvServer::ResetMachineCheck() {
    gCheckOnce = new std::once_flag();  // the old flag is left behind on purpose: another thread may hold it
    FIsMaquinaOrvane = false;
}

// Values not yet saved are lost; the next accessor that ensures loading reads the file again.
void TXvServer::clear() {
    std::lock_guard lock(gMutex);
    gLines.reset();
}

// Any failure means false: no configured address, no answer within one second, a body that is not
// JSON, or a "status" that is not a boolean.
bool TXvServer::checkStatus() {
    try {
        TRecSendRequest req;
        req.New();
        req.BaseURL = LegacyServerAddress() + "/datasnap/rest/TXvClienteServer/checkStatus";
        req.TerminarComBarra = false;
        req.ContentType = "application/json";
        req.TimeOut = 1000;
        req.BasicAutorization = true;
        req.BasicAutorizationUser = TLegacySettings::ValidatorAccount;
        req.BasicAutorizationPassWord = TLegacySettings::ValidatorAccount;
        auto body = nlohmann::json::parse(TLibFunctions::sendRequest(req).Content);
        return body.is_object() && body.value("status", false);
    } catch (...) {
        return false;
    }
}

std::string TXvServer::GetSourceData(const std::string& ASource) {
    std::string answer = CallServerMethod("GetDadosSource/" + EncodeParam(ASource));
    // Removes 13 characters in front and 4 behind, so an answer of 40 leaves 23. A rest of at most
    // 10 characters is returned undecoded.
    if (answer.size() <= 17) return "";
    std::string rest = answer.substr(13, answer.size() - 17);
    return rest.size() > 10 ? DecodeParam(rest) : rest;
}
