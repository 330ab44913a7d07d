// The position updates of a legal text: SP_EZAVODO_DTO_ATU_CAR by the envelope's law code and the complement
// flag ("N" for the position updates, "S" for their complement), in the order of law and position; a
// control row per update with a position code above 0 (TBL_CARGOS_ID, ALTERACAOFUNCAOPESSOAL_ID).
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/AtualizacaoCargoDTOClass.h"

class TAtualizacaoCargoDTO_DAO {
public:
    static const TAtosPessoalQuery& Query() {  // "N"
        static const TAtosPessoalQuery query = Updates("N");
        return query;
    }
    static const TAtosPessoalQuery& Complemento() {  // "S"
        static const TAtosPessoalQuery query = Updates("S");
        return query;
    }

private:
    static TAtosPessoalQuery Updates(const char* AComplemento) {
        return {.Procedure = "SP_EZAVODO_DTO_ATU_CAR",
                .Model = TAtualizacaoCargoDTO_Model::Meta,
                .Args = {TAtosPessoalArg::Parent("LEI_CODIGO"), TAtosPessoalArg::Text(AComplemento)},
                .Columns = {"ALTERACAOFUNCAOPESSOAL_ID", "REFERENCIA", "ENTIDADE_ID", "LEI_CODIGO", "TIPOATUALIZACAO",
                            "TIPOQUADRO", "CODIGOCARGO", "DATAINICIOVIGENCIACARGO", "NOMECARGO", "DATAFIMVIGENCIACARGO",
                            "TIPOCARGO", "TIPOCARGAHORARIA", "QUANTIDADECARGAHORARIA", "CODIGOTIPOCARGOACUMULACAO"},
                .OrderBy = "SEL.LEI_CODIGO, SEL.CODIGOCARGO",
                .Control = {{.From = "codigoCargo", .To = "TBL_CARGOS_ID"}, {.From = "ALTERACAOFUNCAOPESSOAL_ID"}}};
    }
};
