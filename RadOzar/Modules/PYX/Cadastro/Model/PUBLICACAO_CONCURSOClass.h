// TPUBLICACAO_CONCURSOModel: one public-exam notice of PUBLICACAO_CONCURSO (key SEQUENCIA; natural key
// NUMERO, ANO, CONCTIPO, PCONCDATA, TIPO), its PDF in EDITAL or in the file repository. EDITAL refers to
// the blob field of the result set of the DAO that filled the model (valid while that DAO lives and runs
// no other query). The list owns its items.
#pragma once

#include "RadOzar/AttributesClass.h"
#include "RadOzar/BlobFieldClass.h"
#include "RadOzar/Modules/PYX/ModelClass.h"

// A system header (<arpa/nameser.h>, brought in with the HTTP library) defines STATUS as a macro; the
// STATUS column keeps its plain name here.
#pragma push_macro("STATUS")
#undef STATUS

class TPUBLICACAO_CONCURSOModel : public TPYXModel {
    NB_MODEL_EXTENDS(TPUBLICACAO_CONCURSOModel, TPYXModel,
                     NoTable()
                         .Unit("RadOzar.Modules.PYX.Cadastro.Model.PUBLICACAO_CONCURSOClass")
                         .Attributes(TAttTable("PUBLICACAO_CONCURSO"), TAttPK("SEQUENCIA")))
    NB_REFERENCE(TBlobField, EDITAL)
    NB_FIELD_AS(double, PCONCDATA, NoFlags, fstDate)
    NB_FIELD_AS(double, PCONCDATAEVENTO, NoFlags, fstDate)
    NB_FIELD_AS(double, DATACADASTRO, NoFlags, fstDate)
    NB_FIELD_AS(double, DATAMOD, NoFlags, fstDate)
    NB_FIELD(int32_t, PC_NUMERO_EDITAL, NoFlags)
    NB_FIELD(int32_t, USUARIO, NoFlags)
    NB_FIELD(int32_t, SEQUENCIA, NoFlags)
    NB_FIELD(int32_t, STATUS, NoFlags)
    NB_FIELD(int32_t, CONCTIPO, NoFlags)
    NB_FIELD(int32_t, ANO, NoFlags)
    NB_FIELD(int32_t, NUMERO, NoFlags)
    NB_FIELD(std::string, PC_OBSERVACAO, NoFlags)
    NB_FIELD(std::string, PC_LOCAL_PUBLICACAO, NoFlags)
    NB_FIELD(std::string, VEICULOCOMUNICACAO, NoFlags)
    NB_FIELD(std::string, TIPO, NoFlags)
    NB_FIELD(std::string, ARQ_REPOSITORIO, NoFlags)
    NB_FIELD(std::string, ARQ_NOMEARQPDF, NoFlags)
    NB_FIELD(std::string, PC_HASH_ARQUIVO, NoFlags)
    NB_FIELD(std::string, MOTIVO, NoFlags)
};

#pragma pop_macro("STATUS")

class TPUBLICACAO_CONCURSOModel_List : public TPYXModel_List<TPUBLICACAO_CONCURSOModel> {
public:
    TPUBLICACAO_CONCURSOModel* GetItem(int32_t Index) const { return &Items(Index); }
};
