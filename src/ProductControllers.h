// Route registrations of the product's controllers whose routes are not served yet. Each registers its
// routes when its subsystem lands; until then the call adds nothing.
#pragma once

// Each use of the macro defines a class with one empty static method, so callers of that
// registration compile and run with no effect. The macro is undefined after the last use, which
// keeps its name out of the files that include this header.
#define NIMBREL_PENDING_REGISTRY(cls, method) \
    class cls {                                \
    public:                                    \
        static void method() {}                \
    };

// This expands to a class TAposentadoriaDTO_Controller whose public static RegisterHorse() has an
// empty body. A full class of the same name in the same translation unit would be a redefinition,
// so an entry has to leave this list when its real controller is included.
NIMBREL_PENDING_REGISTRY(TAposentadoriaDTO_Controller, RegisterHorse)
NIMBREL_PENDING_REGISTRY(TAtualizacaoCargoEnviarDTO_Controller, RegisterHorse)
NIMBREL_PENDING_REGISTRY(TAtualizacaoCargoEnviarComplementoDTO_Controller, RegisterHorse)
NIMBREL_PENDING_REGISTRY(TComponenteFolhaPagamentoEnviarDTO_Controller, RegisterHorse)
NIMBREL_PENDING_REGISTRY(TConcursoDTO_Controller, RegisterHorse)
NIMBREL_PENDING_REGISTRY(TConvocacaoConcursoDTO_Controller, RegisterHorse)
NIMBREL_PENDING_REGISTRY(TDadosFuncionaisAgentePublicoAtivoEnviarDTO_Controller, RegisterHorse)
NIMBREL_PENDING_REGISTRY(TDadosVinculoInativoEnviarDTO_Controller, RegisterHorse)
NIMBREL_PENDING_REGISTRY(TDadosVinculoPensionistaEnviarDTO_Controller, RegisterHorse)
NIMBREL_PENDING_REGISTRY(TEditalConcursoDTO_Controller, RegisterHorse)
NIMBREL_PENDING_REGISTRY(TFolhaPagamentoServidorEnviarDTO_Controller, RegisterHorse)
NIMBREL_PENDING_REGISTRY(TIngressoContratoDTO_Controller, RegisterHorse)
NIMBREL_PENDING_REGISTRY(TIngressoEstatutarioDTO_Controller, RegisterHorse)
NIMBREL_PENDING_REGISTRY(TPensaoDTO_Controller, RegisterHorse)
NIMBREL_PENDING_REGISTRY(TQuadroVagasEnviarDTO_Controller, RegisterHorse)
NIMBREL_PENDING_REGISTRY(TResultadoConcursoComplementoDTO_Controller, RegisterHorse)
NIMBREL_PENDING_REGISTRY(TServidorEnviarDTO_Controller, RegisterHorse)

#undef NIMBREL_PENDING_REGISTRY
