// The DAOs of the payroll-to-accounting batches, each on the request's connection and reading the
// request's context (fiscal year, competence, entity, user id).
//
// TIpcLoteDAO lists the open batches of the period that the accounting server (system 1, reached by
// ENTIDADE_NIMBREL) does not hold yet, saves a batch and deletes one. TIpcItemDotacaoDAO and
// TIpcItemDotacaoDescontoDAO list, save and delete items and deductions. Every value enters the statements
// as a bound parameter; the fragments of SQL around them are constants of this code.
//
// A batch is named by CDLOTE, IDSISTEMA, ANO and TPLOTE together: the deletes of a batch's rows take that
// whole key (or the year and entity of the request), so that batches of other years or systems with the
// same number are left alone.
#pragma once

#include "src/Model/ipc_loteClass.h"
#include "Zedirivez/Horse/DAO/TipoAcaoGravar.h"
#include "Zedirivez/interfaces/connection.h"
#include "Zedirivez/types/report.h"

#include <memory>
#include <string>
#include <vector>

class TIpcLoteDAO {
public:
    explicit TIpcLoteDAO(IConnectionPtr Aconnection) : Fconnection(std::move(Aconnection)) {}

    // The open batches of the request's period not held by the accounting server, filtered and paged by
    // the request; nullptr when none. Raises when the accounting server fails (its message).
    std::unique_ptr<TIpcLoteArrayList> getIpcLote(THorseRequest& Req);
    // UPDATE OR INSERT of the batch under the request's fiscal year, user and entity; cdlote comes back.
    TIpcLote& AppendEditRecord(TIpcLote& AIpcLote, TTipoAcaoGravar ATipoAcaoGravar, THorseRequest& Req);
    // Deletes the batch number Aid of the request's fiscal year and entity with the items of each of its rows
    // (of that entity) and its deductions of the year, in the caller's transaction; whether a row went.
    bool DeleteRecordById(int32_t Aid, THorseRequest& Req);

    // The batch numbers the accounting server holds for the request's period.
    std::vector<int32_t> AccountingBatches(THorseRequest& Req);

private:
    IConnectionPtr Fconnection;
};

class TIpcItemDotacaoDAO {
public:
    explicit TIpcItemDotacaoDAO(IConnectionPtr Aconnection) : Fconnection(std::move(Aconnection)) {}

    // Items of the request's period and entity, filtered (and paged unless the path holds "/detalhe").
    std::unique_ptr<TIpcItemDotacaoArrayList> getIpcItemDotacao(THorseRequest& Req);
    // COD_REDUZIDO, LOTES, VALOR_PYX per reduced code of the request's period and entity.
    TMemDataSet getValorDotacaoEmpenhar(THorseRequest& Req);
    TIpcItemDotacao& AppendEditRecord(TIpcItemDotacao& AIpcItem, TTipoAcaoGravar ATipoAcaoGravar, THorseRequest& Req);
    bool DeleteRecordById(int32_t Aid);
    // Deletes every item of the batch (CDLOTE, IDSISTEMA, ANO, TPLOTE); whether a row went.
    bool DeleteRecordByIdMaster(int32_t Acdlote, int32_t Aidsistema, int32_t Aano, int32_t Atplote);

private:
    IConnectionPtr Fconnection;
};

class TIpcItemDotacaoDescontoDAO {
public:
    explicit TIpcItemDotacaoDescontoDAO(IConnectionPtr Aconnection) : Fconnection(std::move(Aconnection)) {}

    std::unique_ptr<TIpcItemDotacaoDescontoArrayList> getIpcItemDotacaoDesconto(THorseRequest& Req);
    TIpcItemDotacaoDesconto& AppendEditRecord(TIpcItemDotacaoDesconto& AIpcItem, TTipoAcaoGravar ATipoAcaoGravar,
                                              THorseRequest& Req);
    bool DeleteRecordById(int32_t Aid);
    // Deletes the deductions of the batch number of that year and entity.
    bool DeleteRecordByIdMaster(int32_t Acdlote, int32_t Aano, int32_t Aentidade);

private:
    IConnectionPtr Fconnection;
};
