#include "src/v2/eZavodo/AtosPessoal/Controller/ServidorEnviarDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/ServidorDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/ServidorEnviarDTOClass.h"

template <>
const TAtosPessoalFamilyDef& TAtosPessoalFamilyController<TServidorEnviarDTO_Controller>::Family() {
    static const TAtosPessoalFamilyDef family{
        .ClassName = "TServidorEnviarDTO_Controller",
        .Resource = "servidor",
        .Path = "/atosdepessoal/servidor",
        .Evento = "SERVIDOR",
        .ThreeStep = true,
        .Query = TServidorDTO_DAO::Query,
        .Passes = {{.Key = "servidores"}},
        .DAO = FamilyDAOOf<TServidorEnviarDTO_DAO>};
    return family;
}
