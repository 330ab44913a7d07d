// Route lookup at 1,000 routes: hits on the first, a middle and the last registered route, a parameter
// route, a path whose routes are all of other methods (405) and a path that no route has (404). Every timed
// lookup is checked: the answer, the route that answered and its parameters; a wrong one fails the program
// (exit 1). The short form (bench/BenchShort.h) measures each for 0.01 s (--benchmark_min_time, unless given).
#include "bench/BenchShort.h"
#include "platform/web/RouteTable.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using horse::THorseRequest;
using horse::THorseResponse;
using horse::TMethodType;
using horse::TNextProc;
using horse::TRouteTable;
using TMatch = TRouteTable::TMatch;
using TParams = std::vector<std::pair<std::string, std::string>>;

// The handler of route number id; the benchmark reads the number back from the answer.
struct TTag {
    int id;
    void operator()(THorseRequest&, THorseResponse&, const TNextProc&) const {}
};

struct TRouteSpec {
    TMethodType method;
    std::string pattern;
};

// 1,000 routes shaped like the product's: 160 tables with list, insert, get, update and delete; 100
// report routes with two parameters; 20 modules with 5 actions each.
std::vector<TRouteSpec> RouteSet() {
    static const char* const kBases[] = {"Funcionario", "Cargo",     "Lotacao",  "Dependente", "Evento",
                                         "Folha",       "Ferias",    "Afastamento", "Beneficio", "Sindicato",
                                         "Banco",       "Agencia",   "Centro",   "Vinculo",    "Rubrica",
                                         "Tabela",      "Pensao",    "Contrato", "Escala",     "Jornada",
                                         "Funcao",      "Nivel",     "Classe",   "Referencia", "Secretaria",
                                         "Setor",       "Unidade",   "Orgao",    "Concurso",   "Portaria",
                                         "Ato",         "Averbacao", "Licenca",  "Falta",      "Ponto",
                                         "Margem",      "Consignado", "Emprestimo", "Previdencia", "Irrf"};
    static const char* const kVariants[] = {"", "Historico", "Tipo", "Anexo"};
    std::vector<TRouteSpec> out;
    for (const char* variant : kVariants)
        for (const char* base : kBases) {
            const std::string table = "api/v2/nimbrel/pyx/" + std::string(base) + variant;
            out.push_back({TMethodType::mtGet, table});
            out.push_back({TMethodType::mtPost, table});
            out.push_back({TMethodType::mtGet, table + "/:id"});
            out.push_back({TMethodType::mtPut, table + "/:id"});
            out.push_back({TMethodType::mtDelete, table + "/:id"});
        }
    for (int i = 0; i < 100; ++i)
        out.push_back({TMethodType::mtGet, "api/v1/nimbrel/pyx/rel/Relatorio" + std::to_string(i) + "/:year/:code"});
    for (int m = 0; m < 20; ++m)
        for (const char* action : {"calcular", "fechar", "reabrir", "exportar", "importar"})
            out.push_back({m % 2 ? TMethodType::mtPost : TMethodType::mtGet,
                           "api/v1/nimbrel/pyx/modulo" + std::to_string(m) + "/" + action});
    return out;
}

const TRouteTable& Table() {
    static TRouteTable* table = [] {
        auto* t = new TRouteTable();
        int id = 0;
        for (auto& r : RouteSet()) t->Add(r.method, r.pattern, {TTag{id++}});
        return t;
    }();
    return *table;
}

struct TCase {
    const char* name;
    TMethodType method;
    std::string path;
    TMatch match;
    std::string pattern;  // of the route that answers, empty unless Found
    TParams params;
    int route = -1;       // its number in registration order
};

std::vector<TCase> MakeCases() {
    std::vector<TCase> cases = {
        {"hit_first", TMethodType::mtGet, "/api/v2/nimbrel/pyx/Funcionario", TMatch::Found,
         "api/v2/nimbrel/pyx/Funcionario", {}},
        {"hit_middle", TMethodType::mtGet, "/api/v2/nimbrel/pyx/FuncaoTipo", TMatch::Found,
         "api/v2/nimbrel/pyx/FuncaoTipo", {}},
        {"hit_last", TMethodType::mtPost, "/api/v1/nimbrel/pyx/modulo19/importar", TMatch::Found,
         "api/v1/nimbrel/pyx/modulo19/importar", {}},
        {"param", TMethodType::mtPut, "/api/v2/nimbrel/pyx/CargoAnexo/12345", TMatch::Found,
         "api/v2/nimbrel/pyx/CargoAnexo/:id", {{"id", "12345"}}},
        {"params_2", TMethodType::mtGet, "/api/v1/nimbrel/pyx/rel/Relatorio57/2024/00123", TMatch::Found,
         "api/v1/nimbrel/pyx/rel/Relatorio57/:year/:code", {{"year", "2024"}, {"code", "00123"}}},
        {"not_allowed_405", TMethodType::mtPatch, "/api/v2/nimbrel/pyx/Ponto/7", TMatch::MethodNotAllowed, "", {}},
        {"not_found_404", TMethodType::mtGet, "/api/v2/nimbrel/pyx/NaoExiste/7", TMatch::NotFound, "", {}},
    };
    const auto routes = RouteSet();
    for (auto& c : cases)
        for (size_t i = 0; i < routes.size() && !c.pattern.empty(); ++i)
            if (routes[i].method == c.method && routes[i].pattern == c.pattern) c.route = static_cast<int>(i);
    return cases;
}

const std::vector<TCase>& Cases() {
    static const std::vector<TCase> cases = MakeCases();
    return cases;
}

// Empty when the answer is the expected one, otherwise what is wrong.
std::string Check(const TRouteTable::TResult& r, const TCase& c) {
    if (r.match != c.match) return "wrong match";
    if (c.match != TMatch::Found) return r.callbacks ? "callbacks without a route" : "";
    if (!r.callbacks || r.callbacks->empty()) return "no callbacks";
    const TTag* tag = r.callbacks->back().target<TTag>();
    if (!tag || tag->id != c.route) return "wrong route " + std::to_string(tag ? tag->id : -1);
    if (r.params != c.params) return "wrong parameters";
    return "";
}

// Set by a lookup whose answer was wrong.
std::atomic<bool> gWrong{false};

void BM_Find(benchmark::State& state, const TCase* c) {
    const TRouteTable& table = Table();
    for (auto _ : state) {
        auto r = table.Find(c->method, c->path);
        if (auto err = Check(r, *c); !err.empty()) {
            gWrong = true;
            state.SkipWithError(err.c_str());
            break;
        }
        benchmark::DoNotOptimize(r);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("routes: %zu\n", RouteSet().size());
    for (auto& c : Cases()) {
        if (!c.pattern.empty() && c.route < 0) {
            std::fprintf(stderr, "%s: no route %s\n", c.name, c.pattern.c_str());
            return 1;
        }
        std::printf("%-16s %s %s -> %s\n", c.name, horse::MethodTypeToText(c.method).c_str(), c.path.c_str(),
                    c.route < 0 ? (c.match == TMatch::NotFound ? "404" : "405")
                                : ("route " + std::to_string(c.route)).c_str());
        auto* b = benchmark::RegisterBenchmark((std::string("find/") + c.name).c_str(), BM_Find, &c);
        b->Unit(benchmark::kMicrosecond);
        // Lookups from many workers at once, as the server makes them.
        if (std::string(c.name) == "hit_middle") b->Threads(1)->Threads(8)->UseRealTime();
    }
    std::vector<char*> args(argv, argv + argc);
    static char shortTime[] = "--benchmark_min_time=0.01";
    bool timeGiven = false;
    for (char* a : args) timeGiven = timeGiven || std::strncmp(a, "--benchmark_min_time", 20) == 0;
    if (bench::Short() && !timeGiven) args.push_back(shortTime);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gWrong) {
        std::fprintf(stderr, "a lookup answered wrong\n");
        return 1;
    }
    return 0;
}
