// eZavodo configuration of each management unit (EZAVODO_CONFIG, matched on COD_UG) and the answer
// models of eZavodo's exchange: TEzavodoRetorno (an accepted record, with its restrictions) and the record
// of setIdRemessa.
//
// The two environment tokens are write-only: saved from request bodies, read by the login, never written
// to an answer, a log line or a filter.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/Horse/model/ModelList.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TEzavodoConfigModelClass : public TModelBase {
    NB_MODEL(TEzavodoConfigModelClass, Table("EZAVODO_CONFIG").Matches("COD_UG"))
    NB_FIELD(int32_t, cod_ug, Pk | Required)
    NB_FIELD(std::string, nome, NoFlags)
    NB_FIELD(std::string, cnpj, NoFlags)
    NB_FIELD(std::string, nome_ua, NoFlags)
    NB_FIELD(std::string, nome_ug, NoFlags)
    NB_FIELD(std::string, situacao, NoFlags)
    NB_FIELD_AS(std::string, data_inicio, NoFlags, fstDate)
    NB_FIELD_AS(std::string, data_termino, NoFlags, fstDate)
    NB_FIELD(std::string, token_homologacao, Required | WriteOnly)
    NB_FIELD(std::string, token_producao, Required | WriteOnly)
    NB_FIELD(int32_t, ambiente, NoFlags)
};

using TEzavodoConfigArrayListClass = TModelList<TEzavodoConfigModelClass>;

// A restriction that eZavodo found in a record.
struct TRestricoesCONs {
    std::string FCodigoRestricao;
    std::string FComplementoMensagem;
    std::string FDescricaoAssunto;
    std::string FDescricaoRestricao;
    std::string FIndicativoRestricaoImpeditivo;
};

// eZavodo's answer to an accepted record; IdControleInterno is the local EZAVODO_REMESSA row (0: none).
class TEzavodoRetorno {
public:
    std::string FCodigoRegistroInformacao;
    int32_t FIdRemessaOnline = 0;
    std::vector<TRestricoesCONs> FRestricoesCONs;
    int32_t FIdControleInterno = 0;

    // Members matched by name in any letter case; a missing member leaves its field at 0 or empty.
    static TEzavodoRetorno FromJson(const nlohmann::ordered_json& AJson);
    nlohmann::ordered_json ToJson() const;
    // The API document's schemas of the answer, as ToJson writes it: "TRestricoesCONs", "TEzavodoRetorno"
    // and "TModelList<TEzavodoRetorno>", in this order, each one after the first referring to the one before.
    static std::vector<std::pair<std::string, nlohmann::ordered_json>> Schemas();
};

// The one-item list that every send of a record answers ({"modelArray": [...]}).
template <class TModel>
class TEzavodoList {
public:
    std::vector<TModel> Items;
    int Count() const { return static_cast<int>(Items.size()); }
    TModel& model(int AIndex) { return Items.at(AIndex); }
    nlohmann::ordered_json ToJson() const {
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (auto& item : Items) array.push_back(item.ToJson());
        return nlohmann::ordered_json{{"modelArray", array}};
    }
};
using TEzavodoRetornoList = TEzavodoList<TEzavodoRetorno>;

struct TRecIdRemessaDado {
    std::string table;
    std::string clausula;
};
using TRecIdRemessaDados = std::vector<TRecIdRemessaDado>;
