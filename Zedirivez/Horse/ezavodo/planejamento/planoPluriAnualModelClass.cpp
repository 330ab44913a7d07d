/*
 * Fills the plan's eleven record counts: top-level arrays are assigned at once, nested ones are
 * summed on a walk through programmes, indicators, actions and targets.
 */
#include "Zedirivez/Horse/ezavodo/planejamento/planoPluriAnualModelClass.h"

void TPlanoPluriAnualModelClass::Totalizar() {
    // The summed counts start at zero because the loops only add: a second call, or a value from
    // the body, would otherwise inflate them.
    FquantidadeRegistrosAcoes = 0;
    FquantidadeRegistrosAudiencia = qtdaudiencias();
    FquantidadeRegistrosDocumentos = qtddocumentos();
    FquantidadeRegistrosMetasFisicasAcoes = 0;
    FquantidadeRegistrosPeriodosMetasFisicasAcoes = 0;
    FquantidadeRegistrosPrograma = qtdprogramas();
    FquantidadeRegistrosPublicidades = qtdpublicidades();
    FquantidadeRegistrosTemasTransversais = 0;
    FquantidadeRegistrosObjetivosOds = 0;
    FquantidadeRegistrosIndicadorProgramaPeriodos = 0;
    FquantidadeRegistrosIndicadorPrograma = 0;
    for (const auto& programa : Fprogramas) {
        if (!programa) continue;
        // Two programmes with 3 and 2 actions make this 5.
        FquantidadeRegistrosAcoes += programa->qtdacoes();
        FquantidadeRegistrosObjetivosOds += programa->qtdobjetivosODS();
        FquantidadeRegistrosIndicadorPrograma += programa->qtdindicadorProgramas();
        for (const auto& indicador : programa->FindicadorProgramas)
            if (indicador) FquantidadeRegistrosIndicadorProgramaPeriodos += indicador->qtdindicadorProgramaPeriodo();
        for (const auto& acao : programa->Facoes) {
            if (!acao) continue;
            FquantidadeRegistrosTemasTransversais += acao->qtdtemasTransversais();
            FquantidadeRegistrosMetasFisicasAcoes += acao->qtdmetasFisicasAcoes();
            // Two targets with 4 years each add 8 here, while the target count above rises by 2.
            for (const auto& meta : acao->FmetasFisicasAcoes)
                if (meta) FquantidadeRegistrosPeriodosMetasFisicasAcoes += meta->qtdperiodoMetaFisicaAcao();
        }
    }
}
