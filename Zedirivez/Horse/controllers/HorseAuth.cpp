/*
 * Issues and renews the server's HS256 JSON web tokens, serves the HTTP routes that hand them out,
 * and describes those routes for Swagger. A login turns the user's database row into a JSON
 * subject, which travels as text inside the token's "sub" claim; the renewal and short-lived
 * routes read that subject back from the incoming token and sign it again with a new expiry.
 * Refresh tokens are signed with a key of their own and must also stand in a list file, which
 * login adds to and which logoff or a failed renewal removes from. One mutex guards that file.
 * Registry ties the routes to their handlers and then registers their documentation.
 */
#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "platform/text/TextUtil.h"

#include "Zedirivez/Horse/middlewares/Authorization.h"
#include "Zedirivez/Horse/service/JwksValidator.h"
#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibFunctionsFiles.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibRtti.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/PeerWorkers.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/TextCodec.h"
#include "Zedirivez/lib/XvServer.h"
#include "platform/text/BrFormat.h"
#include "platform/web/Horse.h"

#include <jwt.h>
#include <openssl/evp.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

using platform::text::Lower;
using platform::text::Trim;

using horse::THorseRequest;
using horse::THorseResponse;
using json = nlohmann::ordered_json;

namespace {

// Held by IsRefreshTokenListed, AddRefreshToken and RemoveRefreshToken over their whole read and
// write, so that two requests cannot each read the list and then overwrite the other's change.
// ReadList and WriteList do not lock by themselves, and the mutex is not recursive: a method
// holding it must not call another one that takes it. It covers the threads of this process only.
std::mutex gRefreshListMutex;

// Gives the digest as 64 lowercase hex characters for the 32 bytes of SHA-256. LineMatches depends
// on the lowercase, since it lowers the stored line before comparing.
std::string Sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), digest, &len, EVP_sha256(), nullptr);
    std::string out;
    char hex[3];
    for (unsigned i = 0; i < len; ++i) {
        // Two digits with a leading zero keep the length fixed: byte 10 becomes "0a", not "a". The
        // buffer's third place is for the terminating null.
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        out += hex;
    }
    return out;
}

std::vector<std::string> ReadList() {
    std::vector<std::string> lines;
    std::ifstream in(THorseAuth::RefreshListFileName(), std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        // The file is opened in binary, so the carriage return that WriteList puts before each
        // line feed is still there and would spoil the comparison with a digest. Lines ending in a
        // line feed alone are read as well.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// Replaces the whole list by writing a temporary file beside it and renaming that over the old
// one. When opening or writing is seen to fail, the exception leaves before the rename and the old
// list stays as it was. The caller holds gRefreshListMutex, which also keeps two writers off the
// one temporary name.
void WriteList(const std::vector<std::string>& lines) {
    const std::string file = THorseAuth::RefreshListFileName();
    const std::string tmp = file + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("Não foi possível gravar a lista de tokens de renovação");
        for (auto& l : lines) out << l << "\r\n";
        if (!out) throw std::runtime_error("Não foi possível gravar a lista de tokens de renovação");
    }
    // The block above has ended by now, so the stream is closed and its buffer handed over before
    // the file takes the list's name.
    if (std::rename(tmp.c_str(), file.c_str()) != 0) throw std::runtime_error("Não foi possível gravar a lista de tokens de renovação");
}

// A line matches the token's digest, or (lines of earlier installations) the token itself.
bool LineMatches(const std::string& line, const std::string& token, const std::string& digest) {
    std::string l = Lower(Trim(line));
    return l == digest || l == Lower(token);
}

// A TDateTime counts days, and a day has 86,400,000 ms: 60,000 ms add about 0.000694. The result
// is local time, which MakeToken converts to UTC.
TDateTime NowPlusMs(long long ms) { return TBrFormat::Now() + static_cast<double>(ms) / 86400000.0; }

// A column the row does not have gives an empty text instead of an error, so queries with
// different column sets can share SubjectFromRow.
std::string Text(const TMemDataSet& row, const char* column) {
    int f = row.FindField(column);
    return f < 0 ? std::string() : row.Fields(f).AsString();
}

// For answers whose data is plain text, errors included: the text goes into the envelope's data
// and the HTTP status is set apart from the ok flag.
void SendEnvelope(THorseResponse& Res, int status, bool ok, const std::string& data) {
    Res.Send(TReturnDefault::getReturn(ok, data, "")).Status(status);
}

}  // namespace

// The name is joined to the path without a separator, so GetExePath has to end with one.
std::string THorseAuth::RefreshListFileName() { return TLibFunctions::GetExePath() + "dataRefresh.xvh"; }

// The digest is computed once and compared with each line. It covers the exact text of the token,
// so the caller must pass it as GetRequestToken returns it, without the "bearer " prefix.
bool THorseAuth::IsRefreshTokenListed(const std::string& token) {
    std::lock_guard lock(gRefreshListMutex);
    const std::string digest = Sha256Hex(token);
    for (auto& line : ReadList())
        if (LineMatches(line, token, digest)) return true;
    return false;
}

// Stores the digest, not the token, so the file does not hold a token that could be sent back. The
// line is appended without looking for an equal one, and a failed write throws to the caller.
void THorseAuth::AddRefreshToken(const std::string& token) {
    std::lock_guard lock(gRefreshListMutex);
    auto lines = ReadList();
    lines.push_back(Sha256Hex(token));
    WriteList(lines);
}

void THorseAuth::RemoveRefreshToken(const std::string& token) {
    std::lock_guard lock(gRefreshListMutex);
    // A missing list reads as empty: nothing matches and nothing is written.
    auto lines = ReadList();
    const std::string digest = Sha256Hex(token);
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        if (LineMatches(*it, token, digest)) {
            // Only the first matching line goes. The erase invalidates the iterator, so the method
            // has to return here rather than continue the loop.
            lines.erase(it);
            WriteList(lines);
            return;
        }
    }
}

// Signs a token with HS256, using the refresh key or the access key according to the flag; a token
// made with one key does not verify with the other. The expiry is local time and the subject is
// text, here the dump of a JSON object. An empty issuer leaves the "iss" claim out. A failure to
// create, sign or encode throws, so no empty token is returned.
std::string THorseAuth::MakeToken(TDateTime expiry, bool refresh, const std::string& issuer, const std::string& subject) {
    TAuthSettings::EnsureKeys();
    const std::string& key = refresh ? TAuthSettings::RefreshKey : TAuthSettings::AccessKey;
    jwt_t* raw = nullptr;
    if (jwt_new(&raw) != 0) throw std::runtime_error("Falha ao criar o token");
    // From here on the token object is freed on each way out, the throws below included.
    std::unique_ptr<jwt_t, decltype(&jwt_free)> jwt(raw, jwt_free);
    if (!issuer.empty()) jwt_add_grant(jwt.get(), "iss", issuer.c_str());
    jwt_add_grant(jwt.get(), "sub", subject.c_str());
    // The "exp" claim is in seconds since 1970 in UTC, hence the conversion from local time first;
    // without it the expiry would be off by the server's time zone offset.
    jwt_add_grant_int(jwt.get(), "exp", static_cast<long>(TBrFormat::DateTimeToUnix(TBrFormat::LocalToUTC(expiry))));
    if (jwt_set_alg(jwt.get(), JWT_ALG_HS256, reinterpret_cast<const unsigned char*>(key.data()),
                    static_cast<int>(key.size())) != 0)
        throw std::runtime_error("Falha ao assinar o token");
    char* out = jwt_encode_str(jwt.get());
    if (!out) throw std::runtime_error("Falha ao assinar o token");
    // The library allocates the encoded text and leaves it to the caller, so it is copied before
    // being freed.
    std::string token = out;
    free(out);
    return token;
}

// Builds the subject that later requests read back from the token. The first five members are
// written even when a column is missing, then as empty text, while the ones after them appear only
// when their column exists. The JSON type keeps insertion order, so the order of these statements
// is the order in the token. The key must arrive already encoded.
json THorseAuth::SubjectFromRow(const TMemDataSet& row, const std::string& encodedKey, const std::string* internalSystem) {
    json sub = json::object();
    sub["index"] = Text(row, "USER_ID");
    sub["user"] = TLibSystemSecurity::EncodeBase31(Text(row, "USER_NAME"));
    sub["key"] = encodedKey;
    sub["entCodigo"] = TXvServer::getCodigoEntidadeQueue();
    sub["accessRouterUser"] = Text(row, "USER_ACCESS");
    const std::pair<const char*, const char*> optional[] = {{"userAdmnistrador", "USER_ADMINISTRADOR"},
                                                            {"enviaPCA", "USER_ENVIA_PCA"},
                                                            {"userIdPNCP", "USER_PNCP_ID"},
                                                            {"gruCodigo", "GRU_CODIGO"}};
    for (auto& [member, column] : optional)
        if (row.FindField(column) >= 0) sub[member] = Text(row, column);
    // A null pointer means the request had no such header and leaves the member out; a header that
    // is present but empty still writes an empty member.
    if (internalSystem) sub["internalSystem"] = *internalSystem;
    if (row.FindField("FENDRISK_USER_GESTOR") >= 0) sub["fendrisk_User_gestor"] = Text(row, "FENDRISK_USER_GESTOR");
    return sub;
}

// Makes an access token from the first row of a dataset the caller has already filled. It differs
// from the login in taking the key from the PASSKEY column, empty when there is none, and in
// setting neither issuer nor internal system.
std::string THorseAuth::makeAuthTokenFromDataset(IDataSet& objDataset) {
    TMemDataSet& row = objDataset.DataSet();
    row.First();
    std::string key = row.FindField("PASSKEY") >= 0 ? row.FieldByName("PASSKEY").AsString() : std::string();
    json sub = SubjectFromRow(row, TLibSystemSecurity::EncodeBase31(key), nullptr);
    return MakeToken(NowPlusMs(kTokenLifetimeMs), false, "", sub.dump());
}

std::string THorseAuth::GetRequestToken(const THorseRequest& req) {
    std::string token = req.Headers().Get("authorization");
    std::string query;
    // The header wins; the "token" query key counts only when the header is blank. A request with
    // neither ends up with a blank token, which callers test for themselves.
    if (Trim(token).empty() && req.Query().TryGetValue("token", query)) token = Trim(query);
    return platform::text::RemoveFirstText(token, "bearer ");
}

// Decodes the middle part of the request's token and returns the object held in its "sub" claim.
// It reads the content only and does not check signature or expiry. A token without a dot,
// unreadable text or a subject that is not an object gives nullopt rather than an exception.
std::optional<json> THorseAuth::GetTokenSubject(const THorseRequest& req) {
    const std::string token = GetRequestToken(req);
    size_t d1 = token.find('.');
    if (d1 == std::string::npos) return std::nullopt;
    size_t d2 = token.find('.', d1 + 1);
    try {
        // For "aaa.bbb.ccc" the dots are at 3 and 7, and 7 - 3 - 1 = 3 characters from position 4
        // give "bbb". Without a second dot the rest of the text is taken. The false argument makes
        // the parser return a discarded value instead of throwing, which the is_object test then
        // rejects.
        auto claims = json::parse(TTextCodec::DecodeBase64Url(token.substr(d1 + 1, d2 == std::string::npos ? std::string::npos : d2 - d1 - 1)),
                                  nullptr, false);
        if (!claims.is_object() || !claims.contains("sub") || !claims["sub"].is_string()) return std::nullopt;
        // The subject is a JSON text inside a JSON string, as MakeToken received it from dump(),
        // so it needs a second parse.
        auto sub = json::parse(claims["sub"].get<std::string>(), nullptr, false);
        if (!sub.is_object()) return std::nullopt;
        return sub;
    } catch (...) {
        return std::nullopt;
    }
}

// ---- routes -----------------------------------------------------------------------------------

void THorseAuth::Auth(THorseRequest& Req, THorseResponse& Res) {
    std::string header = Req.Headers().Get("AUTHORIZATION");
    for (size_t p; (p = Lower(header).find("basic ")) != std::string::npos;) header.erase(p, 6);
    std::string decoded = TTextCodec::DecodeBase64(Trim(header));
    // The user name ends at the first colon: "user:a:b" gives "user". Without a colon the whole
    // text is the name. The password part is not used in this method; Registry puts the
    // BasicAuthorization callback on the route.
    const std::string user = decoded.substr(0, decoded.find(':'));

    auto db = std::make_shared<TDatabase>(TLibFunctionsDatabase::LoadFileIni(""));
    db->Connection().Open();

    // The "data" header is applied before the subject and the access token are set, so values it
    // may carry for those two are overwritten below, while its issuer remains and goes into the
    // tokens.
    TAuthModel model;
    std::string data;
    if (Req.Headers().TryGetValue("data", data)) {
        try {
            TLibRtti::FillFromJson(model, json::parse(data));
        } catch (const std::exception& e) {
            // The login goes on without the header's data; the header itself is not logged.
            model = TAuthModel();
            TLibFunctions::PrintLogs(Tlogs{"[THorseAuth.Login]", "Cabeçalho \"data\" ignorado:", e.what()}, true);
        }
    }
    std::string key;
    IDataSetPtr row = TServerHorseAuthorization::DataUser(user, key, *db);
    if (!row || row->DataSet().IsEmpty()) throw std::runtime_error("Usuário não encontrado");
    row->DataSet().First();
    std::string internalSystem;
    bool hasInternal = Req.Headers().TryGetValue("internalSystem", internalSystem);
    json sub = SubjectFromRow(row->DataSet(), TLibSystemSecurity::EncodeBase31(key), hasInternal ? &internalSystem : nullptr);
    model.FRequerente = sub.dump();
    model.FToken = MakeToken(NowPlusMs(kTokenLifetimeMs), false, model.FEmitente, model.FRequerente);
    // Letter case does not matter, but other values such as "1" give no refresh token.
    if (Lower(Req.Headers().Get("keepconnection")) == "true") {
        model.FTokenRefresh = MakeToken(NowPlusMs(kTokenLifetimeMs), true, model.FEmitente, model.FRequerente);
        // Listed before the answer is sent: if the list cannot be written, the login fails instead
        // of handing out a refresh token that AuthRefresh would refuse.
        AddRefreshToken(model.FTokenRefresh);
    }
    TModelSerializable answer(model);
    Res.Send(TReturnDefault::getReturn(Req, true, &answer, "")).Status(201);
}

// Trades a listed refresh token for a new access token with the same subject. The list is checked
// first, so a token removed by logoff is refused even before its expiry. The refresh token itself
// is not renewed: on success it stays listed and the answer carries no new one.
void THorseAuth::AuthRefresh(THorseRequest& Req, THorseResponse& Res) {
    const std::string token = GetRequestToken(Req);
    if (!IsRefreshTokenListed(token)) {
        SendEnvelope(Res, 401, false, "Token Inválido, faça o login novamente.");
        return;
    }
    try {
        // Checked with the refresh key before the subject is read, because GetTokenSubject only
        // decodes.
        TServerHorseAuthorization::AutenticateToken(Req, Res, token, TAuthSettings::RefreshKey);
        auto sub = GetTokenSubject(Req);
        if (!sub) throw std::runtime_error("O assunto do token não pode ser lido");
        TAuthModel model;
        model.FToken = MakeToken(NowPlusMs(kTokenLifetimeMs), false, "", sub->dump());
        TModelSerializable answer(model);
        Res.Send(TReturnDefault::getReturn(Req, true, &answer, "")).Status(201);
    } catch (const horse::EHorseCallbackInterrupted&) {
        // The interruption is passed on after the token leaves the list, and no envelope is sent
        // here, unlike in the handler below.
        RemoveRefreshToken(token);
        throw;
    } catch (const std::exception& e) {
        // Reached by an error at any step of the block, also while reading the subject or signing.
        // The token leaves the list, so a retry with it stops at the list check and the user has
        // to log in again.
        RemoveRefreshToken(token);
        SendEnvelope(Res, 401, false, e.what());
    }
}

void THorseAuth::LogOff(THorseRequest& Req, THorseResponse& Res) {
    const std::string token = GetRequestToken(Req);
    // Removing a token that is not listed changes nothing.
    if (!Trim(token).empty()) RemoveRefreshToken(token);
    SendEnvelope(Res, 202, true, "Token Inválido, faça o login novamente.");
}

// Issues a short-lived access token that carries the subject of the request's token unchanged,
// without an issuer.
void THorseAuth::authTemp(THorseRequest& Req, THorseResponse& Res) {
    int seconds = 60;
    std::string text;
    // The number is reset to 60 when the text does not parse, so the result does not depend on
    // what the failed conversion left in it.
    if (Req.Query().TryGetValue("seconds", text) && !TBrFormat::TryStrToInt(text, seconds)) seconds = 60;
    // A request for 900 seconds gets 480.
    if (seconds > 480) seconds = 480;
    auto sub = GetTokenSubject(Req);
    if (!sub) throw std::runtime_error("O assunto do token não é um objeto JSON");
    // Widened before the multiplication, so the milliseconds are computed as long long, as
    // NowPlusMs takes them.
    const std::string token = MakeToken(NowPlusMs(static_cast<long long>(seconds) * 1000), false, "", sub->dump());
    SendEnvelope(Res, 201, true, json{{"token", token}}.dump());
}

// Exchanges a token issued by another system for one of this server's. The external token is
// validated first and yields the id by which the user is looked up; a connection is asked for only
// after that, so refused tokens do not cost one. A blank result from AuthWithId is answered as an
// unknown user.
void THorseAuth::refreshTokenWithToken(THorseRequest& Req, THorseResponse& Res) {
    const std::string token = GetRequestToken(Req);
    if (Trim(token).empty()) {
        SendEnvelope(Res, 401, false, "Token não informado.");
        return;
    }
    std::string id, error;
    if (!TJwksValidator::ValidateExternalToken(token, id, error)) {
        SendEnvelope(Res, 401, false, error);
        return;
    }
    auto db = TLibFunctionsDatabase::newConnection();
    const std::string issued = TServerHorseAuthorization::AuthWithId(id, *db);
    if (Trim(issued).empty()) {
        SendEnvelope(Res, 401, false, "Usuário não encontrado.");
        return;
    }
    // Sent as a bare object, not through SendEnvelope; RegisterSwagger documents this shape
    // through Answer instead of Data.
    Res.Send(json{{"token", issued}}).Status(200);
}

void THorseAuth::Registry() {
    horse::THorseGroup group;
    group.Prefix("api/v1/nimbrel")
        // The check may fetch the issuer's key set: the route holds a slot of that peer's workers.
        .Post("/refresh-token-with-token", TPeerWorkers::Bound(kKeySetPeer, refreshTokenWithToken))
        .Get("authrefresh", AuthRefresh)
        .Get("logoff", LogOff)
        .Get("authTemp", authTemp);
    // The login is registered on a group object of its own, so that the credentials callback is
    // not attached to the four routes above, which carry a token instead.
    horse::THorseGroup("api/v1/nimbrel").AddCallback(TServerHorseAuthorization::BasicAuthorization).Get("auth", Auth);
    RegistryStatus();
    RegisterSwagger();
}

// Describes the routes set up in Registry. Statuses, limits and parameters are written out by hand
// here, so a change in a handler has to be repeated in this method. The shared definitions are
// added first, and the operations then refer to them by name.
void THorseAuth::RegisterSwagger() {
    TSwaggerDoc::AddDefinition("TAuthModel", TSwaggerDoc::ModelSchema(TAuthModel::Meta()));
    TSwaggerDoc::AddDefinition("TAPIError", TSwaggerDoc::APIErrorSchema());
    // The success answer object around TAuthModel, one definition that the documented 200 and the served 201
    // both name.
    const std::string answer = "TAPISucess<TAuthModel>";
    TSwaggerDoc::AddDefinition(answer, TSwaggerDoc::SuccessSchema(TSwaggerDoc::Ref("TAuthModel")));
    const json success = TSwaggerDoc::Ref(answer);
    auto error = [](const char* description) {
        return json{{"description", description}, {"schema", {{"$ref", "#/definitions/TAPIError"}}}};
    };
    // The headers the login reads besides the credentials.
    const json headers = json::array(
        {{{"name", "keepconnection"}, {"in", "header"}, {"required", false}, {"type", "string"}, {"enum", {"true", "false"}},
          {"x-example", "true"},
          {"description", "\"true\": a resposta traz também o token de renovação (data.tokenRefresh), aceito por GET "
                          "/api/v1/nimbrel/authrefresh"}},
         {{"name", "data"}, {"in", "header"}, {"required", false}, {"type", "string"},
          {"x-example", "{\"emitente\": \"portal\"}"},
          {"description", "um objeto JSON de TAuthModel; seu \"emitente\" vira o emissor (iss) dos tokens"}},
         TSwaggerDoc::HeaderParameter("internalSystem", "o sistema interno que o token nomeia (internalSystem do "
                                      "titular)", "3")});
    json get = {{"tags", {"auth"}},
                {"summary", "Basic Authorization"},
                {"description", "obtem token para utilização das rotas"},
                {"security", json::array({{{"basic", json::array()}}})},
                {"parameters", headers},
                {"responses",
                 {{"200", {{"description", "OK"}, {"schema", success}}},
                  // What this route answers: the token in data.token.
                  {"201", {{"description", "Created: o token de acesso em data.token, para o cabeçalho Authorization como `Bearer <token>`"}, {"schema", success}}},
                  {"400", error("Bad Request")},
                  {"401", error("Unauthorized")},
                  // Repeated failures close the login or the address for a while (TLoginThrottle).
                  {"429",
                   {{"description", "Too Many Requests: após falhas repetidas o login, ou o endereço, fica fechado por "
                                    "alguns segundos; o cabeçalho Retry-After diz quantos"},
                    {"headers", {{"Retry-After", {{"type", "integer"}, {"description", "segundos até a próxima tentativa"}}}}},
                    {"schema", {{"$ref", "#/definitions/TAPIError"}}}}},
                  {"500", error("Internal Server Error")}}}};
    // With keepconnection the refresh token joins the server's list of refresh tokens.
    TSwaggerDoc::MarkSideEffects(get, {TSwaggerDoc::kServerState});
    TSwaggerDoc::AddOperation("api/v1/nimbrel/auth", "get", std::move(get));

    const json token = {{"type", "object"}, {"properties", {{"token", {{"type", "string"}}}}}};
    // The array is spelled out because nested braces holding a name and a value would turn into a
    // JSON object. Swagger expects a list of alternative requirements.
    const json refreshToken = json::array({{{"refresh", json::array()}}});
    TRouteDoc renewal;
    renewal.Summary = "Renova o token de acesso";
    renewal.Description = "Com o token de renovação (data.tokenRefresh de um login feito com o cabeçalho "
                          "keepconnection: true) no cabeçalho Authorization, responde 201 com um novo token de acesso "
                          "em data.token. Um token de renovação fora da lista, ou que falha, sai dela e é recusado (401).";
    renewal.Success = 201;
    renewal.Data = TSwaggerDoc::Ref("TAuthModel");
    renewal.Security = refreshToken;
    renewal.SideEffects = {TSwaggerDoc::kServerState};
    TSwaggerDoc::DescribeRoute("get", "api/v1/nimbrel/authrefresh", std::move(renewal));
    TRouteDoc logoff;
    logoff.Summary = "Encerra a sessão";
    logoff.Description = "Retira da lista de renovação o token de renovação informado no cabeçalho Authorization (ou "
                         "na chave token); responde 202 mesmo sem token.";
    logoff.Success = 202;
    logoff.Data = {{"type", "string"}};
    // The empty object is a second alternative meaning no credentials, which matches LogOff
    // answering 202 without a token.
    logoff.Security = json::array({refreshToken[0], json::object()});
    logoff.SideEffects = {TSwaggerDoc::kServerState};
    TSwaggerDoc::DescribeRoute("get", "api/v1/nimbrel/logoff", std::move(logoff));
    TRouteDoc temporary;
    temporary.Summary = "Token de acesso de curta duração";
    temporary.Description = "Um token de acesso com o mesmo titular do token informado, válido por seconds segundos "
                            "(60 quando ausente, no máximo 480), em data.token.";
    temporary.Success = 201;
    temporary.Data = token;
    // The default and the maximum repeat the 60 and 480 of authTemp.
    temporary.Parameters = json::array({{{"name", "seconds"}, {"in", "query"}, {"required", false}, {"type", "integer"},
                                         {"minimum", 1}, {"maximum", 480}, {"default", 60},
                                         {"description", "validade do token, em segundos"}}});
    TSwaggerDoc::DescribeRoute("get", "api/v1/nimbrel/authTemp", std::move(temporary));
    TRouteDoc external;
    external.Summary = "Token de acesso em troca de um token externo";
    external.Description = "Com um token emitido por outro sistema (RS256, verificado no conjunto de chaves do emissor) "
                           "no cabeçalho Authorization (`Bearer <token>`) ou na chave token, responde o token de acesso "
                           "do usuário que ele identifica, fora do envelope: {\"token\": \"...\"}.";
    external.Answer = token;
    // The check may fetch the issuer's key set.
    external.SideEffects = {TSwaggerDoc::kExternalRead};
    external.Failures = {{401, "Unauthorized: token ausente, recusado ou de usuário desconhecido"}};
    external.Parameters = json::array({{{"name", "Authorization"}, {"in", "header"}, {"required", false}, {"type", "string"},
                                        {"x-example", "Bearer eyJhbGciOiJSUzI1NiJ9.e30.c2lnbmF0dXJh"},
                                        {"description", "`Bearer <token emitido por outro sistema>`"}}});
    TSwaggerDoc::DescribeRoute("post", "api/v1/nimbrel/refresh-token-with-token", std::move(external));
}
