// FUNCAOPESSOALDIARIA: the daily allowances set for positions, with the act that set them (kind, number,
// year and date of the document, and the law), the allowance's kind, nature and form, its value or
// percentage, and whether it was revoked.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/Horse/model/ModelList.h"

class TFuncaopessoaldiariaModelClass : public TModelBase {
public:
    int32_t Fcodigo = kNoValue;
    int32_t Fcodcargo = 0;
    std::string Fdatadocumento;
    int32_t Ftipodiaria = 0;
    int32_t Ftipodocumento = 0;
    int32_t Fnumdocumento = 0;
    int32_t Fanodocumento = 0;
    double Fvalordiaria = 0;
    std::string Fseqarq;
    std::string Fnaturezadiaria;
    std::string Frevogada;
    int32_t Fusuario = 0;
    std::string Fdatamod;
    std::string Fdatacadastro;
    int32_t Fcfpessd_tipovalorperc = 0;
    double Fcfpessd_percentual = 0;
    int32_t Flei_codigo = 0;
    std::string Fformadiaria;
    NIMBREL_MODEL_DECLARE(TFuncaopessoaldiariaModelClass)
};

class TFuncaopessoaldiariaArrayListClass : public TModelList<TFuncaopessoaldiariaModelClass> {};
