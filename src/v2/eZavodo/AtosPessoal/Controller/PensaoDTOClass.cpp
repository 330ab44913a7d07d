#include "src/v2/eZavodo/AtosPessoal/Controller/PensaoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/PensaoDTOClass.h"

template <>
const TAtosPessoalFamilyDef& TAtosPessoalFamilyController<TPensaoDTO_Controller>::Family() {
    static const TAtosPessoalFamilyDef family{
        .ClassName = "TPensaoDTO_Controller",
        .Resource = "concessaopensao",
        .Path = "/atosdepessoal/concessao/pensao/enviar",
        .Evento = "CONCESSAO PENSAO",
        .Query = TPensaoDTO_DAO::Query};
    return family;
}
