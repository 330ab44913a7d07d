// The payroll-components family: GET
// api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/componentefolhapagamento/enviar/:codigo_ug ("ref", "id" checked but
// not used), one POST to /atosdepessoal/componentefolhapagamento/enviar.
#include "src/v2/eZavodo/AtosPessoal/DAO/ComponenteFolhaPagamentoEnviarDTOClass.h"

NB_ATOSPESSOAL_FAMILY(ComponenteFolhaPagamentoEnviarDTO, .Resource = "componentefolhapagamento",
                      .Path = "/atosdepessoal/componentefolhapagamento/enviar",
                      .Evento = "COMPONENTE FOLHA DE PAGAMENTO")
