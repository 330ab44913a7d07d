#include "src/v2/eZavodo/AtosPessoal/Controller/AtualizacaoCargoEnviarDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/AtualizacaoCargoEnviarDTOClass.h"

template <>
const TAtosPessoalFamilyDef& TAtosPessoalFamilyController<TAtualizacaoCargoEnviarDTO_Controller>::Family() {
    static const TAtosPessoalFamilyDef family{
        .ClassName = "TAtualizacaoCargoEnviarDTO_Controller",
        .Resource = "atualizacaocargo",
        .Path = "/atosdepessoal/atualizacaocargo/enviar",
        .Evento = "ATUALIZAÇÃO DE CARGO",
        .Query = TAtualizacaoCargoEnviarDTO_DAO::Query};
    return family;
}
