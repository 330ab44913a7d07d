// A document (law, notice or other PDF) that a personnel-acts record carries: its Base64 content, eZavodo's
// code of its kind and its file name go out; the law's keys and the repository location stay inside.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/ModelClass.h"

#include <vector>

class TDocumentoAtosPessoalDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TDocumentoAtosPessoalDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(std::string, arquivo, NoFlags, "arquivo")
    NB_FIELD_JSON(std::string, codigoNaturezaArquivo, NoFlags, "codigoNaturezaArquivo")
    NB_FIELD_JSON(std::string, nomeArquivo, NoFlags, "nomeArquivo")
    NB_FIELD(int32_t, EXT_LEI_CODIGO, NotMarshalled)
    NB_FIELD_EX(double, EXT_LEI_DATAPUBLICACAO, NotMarshalled | DateTimeKind, fstDate, nullptr, nullptr)
    NB_FIELD(std::string, EXT_ARQ_REPOSITORIO, NotMarshalled)
    NB_FIELD(std::string, EXT_ARQ_NOMEARQPDF, NotMarshalled)
    NB_FIELD(std::string, EXT_LEI_HASH_ARQUIVO, NotMarshalled)
    // The repository file whose Base64 text "arquivo" holds only while its record is posted.
    NB_FIELD(std::string, EXT_ARQ_CAMINHO, NotMarshalled)
};

class TDocumentoAtosPessoalDTO_List : public TAtosPessoalModelList<TDocumentoAtosPessoalDTO_Model> {};
using TDocumentoAtosPessoalDTO_Array = std::vector<TDocumentoAtosPessoalDTO_Model>;
