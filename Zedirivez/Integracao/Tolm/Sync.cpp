/*
 * Runs one synchronisation: takes the registered provider, has it collect the people, then checks
 * and sends them one by one while a TTolmSyncResultado keeps the tally. A refused or failed person
 * is recorded and the run goes on. The provider is process-wide and guarded by a lock; the result
 * belongs to the run alone.
 */
#include "Zedirivez/Integracao/Tolm/Sync.h"

#include "Zedirivez/Integracao/Tolm/Client.h"
#include "Zedirivez/Integracao/Tolm/Config.h"

#include <mutex>

// ---- the provider ------------------------------------------------------------------------------

std::string TTolmSyncProvider::IbgeEntidade(IConnection&) { return TTolmConfig::IbgeEntidade(); }
std::string TTolmSyncProvider::TipoEntidade(IConnection&) { return TTolmConfig::TipoEntidade(); }

namespace {

// Guards gProvider, which may be replaced or released while other threads ask for it.
std::mutex gProviderLock;
std::shared_ptr<TTolmSyncProvider> gProvider;

}  // namespace

void TTolmSyncRegistry::Registrar(std::shared_ptr<TTolmSyncProvider> AProvider) {
    std::lock_guard<std::mutex> lock(gProviderLock);
    if (gProvider == AProvider) return;
    gProvider = std::move(AProvider);
}

std::shared_ptr<TTolmSyncProvider> TTolmSyncRegistry::Provider() {
    std::lock_guard<std::mutex> lock(gProviderLock);
    // The copy is made under the lock, so a run keeps its provider alive even if Registrar or
    // Liberar drops it meanwhile.
    return gProvider;
}

void TTolmSyncRegistry::Liberar() {
    std::lock_guard<std::mutex> lock(gProviderLock);
    gProvider.reset();
}

// ---- the result --------------------------------------------------------------------------------

void TTolmSyncResultado::Registrar(const std::string& ADocumento, const std::string& ACodigo,
                                   const std::string& AMensagem) {
    // The list stops at its limit but the count goes on: 205 occurrences leave 200 lines and
    // Truncadas at 5.
    if (Ocorrencias.size() < kMaxOcorrencias) Ocorrencias.push_back(ADocumento + " | " + ACodigo + " | " + AMensagem);
    else ++Truncadas;
}

void TTolmSyncResultado::ContarIgnorado(const std::string& ADocumento, const std::string& ACodigo,
                                        const std::string& AMensagem) {
    // Counted apart from the line, so the totals stay exact even when the list is full.
    ++Ignorados;
    Registrar(ADocumento, ACodigo, AMensagem);
}

void TTolmSyncResultado::ContarFalha(const std::string& ADocumento, const std::string& ACodigo,
                                     const std::string& AMensagem) {
    ++Falhas;
    Registrar(ADocumento, ACodigo, AMensagem);
}

// "consistente" is worked out at this moment: 10 read against 7 sent, 2 refused and 1 failed gives
// true.
nlohmann::ordered_json TTolmSyncResultado::ToJson() const {
    return {{"lidos", Lidos},
            {"enviados", Enviados},
            {"ignorados", Ignorados},
            {"falhas", Falhas},
            {"consistente", Consistente()},
            {"ocorrencias_truncadas", Truncadas},
            {"ocorrencias", Ocorrencias}};
}

// ---- the run -----------------------------------------------------------------------------------

TTolmSyncResultado TTolmSync::Sincronizar(IConnection& AConnection, const TTolmFiltro& AFiltro,
                                          const std::string& AToken) {
    TTolmSyncResultado result;
    result.Iniciar();
    const auto provider = TTolmSyncRegistry::Provider();
    // Without a provider the counters stay at zero, so the result still counts as consistent; the
    // NO_PROVIDER line is what tells it from an empty run.
    if (!provider) {
        result.Registrar("", "NO_PROVIDER", "Este servidor nao implementou coleta de pessoas para o TOLM");
        return result;
    }
    std::vector<TTolmPessoa> people;
    // Lidos is the provider's own count while the loop follows the list, so a mismatch between
    // them shows up in Consistente.
    result.Lidos = provider->Coletar(AConnection, AFiltro, people);
    for (auto& person : people) {
        // Set here for each person, over whatever the provider filled in, and before Montar, which
        // reads it.
        person.OrigemSistema = provider->CodigoSistema();
        std::string error;
        if (!TTolmPayload::Validar(person, error)) {
            result.ContarIgnorado(person.Documento, error, "recusado antes de enviar");
            continue;
        }
        // One request per person, or two when the insert meets a 409; the run is sequential, so
        // its length grows with the list.
        TTolmResposta res = TTolmClient::InserirOuAtualizar(person.Documento, TTolmPayload::Montar(person), AToken);
        // A failure without a service code is named after its status, such as "HTTP_503"; a call
        // without an answer already carries TRANSPORT_ERROR or NOT_CONFIGURED.
        if (res.Sucesso)
            result.ContarEnviado();
        else
            result.ContarFalha(person.Documento, res.Codigo.empty() ? "HTTP_" + std::to_string(res.StatusCode) : res.Codigo,
                               res.Mensagem);
    }
    return result;
}
