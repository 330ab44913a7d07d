// A servant's registry data as eZavodo receives it (one item of a partial send of the servants package).
#pragma once

#include "src/v2/eZavodo/AtosPessoal/ModelClass.h"

class TServidorDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TServidorDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(int32_t, codigoNacionalidade, NoFlags, "codigoNacionalidade")
    NB_FIELD_JSON(int32_t, codigoSexo, NoFlags, "codigoSexo")
    NB_FIELD_DATE(dataNascimento, NoFlags, "dataNascimento")
    NB_FIELD_JSON(std::string, nomeMae, NoFlags, "nomeMae")
    NB_FIELD_JSON(std::string, nomePai, NoFlags, "nomePai")
    NB_FIELD_JSON(std::string, nomeServidor, NoFlags, "nomeServidor")
    NB_FIELD_JSON(std::string, numeroCPF, NoFlags, "numeroCPF")
    NB_FIELD_JSON(std::string, numeroCertificadoReservista, NoFlags, "numeroCertificadoReservista")
    NB_FIELD_JSON(std::string, numeroMatricula, NoFlags, "numeroMatricula")
    NB_FIELD_JSON(std::string, numeroPisPasep, NoFlags, "numeroPisPasep")
    NB_FIELD_JSON(std::string, numeroRegistroGeral, NoFlags, "numeroRegistroGeral")
    NB_FIELD_JSON(std::string, numeroTituloEleitoral, NoFlags, "numeroTituloEleitoral")
};
