// The product's personnel-acts families, in the order of their routes: one line per family by its name, whose
// controller's unit holds the family's record (NB_ATOSPESSOAL_FAMILY, FamilyClass.h). The build takes every
// unit of the family folders; a new family is its units and its line here.
#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

#define NB_ATOSPESSOAL_PRODUCT_FAMILIES(FAMILY)        \
    FAMILY(AposentadoriaDTO)                           \
    FAMILY(PensaoDTO)                                  \
    FAMILY(QuadroVagasEnviarDTO)                       \
    FAMILY(AtualizacaoCargoEnviarDTO)                  \
    FAMILY(AtualizacaoCargoEnviarComplementoDTO)       \
    FAMILY(ComponenteFolhaPagamentoEnviarDTO)          \
    FAMILY(ConcursoDTO)                                \
    FAMILY(EditalConcursoDTO)                          \
    FAMILY(ConvocacaoConcursoDTO)                      \
    FAMILY(ResultadoConcursoComplementoDTO)            \
    FAMILY(DadosFuncionaisAgentePublicoAtivoEnviarDTO) \
    FAMILY(DadosVinculoInativoEnviarDTO)               \
    FAMILY(DadosVinculoPensionistaEnviarDTO)           \
    FAMILY(ServidorEnviarDTO)                          \
    FAMILY(FolhaPagamentoServidorEnviarDTO)            \
    FAMILY(IngressoContratoDTO)                        \
    FAMILY(IngressoEstatutarioDTO)

NB_ATOSPESSOAL_PRODUCT_FAMILIES(NB_ATOSPESSOAL_DECLARE)

#define NB_ATOSPESSOAL_PRODUCT_ENTRY_(name) &TAtosPessoalFamilyController<T##name##_Controller>::Family(),

const std::vector<const TAtosPessoalFamilyDef*>& TAtosPessoalFamilies::Product() {
    static const std::vector<const TAtosPessoalFamilyDef*> families = {
        NB_ATOSPESSOAL_PRODUCT_FAMILIES(NB_ATOSPESSOAL_PRODUCT_ENTRY_)};
    return families;
}

#undef NB_ATOSPESSOAL_PRODUCT_ENTRY_
#undef NB_ATOSPESSOAL_PRODUCT_FAMILIES
