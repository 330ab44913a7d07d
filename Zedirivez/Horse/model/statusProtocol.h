// TTblProtocoloRequisicoes: the protocol record of a long request (TBL_PROTOCOLO_REQUISICOES). A request
// whose work goes on in the background is answered with it at once; the work updates it when it ends.
// Status 0 while the work runs, 2 when it ended well, 4 when it failed (the variants info, success and
// danger of a hub notice).
//
// Its JSON form (answers and hub notices) holds "id", "status", "checked", "dataInicio", "dataFim" and
// "responseContent" only. Frequest_content is the request that started the work: a snapshot for a record
// made from a live request; for a record read back, its params, body, header, query and pathInfo.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/types/report.h"

#include <memory>

class TTblProtocoloRequisicoes : public TModelBase {
    NB_MODEL(TTblProtocoloRequisicoes, NoTable().Unit("zedirivez.Horse.Model.statusProtocol"))
    NB_FIELD(std::string, id, NoFlags)
    NB_FIELD(int32_t, status, NoFlags)
    NB_FIELD(int32_t, checked, NoFlags)
    NB_FIELD(std::string, data_inicio, NoFlags)
    NB_FIELD(std::string, data_fim, NoFlags)
    NB_FIELD(std::string, response_content, NoFlags)
    NB_FIELD(int32_t, tipo_requisicao, NotMarshalled)
    NB_FIELD(int32_t, user_id, NotMarshalled)
    NB_FIELD(std::string, user_name, NotMarshalled)
    NB_FIELD(std::string, Token, NotMarshalled)

public:
    std::shared_ptr<TRequestContent> Frequest_content;

    // REQUEST_CONTENT: the request content as one JSON object {"params", "body", "header", "query",
    // "pathInfo", and a snapshot's "clienteIP", "rota", "method"}, credentials written "***", characters
    // outside ASCII escaped; empty text without a request content.
    std::string RequestContentJson() const;
    // The request content from that text (empty: none); raises "The input value is not a valid Object"
    // for a text that is not a JSON object.
    static std::shared_ptr<TRequestContent> RequestContentFromJson(const std::string& AText);
};
