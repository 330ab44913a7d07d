// The product's personnel-acts families, in the order of their routes: one line per family, naming its
// controller, whose unit holds the family's record (TAtosPessoalFamilyController, FamilyClass.h). The build
// takes every unit of the family folders; a new family is its units and its line here.
#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

#define NB_ATOSPESSOAL_PRODUCT_FAMILIES(FAMILY)                    \
    FAMILY(TAposentadoriaDTO_Controller)                           \
    FAMILY(TPensaoDTO_Controller)                                  \
    FAMILY(TQuadroVagasEnviarDTO_Controller)                       \
    FAMILY(TAtualizacaoCargoEnviarDTO_Controller)                  \
    FAMILY(TAtualizacaoCargoEnviarComplementoDTO_Controller)       \
    FAMILY(TComponenteFolhaPagamentoEnviarDTO_Controller)          \
    FAMILY(TConcursoDTO_Controller)                                \
    FAMILY(TEditalConcursoDTO_Controller)                          \
    FAMILY(TConvocacaoConcursoDTO_Controller)                      \
    FAMILY(TResultadoConcursoComplementoDTO_Controller)            \
    FAMILY(TDadosFuncionaisAgentePublicoAtivoEnviarDTO_Controller) \
    FAMILY(TDadosVinculoInativoEnviarDTO_Controller)               \
    FAMILY(TDadosVinculoPensionistaEnviarDTO_Controller)           \
    FAMILY(TServidorEnviarDTO_Controller)                          \
    FAMILY(TFolhaPagamentoServidorEnviarDTO_Controller)            \
    FAMILY(TIngressoContratoDTO_Controller)                        \
    FAMILY(TIngressoEstatutarioDTO_Controller)

NB_ATOSPESSOAL_PRODUCT_FAMILIES(NB_ATOSPESSOAL_FAMILY)

#define NB_ATOSPESSOAL_PRODUCT_ENTRY_(controller) &TAtosPessoalFamilyController<controller>::Family(),

const std::vector<const TAtosPessoalFamilyDef*>& TAtosPessoalFamilies::Product() {
    static const std::vector<const TAtosPessoalFamilyDef*> families = {
        NB_ATOSPESSOAL_PRODUCT_FAMILIES(NB_ATOSPESSOAL_PRODUCT_ENTRY_)};
    return families;
}

#undef NB_ATOSPESSOAL_PRODUCT_ENTRY_
#undef NB_ATOSPESSOAL_PRODUCT_FAMILIES
