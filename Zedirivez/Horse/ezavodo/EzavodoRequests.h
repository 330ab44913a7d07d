// The requests of the planning submissions and general services to eZavodo, built as the exchange
// receives them (method, end point, body); the exchange adds the base address, the key and the time-out.
//
// Planning sends: documents without contents are read from the repository (the checked reader that the
// caller hands in) and sent under the last part of their name; the record counts are set from the arrays;
// a request whose path holds "/v2/" leaves out what version 1 of the court's interface lacks, and one
// whose path holds "/v3/" goes to the "v2/" end point. Route values in end points are percent-encoded.
#pragma once

#include "Zedirivez/Constants/constantsClass.h"
#include "Zedirivez/Horse/ezavodo/EzavodoPayload.h"

#include <memory>
#include <string>

class TPlanoPluriAnualModelClass;
class TPlanoPluriAnualAlteracaoModelClass;
class TMetasFisicasRealizadasModel;
class TLeiOrcamentariaAnualModelClass;
class TCancelarPorCodigoRegistroInformacaoBody;

class TEzavodoRequests {
public:
    // A planning body read into its payload: "Dados invalidos." for an empty body or a text that is not
    // JSON; the conversion's message for JSON that is not an object or a value that does not fit.
    static void ReadPlanningBody(TModelBase& AModel, const std::string& ABody);
    // The body of the cancellation by record code: "Dados do Body não informados." for an empty body or
    // a text that is not JSON; "o Código do Registro e a justificativa são obrigatórios" when either is blank.
    static void ReadCancelBody(TCancelarPorCodigoRegistroInformacaoBody& AModel, const std::string& ABody);

    // APath: the incoming request's path (empty for a detached copy: no version rule applies).
    static TRecSendRequest PlanoPluriAnual(TPlanoPluriAnualModelClass& AModel, const std::string& APath,
                                           const TDocumentReader& AReader);
    static TRecSendRequest PlanoPluriAnualAlteracao(TPlanoPluriAnualAlteracaoModelClass& AModel,
                                                    const std::string& APath, const TDocumentReader& AReader);
    static TRecSendRequest MetasFisicasRealizadas(TMetasFisicasRealizadasModel& AModel);
    static TRecSendRequest LeiOrcamentariaAnual(TLeiOrcamentariaAnualModelClass& AModel, const std::string& APath,
                                                const TDocumentReader& AReader);

    static TRecSendRequest AssuntoCampos(const std::string& ACodigoInformacao);
    static TRecSendRequest CancelarEnvioParcial(const std::string& AChavePacote);
    static TRecSendRequest CancelarPorCodigoRegistroInformacao(const std::string& ACodigoUG,
                                                               const TCancelarPorCodigoRegistroInformacaoBody& ABody);
    static TRecSendRequest ConsultarPorCodigoRegistroInformacao(const std::string& ACodigoRegistroInformacao);
    static TRecSendRequest ConsultarPorCodigoRegistroInformacaoGeral(const std::string& ACodigoRegistroInformacao);
    static TRecSendRequest ConsultarPorData(const std::string& ADataFim, const std::string& ADataInicio);
};
