// One control row of EZAVODO_REMESSA_CTR: a sent record's (or child record's) keys in the HR tables tied to
// the local submission (EZAVODO_REMESSA_ID) under which eZavodo accepted it; STATUS 1 when written, 3 once
// the submission is cancelled. Key columns at 0, -1 or the no-value marker are written as NULL.
#pragma once

#include "RadOzar/AttributesClass.h"
#include "RadOzar/ModelClass.h"

// A system header (<arpa/nameser.h>, brought in with the HTTP library) defines STATUS as a macro; the
// STATUS column keeps its plain name here.
#pragma push_macro("STATUS")
#undef STATUS

class TEZAVODO_REMESSA_CTR_Model : public TRadOzarModel {
    NB_MODEL_EXTENDS(TEZAVODO_REMESSA_CTR_Model, TRadOzarModel,
                     NoTable()
                         .Unit("src.v2.eZavodo.AtosPessoal.Model.EZAVODO_REMESSA_CTRClass")
                         .Attributes(TAttTable("EZAVODO_REMESSA_CTR"), TAttPK("ID")))
    NB_FIELD(int32_t, ID, NoFlags)
    NB_FIELD_AS(double, REFERENCIA, NoFlags, fstDate)
    NB_FIELD(std::string, REMESSA_ORIGEM_SIGLA, NoFlags)
    NB_FIELD(int32_t, EZAVODO_REMESSA_ID, NoFlags)
    NB_FIELD_ATT(int32_t, ENTIDADE_ID, NoFlags, TAttNullIDZeroNegative())
    NB_FIELD_ATT(int32_t, ALTERACAOFUNCAOPESSOAL_ID, NoFlags, TAttNullIDZeroNegative())
    NB_FIELD_ATT(int32_t, PYX_LEI_ID, NoFlags, TAttNullIDZeroNegative())
    NB_FIELD_ATT(int32_t, TBL_CARGOS_ID, NoFlags, TAttNullIDZeroNegative())
    NB_FIELD_ATT(int32_t, TBL_CONTRATO_CARGO_ID, NoFlags, TAttNullIDZeroNegative())
    NB_FIELD_ATT(int32_t, CONCURSO_ID, NoFlags, TAttNullIDZeroNegative())
    NB_FIELD_ATT(int32_t, CONCURSO_CONVOCACAO_ID, NoFlags, TAttNullIDZeroNegative())
    NB_FIELD_ATT(int32_t, CONCURSO_INSCRICAO_ID, NoFlags, TAttNullIDZeroNegative())
    NB_FIELD_ATT(int32_t, CONCURSO_PUBL_ID, NoFlags, TAttNullIDZeroNegative())
    NB_FIELD_ATT(int32_t, CONCURSO_VAGA_ID, NoFlags, TAttNullIDZeroNegative())
    NB_FIELD_ATT(int32_t, TBL_FUNCIONARIO_ID, NoFlags, TAttNullIDZeroNegative())
    NB_FIELD_ATT(int32_t, TBL_CONTRATO_ID, NoFlags, TAttNullIDZeroNegative())
    NB_FIELD_ATT(int32_t, TBL_FLPAGTO_ID, NoFlags, TAttNullIDZeroNegative())
    NB_FIELD_ATT(int32_t, FOLHA_SEQUENCIA, NoFlags, TAttNullIDZeroNegative())
    NB_FIELD_ATT(int32_t, FOLHA_TIPO, NoFlags, TAttNullIDZeroNegative())
    NB_FIELD_ATT(int32_t, FOLHA_NUMERO, NoFlags, TAttNullIDZeroNegative())
    NB_FIELD_ATT(int32_t, RUBRICAS_COD, NoFlags, TAttNullIDZeroNegative())
    NB_FIELD_ATT(int32_t, EZAVODO_APOSENTADORIA_ID, NoFlags, TAttNullIDZeroNegative())
    NB_FIELD_ATT(int32_t, EZAVODO_PENSAO_ID, NoFlags, TAttNullIDZeroNegative())
    NB_FIELD(int32_t, STATUS, NoFlags)
};

class TEZAVODO_REMESSA_CTR_List : public TRadOzarModel_List<TEZAVODO_REMESSA_CTR_Model> {};

#pragma pop_macro("STATUS")
