// One call to the supplier registry or the sanctions service, with a uniform result (TTolmResposta), and
// the two clients.
//
// The caller's bearer token travels only to the configured base address, and only over https or to a
// loopback host; otherwise the call goes without it (and a log line says so). Neither the token nor the
// sanctions key ever enters a log line. A call that cannot be made (no address, no answer, time-out)
// never raises: the result says so.
#pragma once

#include "Zedirivez/Constants/constantsClass.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

struct TTolmResposta {
    int32_t StatusCode = 0;  // 0: no answer
    bool Sucesso = false;    // 200..299
    std::string Corpo;
    std::string Codigo;      // the service's error code, "NOT_CONFIGURED" or "TRANSPORT_ERROR"
    std::string Mensagem;
    std::optional<nlohmann::ordered_json> Json;  // the body parsed, when it is JSON

    void Liberar() { Json.reset(); }
    // "data" of an object body, else the object itself; nothing for anything else.
    const nlohmann::ordered_json* DadoOuNil() const;
};

class TIntegracaoHttp {
public:
    static TTolmResposta Executar(TTipoRequisicao AMetodo, const std::string& ABaseUrl, const std::string& AEndPoint,
                                  const std::string& ABody, const std::string& AToken, const std::string& AApiKey);
    // Whether a bearer token may travel to this base address: https, or http to a loopback host.
    static bool TokenPodeSeguir(const std::string& ABaseUrl);
    // Percent-encoding of everything but the unreserved characters.
    static std::string Codificar(const std::string& AText);
};

class TTolmClient {
public:
    static TTolmResposta ConsultarFornecedor(const std::string& ADocumento, const std::string& AToken);
    static TTolmResposta PesquisarFornecedores(const std::string& ATermo, const std::string& AToken, int ALimite);
    static TTolmResposta InserirFornecedor(const std::string& ABody, const std::string& AToken);
    static TTolmResposta AtualizarFornecedor(const std::string& ADocumento, const std::string& ABody,
                                             const std::string& AToken);
    // POST; on 409, PATCH of the same body, whose answer is the result.
    static TTolmResposta InserirOuAtualizar(const std::string& ADocumento, const std::string& ABody,
                                            const std::string& AToken);
};

class TControladorClient {
public:
    static TTolmResposta ConsultarSancoes(const std::string& AIbge, const std::string& ATipo,
                                          const std::string& ADocumento, const std::string& AToken,
                                          const std::string& ADataInicial, const std::string& ADataFinal);
    static bool Sancionado(const TTolmResposta& AResposta);
};
