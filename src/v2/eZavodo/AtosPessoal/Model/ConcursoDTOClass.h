// A public exam as eZavodo receives it: its own data, the totals of approved candidates summed over its
// specialities, the specialities with their results and, by version, the publication documents (version 1)
// or the reserved vacancies (the later versions).
#pragma once

#include "src/v2/eZavodo/AtosPessoal/Model/DocumentoAtosPessoalDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/EspecialidadeDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ReservaVagasEspeciaisDTOClass.h"

class TConcursoDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TConcursoDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_DATE(dataHomologacaoResultado, NoFlags, "dataHomologacaoResultado")
    NB_FIELD_DATE(dataValidadeConcurso, OmitInV2, "dataValidadeConcurso")
    NB_FIELD_JSON(std::string, numeroEdital, NoFlags, "numeroEdital")
    NB_FIELD_JSON(int32_t, tipoEdital, OmitInV2, "tipoEdital")
    NB_FIELD_JSON(int32_t, qtdeAprovadosDeficiente, OmitInV2, "quantidadeAprovadosPorTipoReservaVagasPortadorDeficiencia")
    NB_FIELD_JSON(int32_t, qtdeAprovadosAfrodescendente, OmitInV2, "quantidadeAprovadosTipoReservaVagasAfrodescendente")
    NB_FIELD_JSON(int32_t, qtdeAprovadosIndio, OmitInV2, "quantidadeAprovadosTipoReservaVagasIndio")
    NB_FIELD_JSON(int32_t, qtdeGeralAprovados, NoFlags, "quantidadeGeralAprovados")
    NB_FIELD_JSON(int32_t, qtdeRegistrosEspecialidades, NoFlags, "quantidadeRegistrosEspecialidades")
    NB_FIELD_JSON(int32_t, qtdeAprovadosOpcaoReservaVagas, OmitInV1, "quantidadeAprovadosOpcaoReservaVagas")
    NB_CHILDREN(TDocumentoAtosPessoalDTO_Model, DocumentoAtosPessoalDTO_Array, OmitInV2, "documentos", nullptr)
    NB_CHILDREN(TEspecialidadeDTO_Model, EspecialidadeDTO_Array, NoFlags, "especialidades",
                "FqtdeRegistrosEspecialidades")
    NB_CHILDREN(TReservaVagasEspeciaisDTO_Model, ReservaVagasEspeciaisDTO_Array, OmitInV1, "reservaVagasEspeciais",
                nullptr)

    // The sums of the specialities' counts. Without specialities the approved-for-any-reservation count keeps
    // what the procedure gave; with them it is the sum of the three kind counts.
    void Totalizar() {
        FqtdeAprovadosDeficiente = FqtdeAprovadosAfrodescendente = FqtdeAprovadosIndio = FqtdeGeralAprovados = 0;
        for (const auto& item : FEspecialidadeDTO_Array) {
            const auto& speciality = static_cast<const TEspecialidadeDTO_Model&>(*item);
            FqtdeAprovadosDeficiente += speciality.FqtdeAprovadosDeficiente;
            FqtdeAprovadosAfrodescendente += speciality.FqtdeAprovadosAfrodescendente;
            FqtdeAprovadosIndio += speciality.FqtdeAprovadosIndio;
            FqtdeGeralAprovados += speciality.FqtdeGeralAprovados;
            FqtdeAprovadosOpcaoReservaVagas = FqtdeAprovadosDeficiente + FqtdeAprovadosAfrodescendente + FqtdeAprovadosIndio;
        }
    }
};
