#include "src/v2/eZavodo/AtosPessoal/Controller/AposentadoriaDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/AposentadoriaDTOClass.h"

template <>
const TAtosPessoalFamilyDef& TAtosPessoalFamilyController<TAposentadoriaDTO_Controller>::Family() {
    static const TAtosPessoalFamilyDef family{
        .ClassName = "TAposentadoriaDTO_Controller",
        .Resource = "concessaoaposentadoria",
        .Path = "/atosdepessoal/concessao/aposentadoria/enviar",
        .Evento = "CONCESSAO APOSENTADORIA",
        .Query = TAposentadoriaDTO_DAO::Query};
    return family;
}
