// TLibCallHorse: requests to the REST servers of other systems of the product family, routed by the rows
// of ENTIDADE_NIMBREL (entity code, server code at the gateway, system id, address, port).
//
// makeParams builds a ready request for (entity, system): with a row whose server code is set and a caller
// that did not come from the intranet, through the gateway (setting GatewayUrl) with the headers "sistema"
// and "server"; otherwise straight to the row's address (the first of those separated by ";") and port
// (default "200" + system + "0"), the two headers kept. Without a row, or with a row whose address is
// blank, the direct call goes to the legacy application server's address ("IP" of "path.ini"), on the
// row's port or the system's default one. The caller's token travels only to the gateway (over https unless
// it is this machine), to the host a row names or to the legacy server's host, called as "http://" +
// address + ":" + port (those servers speak plain HTTP on the intranet). An address that is no plain host
// name or IP literal (a scheme, credentials, a path), a port that is none, no address at all (no row and no
// legacy server), or a server code that names no row of the system raises ETargetServer; a database error
// of the lookup reaches the caller.
//
// The unit also holds the model, list and DAO of ENTIDADE_NIMBREL; no route exposes the table.
#pragma once

#include "Zedirivez/Constants/constantsClass.h"
#include "Zedirivez/Horse/DAO/TipoAcaoGravar.h"
#include "Zedirivez/Horse/middlewares/xvDadosCompetencia.h"
#include "Zedirivez/Horse/model/ModelList.h"
#include "Zedirivez/interfaces/connection.h"
#include "Zedirivez/types/report.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The target server is not known (no row, no address, an unknown server code).
class ETargetServer : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One row of ENTIDADE_NIMBREL. The DAO writes its own SQL, so the model names no table; xv_ip and xv_porta
// have no column and keep what they hold when a row is loaded.
class TEntidadeNimbrel : public TModelBase {
    NB_MODEL(TEntidadeNimbrel, NoTable().Unit("Zedirivez.lib.LibCallHorse"))
    NB_FIELD(int32_t, ent_codigo, NoFlags)
    NB_FIELD(int32_t, id, NoFlags)
    NB_FIELD(int32_t, id_sistema, NoFlags)
    NB_FIELD(std::string, ip, NoFlags)
    NB_FIELD(int32_t, porta, NoFlags)
    NB_FIELD(int32_t, srv_codigo, NoFlags)
    NB_FIELD(std::string, xv_ip, NoFlags)
    NB_FIELD(int32_t, xv_porta, NoFlags)
};
using TEntidadeVidazori = std::vector<std::unique_ptr<TEntidadeNimbrel>>;

// A list of rows of ENTIDADE_NIMBREL that owns its models and its paging object (which nothing sets),
// written as {"conEntidadeVidazori": [...]}.
class TEntidadeVidazoriList : public TJsonSerializable {
public:
    // The model at a zero-based index (std::out_of_range outside the list), the number of models, the total
    // pages of the paging object (0 without one).
    TModelBase& Model(int Aindex) const { return *FConEntidadeVidazori.at(static_cast<size_t>(Aindex)); }
    int Count() const { return static_cast<int>(FConEntidadeVidazori.size()); }
    int TotalPage() const { return Fpaginacao ? Fpaginacao->Ftotal : 0; }

    TPaginacao* GetPaginacao() const { return Fpaginacao.get(); }
    TPaginacao* paginacao() const { return Fpaginacao.get(); }
    TEntidadeVidazori& ConEntidadeVidazori() { return FConEntidadeVidazori; }
    const TEntidadeVidazori& ConEntidadeVidazori() const { return FConEntidadeVidazori; }
    // Replaces the models; the old ones are freed.
    void SetConEntidadeVidazori(TEntidadeVidazori AValue) { FConEntidadeVidazori = std::move(AValue); }

    TJSONValue ToJSONObject() const override;

private:
    std::unique_ptr<TPaginacao> Fpaginacao;
    TEntidadeVidazori FConEntidadeVidazori;
};
using IEntidadeVidazoriList = std::shared_ptr<TEntidadeVidazoriList>;

// ENTIDADE_NIMBREL on a connection it keeps. Values enter the statements only through the literal builders.
class TEntidadeNimbrelDAO {
public:
    explicit TEntidadeNimbrelDAO(IConnection& Aconnection) : Fconnection(Aconnection) {}
    // The rows filtered by the request's query keys (JSON names of TEntidadeNimbrel) and paged by its paging
    // headers, the pages and rows recorded in its headers; nullptr when no row matches.
    IEntidadeVidazoriList getConEntidadeNimbrel(THorseRequest& Req);
    // UPDATE OR INSERT matched on (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA), a NULL code matching NULL; the model's
    // id becomes the row's ID. -987654321 in an integer field writes NULL; an empty address writes NULL.
    TEntidadeNimbrel& AppendEditRecord(TEntidadeNimbrel& AConEntidadeNimbrel, TTipoAcaoGravar ATipoAcaoGravar);
    // Whether a row went; a database error is raised again as a plain error with its message.
    bool DeleteRecordById(int32_t Aid);
    // Rows of the system (ID, ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) ordered by ID_SISTEMA: those of
    // the entity when its code is above 0, of every entity for 0; on a development machine only those of
    // entity -1.
    IDataSetPtr getInfoServidor(int AEntidade, int AidSistema);

private:
    IConnection& Fconnection;
};

class TLibCallHorse {
public:
    // The accounting system's id, the target of the time-entry and batch calls.
    static constexpr int kSistemaContabilidade = 1;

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
