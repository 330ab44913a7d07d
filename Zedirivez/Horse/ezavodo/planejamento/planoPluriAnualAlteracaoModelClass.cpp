/*
 * Fills the amendment's record counts from the sizes of its ten flat arrays; no item class holds
 * an array, so nothing has to be walked.
 */
#include "Zedirivez/Horse/ezavodo/planejamento/planoPluriAnualAlteracaoModelClass.h"

void TPlanoPluriAnualAlteracaoModelClass::Totalizar() {
    FquantidadeRegistrosAlteracaoAcao = qtdalteracoesAcao();
    FquantidadeRegistrosAlteracaoDocumentos = qtdalteracoesDocumentos();
    FquantidadeRegistrosAlteracaoMetaFisicaAcao = qtdalteracoesMetaFisicaAcao();
    FquantidadeRegistrosAlteracaoPrograma = qtdalteracoesProgramas();
    FquantidadeRegistrosAlteracaoPublicidades = qtdalteracoesPublicidades();
    // Assigned rather than left alone, so that a value the request body carried does not stay.
    FquantidadeRegistrosAudiencia = 0;
    FquantidadeRegistrosIndicadorPrograma = qtdalteracoesIndicadorProgramas();
    FquantidadeRegistrosIndicadorProgramaPeriodos = qtdalteracoesIndicadorProgramasPeriodo();
    FquantidadeRegistrosMarcadorMetasTransversal = qtdalteracoesMetaTransversal();
    FquantidadeRegistrosObjetivosOds = qtdalteracoesObjetivosODS();
    FquantidadeRegistrosPeriodosMetasFisicasAcoes = qtdalteracoesPeriodoMetaFisicaAcao();
}
