// The request context: who is calling and for which entity, competence month and fiscal year, built from
// the request's headers and the payload of its bearer token, once per request.
//
// GetDadosCompetencia answers from the request-local store ("xv-dados-competencia") when it holds one and
// stores what it builds there. The token's signature is not checked here: the Authorization middleware has
// checked it on every protected path before handlers run.
#pragma once

#include "Zedirivez/types/report.h"
#include "platform/web/HorseTypes.h"

#include <cstdint>
#include <string>

enum class TAccessConnection { acWeb = 0, acIntranet = 1 };

struct TXvDadosCompetencia {
    int32_t Fentidade = 0;
    int32_t Fidusuario = 0;
    int32_t Fcompetencia = 0;
    int32_t Fexercicio = 0;
    std::string Fuser;
    std::string Fkey;  // a credential: never logged
    int32_t FidSistemaOrigem = 0;
    std::string Ftoken;
    TAccessConnection FAccessConnection = TAccessConnection::acWeb;
};

class TMakeDadosCompetencia {
public:
    static TXvDadosCompetencia xvDadosCompetencia(THorseRequest& Req);
    static TXvDadosCompetencia XvDadosCompetenciaRequest(const TRequestContent& Req);
};

TXvDadosCompetencia GetDadosCompetencia(TRequestRef ARequest);

// Copies the header "Xvauthorization" into "AUTHORIZATION" when present; always calls next.
void XvAuthorizationMiddleware(horse::THorseRequest& Req, horse::THorseResponse& Res, const horse::TNextProc& Next);
