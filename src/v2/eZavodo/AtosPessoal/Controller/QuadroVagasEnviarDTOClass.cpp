#include "src/v2/eZavodo/AtosPessoal/Controller/QuadroVagasEnviarDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/QuadroVagasEnviarDTOClass.h"

template <>
const TAtosPessoalFamilyDef& TAtosPessoalFamilyController<TQuadroVagasEnviarDTO_Controller>::Family() {
    static const TAtosPessoalFamilyDef family{
        .ClassName = "TQuadroVagasEnviarDTO_Controller",
        .Resource = "quadrovagas",
        .Path = "/atosdepessoal/quadrovagas/enviar",
        .Evento = "QUADRO DE VAGAS",
        .Query = TQuadroVagasEnviarDTO_DAO::Query};
    return family;
}
