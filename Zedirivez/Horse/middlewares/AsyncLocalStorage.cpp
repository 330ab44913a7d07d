/*
 * Gives each request that passes through the middleware its own values in the request-local store,
 * and offers a GET route that shows the store at work. The middleware fills the store before
 * calling the rest of the chain, so handlers further down can read the values without being handed
 * them. The test route depends on that order: it reads back the id stored earlier, next to a value
 * it stores itself.
 */
#include "Zedirivez/Horse/middlewares/AsyncLocalStorage.h"

#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "Zedirivez/interfaces/product.h"
#include "Zedirivez/lib/LibFunctionsFiles.h"
#include "platform/web/AsyncLocalStorage.h"
#include "platform/web/Horse.h"

using horse::TAsyncLocalStorage;

void RequestIdMiddleware(horse::THorseRequest& Req, horse::THorseResponse& Res, const horse::TNextProc& Next) {
    // Holds the first exception of the set-up; the steps after the failing one are skipped, while
    // values already stored stay.
    std::exception_ptr failure;
    try {
        std::string format;
        if (!Req.Headers().TryGetValue("format-date", format)) format = "br";
        TAsyncLocalStorage::Set("format-date", format);
        std::string id = TLibFunctions::NewGUID();
        TAsyncLocalStorage::Set("request-id", id);
        Res.AddHeader("request-id", id);
        TServerProduct::Get().SetRequestData(Req);
    } catch (...) {
        failure = std::current_exception();
    }
    // Outside the try block, so an exception from the chain goes straight up and a saved set-up
    // failure is then not rethrown.
    Next();
    // A failure of the steps above reaches the exception handler after the rest of the chain has run.
    if (failure) std::rethrow_exception(failure);
}

void TTesteAsyncLocal::Registry() {
    horse::THorse::Get("/testeLocalStorage", testeLocalStorage);
    TRouteDoc doc;
    doc.Summary = "Teste do armazenamento da requisição";
    doc.Description = "Guarda o cabeçalho teste-async-local no armazenamento da requisição e responde o que lê dele: "
                      "o request-id e o valor guardado.";
    // json::array keeps the outer level a list, here of one parameter; the inner name and value
    // pairs become an object.
    doc.Parameters = horse::json::array({{{"name", "teste-async-local"}, {"in", "header"}, {"required", false},
                                          {"type", "string"}, {"description", "o valor a guardar"}, {"x-example", "valor"}}});
    doc.Answer = {{"type", "object"},
                  {"properties", {{"requestId", {{"type", "string"}}}, {"testeAsyncLocal", {{"type", "string"}}}}}};
    TSwaggerDoc::DescribeRoute("get", "/testeLocalStorage", std::move(doc));
}

void TTesteAsyncLocal::testeLocalStorage(horse::THorseRequest& Req, horse::THorseResponse& Res) {
    horse::json obj = horse::json::object();
    // Without a store the answer stays an empty object, {}.
    if (TAsyncLocalStorage::HasStore()) {
        std::string value;
        // A missing header is stored as empty text, so both fields are still answered.
        if (!Req.Headers().TryGetValue("teste-async-local", value)) value.clear();
        TAsyncLocalStorage::Set("teste-async-local", value);
        obj["requestId"] = TAsyncLocalStorage::Get<std::string>("request-id");
        obj["testeAsyncLocal"] = TAsyncLocalStorage::Get<std::string>("teste-async-local");
    }
    Res.Send(std::move(obj));
}
