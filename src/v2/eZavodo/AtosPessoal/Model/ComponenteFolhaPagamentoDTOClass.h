// One payroll component (pay item) with its legal basis and nature; eZavodo version 1 does not know its
// eSocial nature. Its code, when a whole number, is also its RUBRICAS_COD (the key of its control row).
#pragma once

#include "src/v2/eZavodo/AtosPessoal/ModelClass.h"

class TComponenteFolhaPagamentoDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TComponenteFolhaPagamentoDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(std::string, anoMes, NoFlags, "anoMes")
    NB_FIELD_JSON(std::string, baseLegal, NoFlags, "baseLegal")
    NB_FIELD_JSON(std::string, codigo, NoFlags, "codigo")
    NB_FIELD_JSON(std::string, descricao, NoFlags, "descricao")
    NB_FIELD_JSON(std::string, indicadorPermanenteEventual, NoFlags, "indicadorPermanenteEventual")
    NB_FIELD_JSON(int32_t, natureza, NoFlags, "natureza")
    NB_FIELD_JSON(int32_t, naturezaRubricaESocial, OmitInV1, "especificacaoNaturezaRubricaESocial")
};
