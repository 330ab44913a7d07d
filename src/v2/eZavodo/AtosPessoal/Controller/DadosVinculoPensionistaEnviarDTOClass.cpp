#include "src/v2/eZavodo/AtosPessoal/Controller/DadosVinculoPensionistaEnviarDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/DadosVinculoPensionistaDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/DadosVinculoPensionistaEnviarDTOClass.h"

template <>
const TAtosPessoalFamilyDef& TAtosPessoalFamilyController<TDadosVinculoPensionistaEnviarDTO_Controller>::Family() {
    static const TAtosPessoalFamilyDef family{
        .ClassName = "TDadosVinculoPensionistaEnviarDTO_Controller",
        .Resource = "dadosvinculopensionista",
        .Path = "/atosdepessoal/dadosvinculopensionista",
        .Evento = "DADOS VINCULO PENSIONISTA",
        .ThreeStep = true,
        .Query = TDadosVinculoPensionistaDTO_DAO::Query,
        .Passes = {{.Key = "pensionistas"}},
        .DAO = FamilyDAOOf<TDadosVinculoPensionistaEnviarDTO_DAO>};
    return family;
}
