// TTolmSyncResultado: what one synchronisation did: people read, sent, refused before sending and failed,
// and at most 200 occurrence lines "document | code | message" (those that did not fit are counted).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

struct TTolmSyncResultado {
    static constexpr size_t kMaxOcorrencias = 200;

    int32_t Lidos = 0;
    int32_t Enviados = 0;
    int32_t Ignorados = 0;
    int32_t Falhas = 0;
    std::vector<std::string> Ocorrencias;
    int32_t Truncadas = 0;

    void Iniciar() { *this = TTolmSyncResultado(); }
    void Liberar() { Ocorrencias.clear(); }
    void Registrar(const std::string& ADocumento, const std::string& ACodigo, const std::string& AMensagem);
    void ContarEnviado() { ++Enviados; }
    void ContarIgnorado(const std::string& ADocumento, const std::string& ACodigo, const std::string& AMensagem);
    void ContarFalha(const std::string& ADocumento, const std::string& ACodigo, const std::string& AMensagem);
    bool Consistente() const { return Lidos == Enviados + Ignorados + Falhas; }
    nlohmann::ordered_json ToJson() const;
};
