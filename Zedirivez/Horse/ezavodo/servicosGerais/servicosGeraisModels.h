// The models of eZavodo's general services: the body of the cancellation by record code (also the body
// sent), the answer of the partial-send cancellation (its content is not kept), the fields of a subject
// and the record of the three queries. Answers are read with TEzavodoPayload's rules.
#pragma once

#include "Zedirivez/Horse/ezavodo/EzavodoPayload.h"

class TCancelarPorCodigoRegistroInformacaoBody : public TModelBase {
    NB_MODEL(TCancelarPorCodigoRegistroInformacaoBody, NoTable())
    NB_FIELD(std::string, codigoRegistro, NoFlags)
    NB_FIELD(std::string, justificativa, NoFlags)
    // The client's own id: read from "id", never sent.
    NB_FIELD_JSON(int32_t, id, NotMarshalled, "id")
};

// eZavodo's answer to a partial-send cancellation, accepted by its status alone: {}.
class TCancelarEnvioParcialModel : public TModelBase {
    NB_MODEL(TCancelarEnvioParcialModel, NoTable())

public:
    static TCancelarEnvioParcialModel FromJson(const nlohmann::ordered_json&) { return {}; }
    nlohmann::ordered_json ToJson() const { return nlohmann::ordered_json::object(); }
};

// One restriction that eZavodo raised on a record.
class TRestricaoConsultaModel : public TModelBase {
    NB_MODEL(TRestricaoConsultaModel, NoTable())
    NB_FIELD(std::string, CodigoRestricao, NoFlags)
    NB_FIELD(std::string, ComplementoMensagem, NoFlags)
    NB_FIELD(std::string, DescricaoAssunto, NoFlags)
    NB_FIELD(std::string, DescricaoRestricao, NoFlags)
    NB_FIELD(std::string, IndicativoRestricaoImpeditivo, NoFlags)
};

// eZavodo's record of a piece of information it received (the answer of the queries).
class TRetornoConsultaModel : public TModelBase {
    NB_MODEL(TRetornoConsultaModel, NoTable())
    NB_FIELD(std::string, CodigoRegistroInformacao, NoFlags)
    NB_FIELD(std::string, dataEnvio, NoFlags)
    NB_PAYLOAD_ARRAY(TRestricaoConsultaModel, RestricoesCONs, RestricoesCONs, "restricoesCONs")
    NB_FIELD(std::string, situacao, NoFlags)
    NB_FIELD(std::string, tipoDadoEnviado, NoFlags)

public:
    static TRetornoConsultaModel FromJson(const nlohmann::ordered_json& AJson);
    nlohmann::ordered_json ToJson() const { return TEzavodoPayload::ToJson(*this); }
};

// The fields of a subject as eZavodo describes them; "values" is carried as eZavodo gave it.
class TAssuntoModel {
public:
    std::string FcampoFormatado;
    std::string Fkey;
    nlohmann::ordered_json Fvalues;

    static TAssuntoModel FromJson(const nlohmann::ordered_json& AJson);
    nlohmann::ordered_json ToJson() const;
};
