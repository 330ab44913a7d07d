#include "src/v2/eZavodo/AtosPessoal/Controller/DadosVinculoInativoEnviarDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/DadosVinculoInativoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/DadosVinculoInativoEnviarDTOClass.h"

template <>
const TAtosPessoalFamilyDef& TAtosPessoalFamilyController<TDadosVinculoInativoEnviarDTO_Controller>::Family() {
    static const TAtosPessoalFamilyDef family{
        .ClassName = "TDadosVinculoInativoEnviarDTO_Controller",
        .Resource = "dadosvinculoinativo",
        .Path = "/atosdepessoal/dadosvinculoinativo",
        .Evento = "DADOS VINCULO INATIVO",
        .ThreeStep = true,
        .Query = TDadosVinculoInativoDTO_DAO::Query,
        .Passes = {{.Key = "aposentados"}},
        .DAO = FamilyDAOOf<TDadosVinculoInativoEnviarDTO_DAO>};
    return family;
}
