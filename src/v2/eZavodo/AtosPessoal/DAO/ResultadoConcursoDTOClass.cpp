#include "src/v2/eZavodo/AtosPessoal/DAO/ResultadoConcursoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/ResultadoReservaVagasEspeciaisDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ResultadoConcursoDTOClass.h"

namespace {

// Runs on the filled list and leaves it alone if it holds any row. CI_CODIGO is not set here,
// because the row stands for no registration and must get no control row. Reserve rank and kind
// carry the no-value marker, while the general rank is a real 1.
void Placeholder(const TAtosPessoalCall& ACall, TChildItems& ARows) {
    if (!ARows.empty()) return;
    auto none = std::make_unique<TResultadoConcursoDTO_Model>();
    none->FREFERENCIA = ACall.Fim;
    none->FcpfAprovado = "00000000000";
    none->FnomeAprovado = "sem candidatos";
    none->FnotaFinalAprovado = "001.0000";
    none->FnumeroInscricao = "1";
    none->FordemClassificacaoGeral = 1;
    none->FordemClassificacaoReserva = kNoValue;
    none->FtipoReservaVaga = kNoValue;
    none->FAPROVADOCLASSIFICADO = 1;
    ARows.push_back(std::move(none));
}

}  // namespace

NB_ATOSPESSOAL_QUERY(ResultadoConcursoDTO, "SP_EZAVODO_DTO_RES_CON", .Args = {TAtosPessoalArg::Parent("CV_CODIGO")},
                     .Columns = {"CI_CODIGO", "CPFAPROVADO", "NOMEAPROVADO", "NOTAFINALAPROVADO", "NUMEROINSCRICAO",
                                 "ORDEMCLASSIFICACAOGERAL", "ORDEMCLASSIFICACAORESERVA", "TIPORESERVAVAGA",
                                 "APROVADOCLASSIFICADO"},
                     .OrderBy = "SEL.ORDEMCLASSIFICACAOGERAL",
                     .Children = {NB_CHILD(ResultadoReservaVagasEspeciaisDTO, NotInV1)},
                     .Control = {{.From = "CI_CODIGO", .To = "CONCURSO_INSCRICAO_ID"}}, .AfterFill = Placeholder)
