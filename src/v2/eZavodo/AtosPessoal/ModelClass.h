// The bases of the personnel-acts payloads.
//
// TAtosPessoalModel: base of every DTO, of the progress message and of the log row. PayloadJson is the
// body that goes to eZavodo: the model's JSON without empty texts and empty arrays (an envelope of records
// overrides it to carry {"dados": [records]}).
// TAtosPessoalModelEx: base of every DTO sent to eZavodo; adds the record's keys that the family's
// selection delivers with it (filled by column name), never written to JSON, read by the family's marks.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/Horse/model/ModelList.h"

#include <nlohmann/json.hpp>

// A system header (<arpa/nameser.h>, brought in with the HTTP library) defines STATUS as a macro; the
// STATUS column keeps its plain name here.
#pragma push_macro("STATUS")
#undef STATUS

class TAtosPessoalModel : public TModelBase {
    NB_MODEL(TAtosPessoalModel, NoTable())
    virtual nlohmann::ordered_json PayloadJson() const { return WithoutEmpty(ToJson()); }
    // The value without members (at any depth) that hold an empty text or an empty array.
    static nlohmann::ordered_json WithoutEmpty(nlohmann::ordered_json AValue);
};

class TAtosPessoalModelEx : public TAtosPessoalModel {
    NB_MODEL_EXTENDS(TAtosPessoalModelEx, TAtosPessoalModel, NoTable())
    NB_FIELD_JSON(std::string, REMESSA_ORIGEM_SIGLA, NotMarshalled, "remessa_origem_sigla")
    NB_FIELD_JSON(int32_t, ID, NotMarshalled, "id")
    NB_FIELD_EX(double, REFERENCIA, NotMarshalled | DateTimeKind, fstDate, "referencia", nullptr)
    NB_FIELD_JSON(int32_t, ENTIDADE_ID, NotMarshalled, "entidade_id")
    NB_FIELD_JSON(int32_t, ALTERACAOFUNCAOPESSOAL_ID, NotMarshalled, "alteracao_funcao_pessoal_id")
    NB_FIELD_JSON(int32_t, TBL_FUNCIONARIO_ID, NotMarshalled, "tbl_funcionario_id")
    NB_FIELD_JSON(int32_t, TBL_CONTRATO_ID, NotMarshalled, "tbl_contrato_id")
    NB_FIELD_JSON(int32_t, CONCURSO_ID, NotMarshalled, "concurso_id")
    NB_FIELD_JSON(int32_t, CONCURSO_CONVOCACAO_ID, NotMarshalled, "concurso_convocacao_id")
    NB_FIELD_JSON(int32_t, CI_CODIGO, NotMarshalled, "ci_codigo")
    NB_FIELD_JSON(int32_t, TBL_CONTRATO_CARGO_ID, NotMarshalled, "tbl_contrato_cargo_id")
    NB_FIELD_JSON(int32_t, CV_CODIGO, NotMarshalled, "cv_codigo")
    NB_FIELD_JSON(int32_t, PYX_CONT_CEDIDO_ID, NotMarshalled, "pyx_cont_cedido_id")
    NB_FIELD_JSON(int32_t, PYX_CONT_RECEBIDO_ID, NotMarshalled, "pyx_cont_recebido_id")
    NB_FIELD_JSON(int32_t, TBL_AFASTAMENTO_ID, NotMarshalled, "tbl_afastamento")
    NB_FIELD_JSON(int32_t, TBL_FLPAGTO_ID, NotMarshalled, "tbl_flpagto")
    NB_FIELD_JSON(int32_t, LEI_CODIGO, NotMarshalled, "lei_codigo")
    NB_FIELD_JSON(int32_t, FOLHA_SEQUENCIA, NotMarshalled, "folha_sequencia")
    NB_FIELD_JSON(int32_t, FOLHA_TIPO, NotMarshalled, "folha_tipo")
    NB_FIELD_JSON(int32_t, FOLHA_NUMERO, NotMarshalled, "folha_numero")
    NB_FIELD_JSON(int32_t, RUBRICAS_COD, NotMarshalled, "rubricas_cod")
    NB_FIELD_JSON(int32_t, EZAVODO_APOSENTADORIA_ID, NotMarshalled, "ezavodo_aposentadoria_id")
    NB_FIELD_JSON(int32_t, EZAVODO_PENSAO_ID, NotMarshalled, "ezavodo_pensao_id")
    NB_FIELD_JSON(int32_t, STATUS, NotMarshalled, "status")
};

template <class T>
class TAtosPessoalModelList : public TModelList<T> {};

// A payload text that holds a date, as the procedure delivers it and eZavodo takes it (yyyy-mm-dd): its member
// is a text of the date sub type, which the API document shows in that shape.
#define NB_FIELD_DATE(column, flags, jsonName) NB_FIELD_EX(std::string, column, flags, fstDate, jsonName, nullptr)

#pragma pop_macro("STATUS")
