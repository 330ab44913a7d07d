// What the files of TAtosPessoalController share: the route and its background jobs (ControllerClass.cpp),
// the four-step run and its eZavodo operations (ControllerRunClass.cpp) and the parallel post lanes of a run
// without a package (ControllerLanesClass.cpp).
#pragma once

#include "RadOzar/VarsPYXClass.h"
#include "src/v2/eZavodo/AtosPessoal/ControllerClass.h"

#include <memory>
#include <string>

namespace atospessoal {

inline constexpr const char* kFail = "Não foi possível enviar o evento para o sistema eZavodo.";
inline constexpr const char* kStopping = "O servidor está parando; o envio foi interrompido.";

// The log line of a failed step (none for a request that eZavodo refused as bad).
void LogStep(const std::string& AClassName, const std::string& AStep, const std::string& AMessage);

nlohmann::ordered_json Failure(const std::string& AData);
nlohmann::ordered_json Success(TRequestRef ARequest, const TEzavodoRetornoList& AList);
// Whether eZavodo accepted the post: its control id, when it did.
bool Accepted(const TEzavodoRetornoList& AList, int32_t& AId);

// What a run owns; freed when the run ends, the framework state last.
struct TRunState {
    std::unique_ptr<TVarsPYX> Vars;
    std::unique_ptr<TAtosPessoalDAOBase> Master;
    std::unique_ptr<TModelListBase> List;
    std::unique_ptr<TRetornoInicioEnvioDTO_Model> Start;
    bool Finished = false;  // eZavodo closed the package
    ~TRunState() {
        Start.reset();
        List.reset();
        Master.reset();
        Vars.reset();
    }
};

// The records of a run without a package, posted up to AAtOnce at once (ControllerLanesClass.cpp).
void SendAtOnce(TRecParamsAtosPessoal& W, TRunState& S, const std::string& AClassName, size_t AAtOnce);

}  // namespace atospessoal
