/*
 * Derives the law's record counts from its arrays, and has to run again after an array changes
 * because the counts are stored.
 */
#include "Zedirivez/Horse/ezavodo/planejamento/leiOrcamentariaAnualModelClass.h"

void TLeiOrcamentariaAnualModelClass::Totalizar() {
    FquantidadeRegistrosAudiencia = qtdaudiencias();
    FquantidadeRegistrosDocumentos = qtddocumentos();
    FquantidadeRegistrosFonteRecursos = qtdfontesRecursos();
    FquantidadeRegistrosPrevisaoReceita = qtdprevisaoReceitas();
    FquantidadeRegistrosProjetoAtividade = qtdprojetosAtividades();
    FquantidadeRegistrosPublicidades = qtdpublicidades();
    FquantidadeRegistrosUnidadeOrcamentaria = qtdunidadesOrcamentarias();
    // These two counts are sums over the projects, so they restart at zero; otherwise a second
    // call would add to the first. Projects with 2 and 3 breakdowns give 5.
    FquantidadeRegistrosTemasTransversais = 0;
    FquantidadeRegistrosDesdobramentoAcoes = 0;
    for (const auto& projeto : FprojetosAtividadesArray) {
        if (!projeto) continue;
        FquantidadeRegistrosTemasTransversais += projeto->qtdtemasTransversais();
        FquantidadeRegistrosDesdobramentoAcoes += projeto->qtddesdobramentoAcoes();
    }
}
