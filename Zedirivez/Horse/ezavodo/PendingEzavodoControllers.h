// Route registrations of the planning submissions and general services of the eZavodo group whose routes
// are not served yet; each registers its routes when it lands, until then the call adds nothing.
#pragma once

#define NIMBREL_PENDING_EZAVODO(cls, method) \
    class cls {                              \
    public:                                  \
        static void method() {}              \
    };

NIMBREL_PENDING_EZAVODO(TplanoPluriAnualController, Registry)
NIMBREL_PENDING_EZAVODO(TPlanoPluriAnualAlteracaoController, Registry)
NIMBREL_PENDING_EZAVODO(TMetasFisicasRealizadaslController, Registry)
NIMBREL_PENDING_EZAVODO(TLeiOrcamentariaAnualController, Registry)
NIMBREL_PENDING_EZAVODO(TAssuntoController, registry)
NIMBREL_PENDING_EZAVODO(TCancelarEnvioParcialController, registry)
NIMBREL_PENDING_EZAVODO(TcancelarPorCodigoRegistroInformacaoController, registry)
NIMBREL_PENDING_EZAVODO(TconsultarPorCodigoRegistroInformacaoController, registry)

#undef NIMBREL_PENDING_EZAVODO
