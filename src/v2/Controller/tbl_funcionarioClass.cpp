/*
 * Adds sign-in and password change for the employee portal to the employees' entity.
 * RegisterMoreRoutes binds the two handlers and describes them in the API document. doAuth checks
 * CPF and password, subject to the login throttle, and issues a short-lived token whose subject is
 * the employee's record marked as a portal user. doUpdateSenha later reads that subject back from
 * the verified token to hold a portal user to their own record. Both handlers turn exceptions into
 * a 400 answer.
 */
#include "src/v2/Controller/tbl_funcionarioClass.h"

#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "Zedirivez/Horse/middlewares/Authorization.h"
#include "Zedirivez/Horse/middlewares/LoginThrottle.h"
#include "Zedirivez/lib/AccessToken.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibRtti.h"
#include "Zedirivez/lib/PortalSubject.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"
#include "platform/web/Horse.h"
#include "src/v2/DAO/tbl_funcionarioClass.h"

#include <stdexcept>
#include <string>

using platform::text::IsBlank;
using json = nlohmann::ordered_json;

namespace {

const char* const kClassName = "TTblFuncionarioControllerClass";
const char* const kRefused = "Usuário ou senha inválida.";
// Token times count in days: 60 minutes divided by the 1440 of a day is about 0.0417, which is one
// hour.
constexpr double kPortalTokenLifetimeDays = 60.0 / (24 * 60);

// One answer serves every refusal, so the caller does not learn whether the CPF, the password or
// the token was at fault.
void Refuse(horse::THorseResponse& res) {
    res.Send(TReturnDefault::getReturn(TRequestRef(), false, static_cast<json*>(nullptr), kRefused)).Status(401);
}

// The handler's name comes with its leading dot, because it is joined straight to the class name:
// ".doUpdateSenha" logs as "[TTblFuncionarioControllerClass.doUpdateSenha]".
void AnswerFailure(horse::THorseResponse& res, const char* handler, const std::exception& e) {
    TLibFunctions::PrintLogs(Tlogs{std::string("[") + kClassName + handler + "]", e.what()}, TServerSettings::ShowLogs);
    res.Send(TReturnDefault::getReturn(false, "Falha ao requisitar o Banco", e.what())).Status(400);
}

// Whether a text is valid UTF-8 whose characters the database's character set (ISO8859_1) holds. A password
// that is not never reaches the data layer, whose refusal would name the character in its log line.
bool FitsDatabaseText(const std::string& text) {
    // Walks the bytes with no step of its own in the loop header: each accepted branch moves on by
    // the length of its character.
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // Two-byte sequences C2 80 .. C3 BF are U+0080 .. U+00FF; anything longer lies beyond.
        if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            i += 2;
            continue;
        }
        // For example, "é" (C3 A9) passes as two bytes, while "€" (E2 82 AC) ends here. So do a
        // stray continuation byte and a two-byte sequence cut off by the end of the text.
        return false;
    }
    return true;
}

// A text member of the body; anything else (absent, null, a number) counts as an empty text.
std::string BodyText(const json* body, const char* key) {
    if (!body || !body->is_object()) return "";
    auto it = body->find(key);
    return it != body->end() && it->is_string() ? it->get<std::string>() : "";
}

// An employee as the portal sees it: never its passwords, whatever the model lets through.
void StripPasswords(json& employee) {
    // Erasing by key throws on anything but an object, hence the test; a key that is absent is
    // simply skipped.
    if (!employee.is_object()) return;
    employee.erase("funSenhaonline");
    employee.erase("funPsswdWeb");
}

}  // namespace

const TTblFuncionarioControllerClass& TTblFuncionarioControllerClass::Hooks() {
    static const TTblFuncionarioControllerClass hooks;
    return hooks;
}

void TTblFuncionarioControllerClass::RegisterMoreRoutes(const TEntity& AEntity) const {
    // The same two routes are described by their full paths further down, so a path changed here
    // has to be changed there too.
    horse::THorseGroup(AEntity.BasePath).Post("/auth/", doAuth).Post("updatesenha/", doUpdateSenha);

    const json text = {{"type", "string"}};
    TRouteDoc login;
    login.Summary = "Login do portal do servidor";
    login.Description = "Com o CPF (username) e a senha do portal, responde o token do portal do servidor (data.token), "
                        "o código (index) e o nome do funcionário e seu registro, sem as senhas, como texto JSON "
                        "(modelArray). CPF ou senha errados: 401.";
    login.Body = {{"type", "object"},
                  {"required", {"username", "senha"}},
                  {"properties", {{"username", {{"type", "string"}, {"description", "o CPF"}}}, {"senha", text}}},
                  {"example", {{"username", "71428793860"}, {"senha", "senha"}}}};
    login.Data = {{"type", "object"},
                  {"properties", {{"index", text}, {"nome", text}, {"id", text}, {"token", text},
                                  {"modelArray", {{"type", "string"}, {"description", "o registro do funcionário, como texto JSON"}}}}}};
    // These are the refusals that doAuth gives itself; a change of its status codes belongs here
    // as well.
    login.Failures = {{401, "Unauthorized: \"Usuário ou senha inválida.\""},
                      {429, "Too Many Requests: após falhas repetidas o CPF, ou o endereço, fica fechado por alguns "
                            "segundos (Retry-After)"}};
    TSwaggerDoc::DescribeRoute("post", std::string(AEntity.BasePath) + "/auth/", std::move(login));
    TRouteDoc password;
    password.Summary = "Troca a senha do portal";
    password.Description = "Grava a nova senha do portal (funSenhaonline) do funcionário funCodigo; um token do portal "
                           "do servidor só troca a do próprio funcionário.";
    password.Body = {{"type", "object"},
                     {"required", {"funCodigo", "funSenhaonline"}},
                     {"properties", {{"funCodigo", {{"type", "integer"}}}, {"funSenhaonline", text}}},
                     {"example", {{"funCodigo", 1}, {"funSenhaonline", "nova senha"}}}};
    password.Data = {{"type", "object"}, {"properties", {{"message", text}}}};
    password.SideEffects = {TSwaggerDoc::kWrite};
    TSwaggerDoc::DescribeRoute("post", std::string(AEntity.BasePath) + "/updatesenha/", std::move(password));
}

// The cheap refusals come first, then the throttle, and the database last. Blank or unstorable
// input is refused before the throttle is asked and is not counted as a failure.
void TTblFuncionarioControllerClass::doAuth(horse::THorseRequest& req, horse::THorseResponse& res) {
    try {
        const std::string cpf = BodyText(req.JsonBody(), "username");
        const std::string senha = BodyText(req.JsonBody(), "senha");
        // A blank CPF or password matches no sign-in; the database is not asked.
        if (IsBlank(cpf) || IsBlank(senha)) return Refuse(res);
        // Nor does one that the database cannot hold.
        if (!FitsDatabaseText(cpf) || !FitsDatabaseText(senha)) return Refuse(res);

        // Repeated failures close the CPF and the address for a while; the password is then not checked.
        if (const int wait = TLoginThrottle::RetryAfter("portal", cpf, req.RemoteAddr()); wait > 0) {
            res.Send(TReturnDefault::getReturn(TRequestRef(), false, static_cast<json*>(nullptr),
                                               TServerHorseAuthorization::TooManyLogins(wait)))
                .Status(429)
                .AddHeader("Retry-After", std::to_string(wait));
            return;
        }
        // The caller has no token yet: the default credentials.
        TTblFuncionarioDAOClass dao;
        dao.setObjectcs(TEntityController::makeConnection(nullptr), req);
        auto employees = dao.doAuth(cpf, senha);
        if (!employees) {
            // Only a sign-in that the database has turned down counts as a failure; an exception
            // on the way does not.
            TLoginThrottle::Failed("portal", cpf, req.RemoteAddr());
            return Refuse(res);
        }
        // Success is reported for the CPF alone, whereas a failure is reported for the CPF and the
        // address.
        TLoginThrottle::Succeeded("portal", cpf);

        // The subject is the usual list answer for the employee, later serialised into the token.
        // The passwords therefore have to be stripped before MakeToken is called.
        json subject = TReturnDefault::getReturn(req, true, employees.get(), "");
        if (subject.is_discarded()) throw std::runtime_error("O assunto do token não pôde ser montado");
        // Marks the token as a portal one, which sets its holder apart from other users.
        subject["accessRouterUser"] = TPortalSubject::AccessKind;
        if (subject["data"].contains("modelArray"))
            for (auto& employee : subject["data"]["modelArray"]) StripPasswords(employee);
        const std::string token =
            THorseAuth::MakeToken(TBrFormat::Now() + kPortalTokenLifetimeDays, false, "", subject.dump());

        // Reads the first row without a count, so it relies on the DAO answering null, not an
        // empty list, when nothing matches.
        const TTblFuncionarioModelClass& first = employees->model(0);
        json employee = TModelSerializable(first).ToJSONObject();
        // This is a second rendering of the employee, separate from the one in the subject, so it
        // needs its own stripping.
        StripPasswords(employee);
        TReturnDefault::ReplaceNoValue(employee);
        json answer = {{"index", std::to_string(first.Ffun_codigo)},
                       {"nome", first.Ffun_nome},
                       {"id", TPortalSubject::AccessKind},
                       {"token", token},
                       {"modelArray", employee.dump()}};
        res.Send(TReturnDefault::getReturn(TRequestRef(), true, &answer, "")).Status(200);
    } catch (const std::exception& e) {
        AnswerFailure(res, ".doListaSimples", e);
    }
}

void TTblFuncionarioControllerClass::doUpdateSenha(horse::THorseRequest& req, horse::THorseResponse& res) {
    try {
        const json* body = req.JsonBody();
        std::optional<int32_t> code;
        if (body && body->is_object()) {
            auto it = body->find("funCodigo");
            // Only a JSON integer sets the code: "1" as text or 1.5 leaves it empty.
            if (it != body->end() && it->is_number_integer()) code = it->get<int32_t>();
        }
        const std::string senha = BodyText(body, "funSenhaonline");

        // The caller, as the guard verified it: a portal token changes its own employee's password only.
        const TVerifiedToken* verified = TVerifiedToken::Of(req);
        if (!verified) return Refuse(res);
        const json subject = TAccessToken::Subject(verified->claims);
        if (TPortalSubject::IsPortal(subject)) {
            const auto own = TPortalSubject::EmployeeCode(subject);
            // Ownership is checked before the input is validated, so a portal token with a missing
            // funCodigo gets 401, while another token with the same body gets the 400 below.
            if (!own || !code || *own != *code) return Refuse(res);
        }
        // The exception is caught at the end of this handler and answered with 400.
        if (!code) throw std::runtime_error("O campo funCodigo não é um número inteiro.");
        if (IsBlank(senha)) {
            res.Send(TReturnDefault::getReturn(TRequestRef(), false, static_cast<json*>(nullptr),
                                               "A nova senha está em branco."))
                .Status(400);
            return;
        }

        if (!FitsDatabaseText(senha)) {
            res.Send(TReturnDefault::getReturn(TRequestRef(), false, static_cast<json*>(nullptr),
                                               "A nova senha contém um caractere que o banco de dados não guarda."))
                .Status(400);
            return;
        }

        TTblFuncionarioDAOClass dao;
        // Unlike sign-in, the connection is made from the request, since the caller already has a
        // verified token.
        dao.setObjectcs(TEntityController::makeConnection(req), req);
        dao.doUpdateSenha(std::to_string(*code), senha);
        json answer = {{"message", "Alterado com sucesso"}};
        res.Send(TReturnDefault::getReturn(TRequestRef(), true, &answer, "")).Status(200);
    } catch (const std::exception& e) {
        AnswerFailure(res, ".doUpdateSenha", e);
    }
}
