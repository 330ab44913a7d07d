// An exam notice as eZavodo receives it, with the exam's publication documents and their count.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/Model/DocumentoAtosPessoalDTOClass.h"

class TEditalConcursoDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TEditalConcursoDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_DATE(dataPublicacao, NoFlags, "dataPublicacao")
    NB_FIELD_DATE(dataValidadeConcurso, NoFlags, "dataValidadeConcurso")
    NB_FIELD_JSON(std::string, numeroContrato, NoFlags, "numeroContrato")
    NB_FIELD_JSON(std::string, numeroEdital, NoFlags, "numeroEdital")
    NB_FIELD_JSON(int32_t, tipoEdital, NoFlags, "tipoEdital")
    // The procedure's count column has another name (QTDEREGISTROSDOCUMENTOS): the query selects it into no field,
    // and the count is the documents'.
    NB_FIELD_JSON(int32_t, qtdeRegistrosDocumentosConcurso, NotSelect, "quantidadeRegistrosDocumentosConcurso")
    NB_CHILDREN(TDocumentoAtosPessoalDTO_Model, DocumentoAtosPessoalDTO_Array, NoFlags, "documentos",
                "FqtdeRegistrosDocumentosConcurso")
};
