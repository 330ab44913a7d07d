/*
 * Answers the payroll report routes: each handler opens its own administrator connection, reads
 * its integers strictly, checks that a portal caller owns the employee or contract asked for, and
 * only then has a DAO read the report. Guard wraps each handler's body, so the helpers simply
 * throw and the exception's type decides between a 401 and the route's own failure status. A
 * result leaves through SendObject, except the verification code, which is sent as a bare string.
 * The handlers share one piece of state, the lock that keeps income statements one at a time while
 * they write and read the same saved filter row.
 */
#include "src/Controller/RelController.h"
#include "Zedirivez/Constants/NoValue.h"

#include "RadOzar/SysCustomFiltersClass.h"
#include "RadOzar/VarsPYXClass.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "Zedirivez/connections/Transaction.h"
#include "Zedirivez/lib/AccessToken.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibRtti.h"
#include "Zedirivez/lib/PortalSubject.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"
#include "platform/web/Horse.h"
#include "src/DAO/PyxCedulaCDAO.h"
#include "src/DAO/PyxCountTimeDAO.h"
#include "src/DAO/PyxHolerithDAO.h"

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

using json = nlohmann::ordered_json;

namespace {

// The filter is saved under this tag and the income statement looks its employee up by the same
// tag, so a change here has to be made on the reading side too.
constexpr int32_t kCedulaCTag = 274;

// Serialises the income statements from writing the tag-274 filter to the end of the statement's read.
std::timed_mutex& CedulaCLock() {
    // A function-local static is built once, on first use, even when two requests arrive together.
    // The mutex is a timed one so that a waiting request can give up instead of holding its thread
    // without limit.
    static std::timed_mutex lock;
    return lock;
}

// A type of its own lets Guard tell a refusal from any other runtime error and answer 401 instead
// of the route's failure status.
class EPortalRefused : public std::runtime_error {
public:
    EPortalRefused() : std::runtime_error("Token do portal do servidor não tem acesso a este funcionário.") {}
};

// A path parameter as a 32-bit integer; anything else raises.
int32_t IntParam(const horse::THorseRequest& req, const char* name) {
    // The text has to be an integer as a whole: "12" gives 12, while "12a" raises "'12a' is not a
    // valid integer value", which a path route turns into its 400 answer.
    const std::string text = req.Params().Get(name);
    int value = 0;
    if (!TBrFormat::TryStrToInt(text, value)) throw std::runtime_error("'" + text + "' is not a valid integer value");
    return value;
}

// The verified portal token's employee; nothing for any other token (the no-value marker when the
// portal subject names none, which matches no employee).
std::optional<int32_t> PortalEmployee(const horse::THorseRequest& req) {
    const TVerifiedToken* verified = TVerifiedToken::Of(req);
    if (!verified) return std::nullopt;
    const json subject = TAccessToken::Subject(verified->claims);
    if (!TPortalSubject::IsPortal(subject)) return std::nullopt;
    // The two "no employee" results differ in effect: an empty optional lifts the ownership check,
    // while kNoValue keeps it on and makes it fail. Returning nullopt here would open other
    // employees' reports to a portal token that names nobody.
    return TPortalSubject::EmployeeCode(subject).value_or(kNoValue);
}

// Raises when a portal caller asks for someone else: a token of employee 12 passes for 12 and is
// refused for 15. A caller without a portal token has nothing to compare and passes.
void RequireOwnEmployee(const horse::THorseRequest& req, int32_t AEmployee) {
    const auto own = PortalEmployee(req);
    if (own && *own != AEmployee) throw EPortalRefused();
}

// The same rule for routes that name a contract: the contract's employee is looked up first and
// compared with the token's. The lookup is skipped for callers who are not from the portal.
void RequireOwnContract(const horse::THorseRequest& req, TPyxHolerithDAO& dao, int32_t AContract) {
    const auto own = PortalEmployee(req);
    if (!own) return;
    const auto employee = dao.ContractEmployee(AContract);
    // A contract with no employee on record is refused just like another person's contract, so the
    // answer doesn't tell a portal caller which contract numbers exist.
    if (!employee || *employee != *own) throw EPortalRefused();
}

// The refusal's own text is the message, with no detail beside it. Unlike Fail, this writes no log
// line.
void Refuse(horse::THorseResponse& res, const EPortalRefused& e) {
    res.Send(TReturnDefault::getReturn(false, e.what(), "")).Status(401);
}

// Logs the reason first, then answers with the route's fixed text as the message and the
// exception's text as the detail. Status 204 takes a separate path, since neither text can be sent
// with it.
void Fail(horse::THorseResponse& res, const char* tag, const char* text, const std::exception& e, int status) {
    TLibFunctions::PrintLogs(Tlogs{tag, e.what()}, TServerSettings::ShowLogs);
    if (status == 204) {
        // No Content carries no body: the log line above is where the reason goes.
        res.Send(std::string()).Status(204);
        // With no body there is no content whose type could be declared.
        res.RemoveHeader("Content-Type");
        return;
    }
    res.Send(TReturnDefault::getReturn(false, text, e.what())).Status(status);
}

// Sends a report with status 200. The pointer is only borrowed, so the caller keeps the object
// alive until this returns; null is how handlers report that nothing was found, which still counts
// as success.
void SendObject(horse::THorseRequest& req, horse::THorseResponse& res, const TJsonSerializable* data) {
    res.Send(TReturnDefault::getReturn(TRequestRef(req), true, data, "")).Status(200);
}

// Runs a handler's body with its failure path: the portal's refusal answers 401, anything else the
// route's failure text with `status`.
template <class F>
void Guard(horse::THorseResponse& res, const char* tag, const char* text, int status, F&& body) {
    // The refusal's handler has to come first: EPortalRefused is also a std::exception, and in the
    // other order a refusal would get the route's status, for example 204 on the employee data
    // route.
    try {
        body();
    } catch (const EPortalRefused& e) {
        Refuse(res, e);
    } catch (const std::exception& e) {
        Fail(res, tag, text, e, status);
    }
}

// The payslip header named by the route's month, year, type, contract and payment type.
struct THeaderKey {
    // HeaderKey fills these by position, so their order here and the order of its list must stay
    // the same. Swapping month and year would still compile.
    int32_t month, year, type, contract;
    std::string paymentType;
};

// The braced list is evaluated left to right, so with several bad parameters the first one in this
// order is reported. The payment type is upper-cased, so "fr" in the path asks for the same
// payslip as "FR".
THeaderKey HeaderKey(const horse::THorseRequest& req) {
    return {IntParam(req, "Month"), IntParam(req, "Year"), IntParam(req, "Type"), IntParam(req, "Contract"),
            platform::text::Upper(req.Params().Get("PaymentType"))};
}

// The header, once a portal caller is known to own the contract.
auto OwnHeader(const horse::THorseRequest& req, TPyxHolerithDAO& dao, const THeaderKey& key) {
    // The check throws on a foreign contract, so the header query below runs only for a permitted
    // caller.
    RequireOwnContract(req, dao, key.contract);
    return dao.getHeader(key.month, key.year, key.type, key.contract, key.paymentType);
}

}  // namespace

// The GET payslip routes differ in their number of segments after the group (5 for the
// verification code, 6 for the whole payslip, 7 for the header, 11 for the lines), so "header" or
// "detail" can't be taken for a :Month value. A new route with one of these lengths would need
// checking against them.
void TRelController::Registry() {
    horse::THorseGroup("api/v1/nimbrel/PYX/rel")
        .Get("CedulaC/:year/:CodeEmployee", getCedulaC)
        .Get("CountTime/:CodeEmployee", getTimeCount)
        .Get("holerith/:Month/:Year/:Type/:Contract/:PaymentType", getHolerith)
        .Get("holerith/header/:Month/:Year/:Type/:Contract/:PaymentType", getHolerithHeader)
        .Get("holerith/detail/:Year/:Month/:Type/:Contract/:Mensal/:Ferias/:Afastado/:Rescisao/:DecTerc",
             getHolerithDetail)
        .Get("holerith/verificationCode/:Year/:Month/:Contract", getVerificationCode)
        .Post("holerith/EmployeData", getEmployeData);
    // Describes the same paths again by hand: a route added or renamed above needs its entry there
    // changed as well.
    registerSwagger();
}

// Registers the composite schemas first, then one entry per route that refers to them by name.
void TRelController::registerSwagger() {
    using Doc = TSwaggerDoc;
    // The model's metadata gives the flat fields only, so the list of detail lines is added to the
    // schema by hand before it is registered.
    json cedula = Doc::ModelSchema(TPyxCedulaC::Meta());
    cedula["properties"]["detalhes"] = Doc::ArrayOf(Doc::ModelDefinition(TPyxCedulaCDetalhe::Meta()));
    Doc::AddDefinition("TPyxCedulaC", std::move(cedula));
    Doc::AddDefinition("TPyxCountTimelList",
                       {{"type", "object"}, {"properties", {{"countTimeModels", Doc::ArrayOf(Doc::ModelDefinition(TCountTimeModel::Meta()))}}}});
    // ModelDefinition hands back the definition's name, which is kept because several schemas and
    // routes refer to it.
    const std::string header = Doc::ModelDefinition(THolerithHeader::Meta());
    const std::string line = Doc::ModelDefinition(THolerithDetail::Meta());
    Doc::AddDefinition("THolerith", {{"type", "object"}, {"properties", {{"header", Doc::Ref(header)}, {"detail", Doc::ArrayOf(line)}}}});
    Doc::AddDefinition("THolerithDetaillList", {{"type", "object"}, {"properties", {{"holerithDetails", Doc::ArrayOf(line)}}}});

    const std::string base = "api/v1/nimbrel/PYX/rel/";
    const std::map<std::string, std::string> header_keys = {
        {"Month", "3"}, {"Year", "2024"}, {"Type", "1"}, {"Contract", "1"}, {"PaymentType", "FR"}};
    // Builds the part the routes have in common. The keys of `examples` double as the list of path
    // parameters: each one except PaymentType is typed as an integer, so a parameter left out of
    // the map gets neither a type nor an example.
    auto describe = [](const char* summary, const char* description, json data, std::map<std::string, std::string> examples) {
        TRouteDoc doc;
        doc.Summary = summary;
        doc.Description = std::string(description) + " Um token do portal do servidor só alcança o próprio servidor (401).";
        doc.Data = std::move(data);
        // Every path parameter is read as a 32-bit integer (IntParam), but the payment type, a text.
        for (const auto& [name, example] : examples)
            if (name != "PaymentType") doc.PathTypes[name] = Doc::IntegerParameter();
        // Moved only after the loop above has read the names from it.
        doc.Examples = std::move(examples);
        return doc;
    };
    TRouteDoc income = describe("Comprovante de rendimentos",
                                "A cédula C (comprovante anual de rendimentos) do ano year do funcionário CodeEmployee. "
                                "De 2025 em diante grava antes o filtro salvo de tag 274 do administrador.",
                                Doc::Ref("TPyxCedulaC"), {{"year", "2025"}, {"CodeEmployee", "1"}});
    income.SideEffects = {Doc::kWrite};
    Doc::DescribeRoute("get", base + "CedulaC/:year/:CodeEmployee", std::move(income));
    Doc::DescribeRoute("get", base + "CountTime/:CodeEmployee",
                       describe("Contagem de tempo de serviço",
                                "Os períodos de serviço do funcionário CodeEmployee, com os totais.",
                                Doc::Ref("TPyxCountTimelList"), {{"CodeEmployee", "1"}}));
    Doc::DescribeRoute("get", base + "holerith/:Month/:Year/:Type/:Contract/:PaymentType",
                       describe("Holerite",
                                "O holerite (cabeçalho e linhas) do contrato Contract na folha do mês Month/Year, do tipo "
                                "Type e do tipo de pagamento PaymentType; data vazio quando não há.",
                                Doc::Ref("THolerith"), header_keys));
    Doc::DescribeRoute("get", base + "holerith/header/:Month/:Year/:Type/:Contract/:PaymentType",
                       describe("Cabeçalho do holerite", "Só o cabeçalho do holerite; data vazio quando não há.",
                                Doc::Ref(header), header_keys));
    Doc::DescribeRoute("get", base + "holerith/detail/:Year/:Month/:Type/:Contract/:Mensal/:Ferias/:Afastado/:Rescisao/:DecTerc",
                       describe("Linhas do holerite",
                                "As linhas do holerite do contrato, das partes da folha marcadas com 1 (mensal, férias, "
                                "afastamento, rescisão, décimo terceiro).",
                                Doc::Ref("THolerithDetaillList"),
                                {{"Year", "2024"}, {"Month", "3"}, {"Type", "1"}, {"Contract", "1"}, {"Mensal", "1"},
                                 {"Ferias", "0"}, {"Afastado", "0"}, {"Rescisao", "0"}, {"DecTerc", "0"}}));
    Doc::DescribeRoute("get", base + "holerith/verificationCode/:Year/:Month/:Contract",
                       describe("Código de verificação do holerite",
                                "O código que autentica o holerite do contrato no mês, como texto.", {{"type", "string"}},
                                {{"Year", "2024"}, {"Month", "3"}, {"Contract", "1"}}));
    // The examples are empty because this route has no path parameters; its input is described by
    // the body below.
    TRouteDoc employee = describe("Dados do funcionário",
                                  "Os dados do funcionário do CPF e da matrícula (o contrato). Uma falha responde 204.",
                                  Doc::Ref(Doc::ModelDefinition(THolleithEmployeData::Meta())), {});
    employee.Body = {{"type", "object"},
                     {"required", {"CPF", "matricula"}},
                     {"properties", {{"CPF", {{"type", "string"}}},
                                     {"matricula", {{"type", "integer"}, {"description", "o contrato (número, ou texto de um número)"}}}}},
                     {"example", {{"CPF", "52998224725"}, {"matricula", 1}}}};  // the demo's employee 1 and contract 1
    employee.Failures = {{204, "No Content, sem corpo: CPF ou matrícula ausentes ou inválidos, ou falha da leitura "
                               "(o motivo vai só para o log)"}};
    Doc::DescribeRoute("post", base + "holerith/EmployeData", std::move(employee));
}

// Saves the employee as the filter, then reads the statement that depends on it, holding the lock
// across both steps. The parameters and the ownership are checked before the lock, so a bad or
// refused request doesn't queue behind running statements.
void TRelController::getCedulaC(horse::THorseRequest& req, horse::THorseResponse& res) {
    Guard(res, "[TRelController.getCedulaC]", "Falha ao requisitar a Cedula C", 400, [&] {
        auto connection = TLibFunctionsDatabase::newConnection();
        TVarsPYX vars(connection);
        const int32_t employee = IntParam(req, "CodeEmployee");
        const int32_t year = IntParam(req, "year");
        RequireOwnEmployee(req, employee);

        // Every caller's statement reads the same filter row: one at a time, each until its read ends.
        std::unique_lock<std::timed_mutex> lock(CedulaCLock(), std::defer_lock);
        // The wait grows with the configured statement timeout: a timeout of 30 seconds would
        // allow 3 * 30 + 10 = 100 seconds. When it runs out the request fails with 400 and has
        // written no filter.
        const auto wait = std::chrono::seconds(3 * TDatabaseSettings::StatementTimeoutSeconds + 10);
        if (!lock.try_lock_for(wait)) throw std::runtime_error("Tempo esgotado à espera de outra Cédula C.");
        {
            // The inner block ends the transaction before the statement is read, with the new
            // filter row already committed.
            TTransaction tx(*connection);
            TSYS_CUSTOM_FILTERS_Controller::AddFilter(kCedulaCTag, fcfFuncionario, std::to_string(employee));
            tx.Commit();
        }
        // The hook runs with the lock still held. If it throws, as with a failing read, unwinding
        // releases the lock and Guard answers.
        if (OnCedulaCFilterWritten) OnCedulaCFilterWritten();
        TPyxCedulaCDAO dao(connection);
        auto model = dao.getCedulaC(year, employee);
        // Released as soon as the model is read, so building and sending the answer doesn't keep
        // the next caller waiting.
        lock.unlock();
        TPyxCedulaCJson answer(*model);
        SendObject(req, res, &answer);
    });
}

void TRelController::getTimeCount(horse::THorseRequest& req, horse::THorseResponse& res) {
    Guard(res, "[TRelController.getTimeCount]", "Falha ao requisitar a contagem de tempo.", 400, [&] {
        auto connection = TLibFunctionsDatabase::newConnection();
        TPyxCountTimeDAO dao(connection);
        const int32_t employee = IntParam(req, "CodeEmployee");
        RequireOwnEmployee(req, employee);
        // `list` owns the result and SendObject gets only its raw pointer, so it has to stay in
        // scope until the answer is sent.
        auto list = dao.getCountTime(employee);
        SendObject(req, res, list.get());
    });
}

// Reads the header first, because the header says which parts of the payroll the payslip's lines
// come from. Without a header there is nothing to select lines by, and the answer is a success
// with no data.
void TRelController::getHolerith(horse::THorseRequest& req, horse::THorseResponse& res) {
    Guard(res, "[TRelController.getHolerith]", "Falha ao requisitar o holerith.", 400, [&] {
        auto connection = TLibFunctionsDatabase::newConnection();
        TPyxHolerithDAO dao(connection);
        const THeaderKey key = HeaderKey(req);
        auto header = OwnHeader(req, dao, key);
        if (!header) return SendObject(req, res, nullptr);
        // Reads a part's flag from the header field of that name. The fields are found by text, so
        // a misspelt name is not caught at compile time.
        auto part = [&](const char* name) { return static_cast<int32_t>(header->GetFieldValue(name).ToInt64()); };
        // getDetail takes the year before the month, while getHeader takes the month first. Both
        // are plain integers, so a swap would compile and ask for the wrong period.
        auto detail = dao.getDetail(key.year, key.month, key.type, key.contract, part("mensal"), part("ferias"),
                                    part("afastado"), part("rescisao"), part("dec_terc"));
        THolerith holerith;
        // The header is given away here, so the flags must have been read from it before this
        // point.
        holerith.SetHeader(std::move(header));
        // A payslip without a detail result is still sent, with its header alone.
        if (detail) holerith.Setdetail(std::move(detail->FHolerithDetails));
        SendObject(req, res, &holerith);
    });
}

void TRelController::getHolerithHeader(horse::THorseRequest& req, horse::THorseResponse& res) {
    Guard(res, "[TRelController.getHolerithHeader]", "Falha ao requisitar o cabeçalho do holerith.", 400, [&] {
        auto connection = TLibFunctionsDatabase::newConnection();
        TPyxHolerithDAO dao(connection);
        auto header = OwnHeader(req, dao, HeaderKey(req));
        if (!header) return SendObject(req, res, nullptr);
        TModelSerializable answer(*header);
        SendObject(req, res, &answer);
    });
}

// Here the caller picks the parts through the path, where getHolerith takes them from the header:
// Mensal 1 with the other four at 0 asks for the monthly lines only. The flags are passed on as
// given, with no range check.
void TRelController::getHolerithDetail(horse::THorseRequest& req, horse::THorseResponse& res) {
    Guard(res, "[TRelController.getHolerithDetail]", "Falha ao requisitar os detalhes do holerith.", 400, [&] {
        auto connection = TLibFunctionsDatabase::newConnection();
        TPyxHolerithDAO dao(connection);
        const int32_t year = IntParam(req, "Year");
        const int32_t month = IntParam(req, "Month");
        const int32_t type = IntParam(req, "Type");
        const int32_t contract = IntParam(req, "Contract");
        const int32_t mensal = IntParam(req, "Mensal");
        const int32_t ferias = IntParam(req, "Ferias");
        const int32_t afastado = IntParam(req, "Afastado");
        const int32_t rescisao = IntParam(req, "Rescisao");
        const int32_t decTerc = IntParam(req, "DecTerc");
        RequireOwnContract(req, dao, contract);
        auto list = dao.getDetail(year, month, type, contract, mensal, ferias, afastado, rescisao, decTerc);
        SendObject(req, res, list.get());
    });
}

void TRelController::getVerificationCode(horse::THorseRequest& req, horse::THorseResponse& res) {
    Guard(res, "[TRelController.getVerificationCode]", "Falha ao requisitar o Código de verificação.", 400, [&] {
        auto connection = TLibFunctionsDatabase::newConnection();
        TPyxHolerithDAO dao(connection);
        const int32_t year = IntParam(req, "Year");
        const int32_t month = IntParam(req, "Month");
        const int32_t contract = IntParam(req, "Contract");
        RequireOwnContract(req, dao, contract);
        // The code is text: as a JSON string, so that no digit of a long code is lost to a number.
        const std::string code = dao.getVerificationCode(year, month, contract);
        // An empty code is answered as a success with empty data. The cast to void matches the
        // lambda's other path, which returns nothing.
        if (code.empty()) return void(res.Send(TReturnDefault::getReturn(true, "", "")));
        json data = code;
        res.Send(TReturnDefault::getReturn(TRequestRef(), true, &data, ""));
    });
}

// Validates the body before opening a connection, so a malformed request costs no database work. A
// portal token that doesn't own the contract still gets 401; the other failures get 204.
void TRelController::getEmployeData(horse::THorseRequest& req, horse::THorseResponse& res) {
    // A failure answers 204, as the portal expects; the log line says why.
    Guard(res, "[TRelController.getEmployeData]", "Falha ao requisitar os dados do funcionário.", 204, [&] {
        const json* body = req.JsonBody();
        if (!body || !body->is_object() || !body->contains("CPF") || !body->contains("matricula"))
            throw std::runtime_error("Informe o CPF e a matrícula.");
        const json& cpfValue = (*body)["CPF"];
        const json& matricula = (*body)["matricula"];
        if (!cpfValue.is_string()) throw std::runtime_error("O CPF não é um texto.");
        int contract = 0;
        // The round trip through 32 bits catches numbers that don't fit: 4294967297 would be cut
        // to 1 and reach contract 1, but the comparison fails and it is rejected. 7 and "7" are
        // both accepted, while 7.0 is neither an integer nor a string and raises.
        if (matricula.is_number_integer() && matricula.get<int64_t>() == static_cast<int32_t>(matricula.get<int64_t>()))
            contract = static_cast<int32_t>(matricula.get<int64_t>());
        else if (!matricula.is_string() || !TBrFormat::TryStrToInt(matricula.get<std::string>(), contract))
            throw std::runtime_error("'" + (matricula.is_string() ? matricula.get<std::string>() : matricula.dump()) +
                                     "' is not a valid integer value");

        auto connection = TLibFunctionsDatabase::newConnection();
        TPyxHolerithDAO dao(connection);
        // Ownership is decided by the contract alone; the CPF only takes part in the read that
        // follows.
        RequireOwnContract(req, dao, contract);
        auto data = dao.getEmployData(cpfValue.get<std::string>(), contract);
        if (!data) return SendObject(req, res, nullptr);
        TModelSerializable answer(*data);
        SendObject(req, res, &answer);
    });
}
