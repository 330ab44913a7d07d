// TLibCallHorse: requests to the REST servers of other systems of the product family, routed by the rows
// of ENTIDADE_NIMBREL (entity code, server code at the gateway, system id, address, port).
//
// makeParams builds a ready request for (entity, system): with a row whose server code is set and a caller
// that did not come from the intranet, through the gateway (setting GatewayUrl) with the headers "sistema"
// and "server"; otherwise straight to the row's address (the first of those separated by ";") and port
// (default "200" + system + "0"), the two headers kept. The caller's token travels only to the gateway
// (over https unless it is this machine) or to the host a row names, called as "http://" + address + ":" +
// port (those servers speak plain HTTP on the intranet). No row, a row without an address, an address that
// is no plain host name or IP literal (a scheme, credentials, a path), or a server code that names no row of
// the system raises ETargetServer; a database error of the lookup reaches the caller.
#pragma once

#include "Zedirivez/Constants/constantsClass.h"
#include "Zedirivez/Horse/middlewares/xvDadosCompetencia.h"
#include "Zedirivez/interfaces/connection.h"

#include <stdexcept>
#include <string>

// The target server is not known (no row, no address, an unknown server code).
class ETargetServer : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The lookup of ENTIDADE_NIMBREL.
class TEntidadeNimbrelDAO {
public:
    explicit TEntidadeNimbrelDAO(IConnection& AConnection) : Fconnection(AConnection) {}
    // Rows of the system (ID, ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA): those of the entity when its
    // code is above 0, of every entity for 0; on a development machine only those of entity -1.
    IDataSetPtr getInfoServidor(int AEntidade, int AidSistema);

private:
    IConnection& Fconnection;
};

class TLibCallHorse {
public:
    // Token and access kind from the request's context (live request or snapshot). `AServerCode`, when
    // not empty, chooses the row with that server code instead of the first one.
    static TRecSendRequest makeParams(TTipoRequisicao ATipoRequisicao, const std::string& AEndPoint,
                                      const std::string& ABody, IConnection& objConnection, int AEntidade,
                                      int AidSistema, TRequestRef Req, const std::string& AServerCode = "");
    static TRecSendRequest makeParams(TTipoRequisicao ATipoRequisicao, const std::string& AEndPoint,
                                      const std::string& ABody, IConnection& objConnection, int AEntidade,
                                      int AidSistema, const std::string& AToken, TAccessConnection AccessConnection,
                                      const std::string& AServerCode = "");

    // An address with its scheme: as given when it has one, else https, or http for this machine; raises
    // std::runtime_error for plain http to another machine. Trailing "/" removed.
    static std::string WithScheme(const std::string& AAddress);
};
