#include "src/v2/eZavodo/AtosPessoal/Controller/AtualizacaoCargoEnviarComplementoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/AtualizacaoCargoEnviarComplementoDTOClass.h"

template <>
const TAtosPessoalFamilyDef& TAtosPessoalFamilyController<TAtualizacaoCargoEnviarComplementoDTO_Controller>::Family() {
    static const TAtosPessoalFamilyDef family{
        .ClassName = "TAtualizacaoCargoEnviarComplementoDTO_Controller",
        .Resource = "atualizacaocargocomplemento",
        .Path = "/atosdepessoal/atualizacaocargocomplemento/enviar",
        .Evento = "ATUALIZAÇÃO DE CARGO - COMPLEMENTO",
        .Query = TAtualizacaoCargoEnviarComplementoDTO_DAO::Query};
    return family;
}
