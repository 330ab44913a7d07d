#include "src/v2/eZavodo/AtosPessoal/Controller/ServidorEnviarDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/ServidorDTOClass.h"

template <>
const TAtosPessoalFamilyDef& TAtosPessoalFamilyController<TServidorEnviarDTO_Controller>::Family() {
    static const TAtosPessoalFamilyDef family{
        .ClassName = "TServidorEnviarDTO_Controller",
        .Resource = "servidor",
        .Path = "/atosdepessoal/servidor",
        .Evento = "SERVIDOR",
        .ThreeStep = true,
        .Query = TServidorDTO_DAO::Query,
        .Passes = {{.Key = "servidores"}}};
    return family;
}
