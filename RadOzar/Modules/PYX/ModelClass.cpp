/*
 * Turns literal tables of codes into dictionaries from a code to its label. Each public method
 * holds one table and hands it to the helper Dict, which allocates and fills a fresh dictionary,
 * so nothing is cached and a caller may change its result without affecting the next call. Codes
 * are text of one width within a list, and each label repeats its code in front; nothing compares
 * the two, so an edit must keep them in step.
 */
#include "RadOzar/Modules/PYX/ModelClass.h"

#include <initializer_list>
#include <utility>

namespace {

using TPairs = std::initializer_list<std::pair<const char*, const char*>>;

// An initializer_list merely points at its pairs, so passing it by value is cheap. The pairs live
// until the caller's full expression ends, which covers the loop here, but APairs must not be kept
// for later.
std::unique_ptr<TModulesExDict> Dict(TPairs APairs) {
    auto dict = std::make_unique<TModulesExDict>();
    dict->Info().reserve(APairs.size());
    // The emplace of a standard map leaves an existing key alone: if a table named "01" twice, the
    // first label would stay and the second would vanish without an error.
    for (const auto& [key, value] : APairs) dict->Info().emplace(key, value);
    return dict;
}

}  // namespace

// "03" is a code of its own for no deduction, so it is not the same as a missing value, for which
// the list has no entry.
std::unique_ptr<TModulesExDict> TPYXModel::GetListIMV_INDMV() {
    return Dict({
        {"01", "01 - Alíquota sobre a remuneração informada"},
        {"02", "02 - Alíquota sobre a diferença entre o limite da CP e a remuneração de outras empresas"},
        {"03", "03 - Não realiza desconto do segurado"},
    });
}

// The leading zero is part of the key: "01" is found and "1" is not, so a numeric code must be
// padded to two digits before the lookup.
std::unique_ptr<TModulesExDict> TPYXModel::GetListPJT_TPTRIB() {
    return Dict({
        {"01", "01 - IRRF"},
        {"02", "02 - Contribuições sociais do trabalhador"},
    });
}

// The codes run from 01 to 07 and then jump to 99 for other reasons, which plain text order also
// puts last.
std::unique_ptr<TModulesExDict> TPYXModel::GetListVTE_MTVDESLIGTSV() {
    // The label of 01 is two adjacent literals that the compiler joins. The blank between the
    // words sits at the end of the first part; a comma between the parts would add a third element
    // to the pair and stop it from compiling.
    return Dict({
        {"01", "01 - Exoneração do diretor não empregado sem justa causa, por deliberação da assembleia, dos sócios "
               "cotistas ou da autoridade competente"},
        {"02", "02 - Término de mandato do diretor não empregado que não tenha sido reconduzido ao cargo"},
        {"03", "03 - Exoneração a pedido de diretor não empregado"},
        {"04", "04 - Exoneração do diretor não empregado por culpa recíproca ou força maior"},
        {"05", "05 - Morte do diretor não empregado"},
        {"06", "06 - Exoneração do diretor não empregado por falência, encerramento ou supressão de parte da empresa"},
        {"07", "07 - Mudança de CPF"},
        {"99", "99 - Outros"},
    });
}

// The word in brackets is plain label text, not a separate field. It mostly goes with the first
// digit, 2 for Avulso or 3 for Público, but 106 is Temporário among the Empregado codes, so the
// digit alone does not give the group.
std::unique_ptr<TModulesExDict> TPYXModel::GetListCTR_CODCATEG() {
    // The numbering has gaps, such as 108 to 111, so a code cannot be worked out from a position.
    return Dict({
        {"101", "101 - [Empregado] Geral, inclusive o empregado público da administração direta ou indireta contratado pela CLT"},
        {"102", "102 - [Empregado] Trabalhador rural por pequeno prazo da Lei 11.718/2008"},
        {"103", "103 - [Empregado] Aprendiz"},
        {"104", "104 - [Empregado] Doméstico"},
        {"105", "105 - [Empregado] Contrato a termo firmado nos termos da Lei 9.601/1998"},
        {"106", "106 - [Temporário] Trabalhador temporário - Contrato nos termos da Lei 6.019/1974"},
        {"107", "107 - [Empregado] Contrato de trabalho Verde e Amarelo - sem acordo para antecipação mensal da multa "
                "rescisória do FGTS"},
        {"108", "108 - [Empregado] Contrato de trabalho Verde e Amarelo - com acordo para antecipação mensal da multa "
                "rescisória do FGTS"},
        {"111", "111 - [Empregado] Contrato de trabalho intermitente"},
        {"201", "201 - [Avulso] Trabalhador avulso portuário"},
        {"202", "202 - [Avulso] Trabalhador avulso não portuário"},
        {"301", "301 - [Público] Servidor público titular de cargo efetivo, magistrado, ministro de Tribunal de Contas, "
                "conselheiro de Tribunal de Contas e membro do Ministério Público"},
        {"302", "302 - [Público] Servidor público ocupante de cargo exclusivo em comissão"},
        {"303", "303 - [Público] Exercente de mandato eletivo"},
        {"304", "304 - [Público] Servidor público exercente de mandato eletivo, inclusive com exercício de cargo em comissão"},
        {"305", "305 - [Público] Servidor público indicado para conselho ou órgão deliberativo, na condição de "
                "representante do governo, órgão ou entidade da administração pública"},
        {"306", "306 - [Público] Servidor público contratado por tempo determinado, sujeito a regime administrativo "
                "especial definido em lei própria"},
        {"307", "307 - [Público] Militar"},
        {"308", "308 - [Público] Conscrito"},
        {"309", "309 - [Público] Agente público - Outros"},
        {"310", "310 - [Público] Servidor público eventual"},
        {"311", "311 - [Público] Ministros, juízes, procuradores, promotores ou oficiais de justiça à disposição da "
                "Justiça Eleitoral"},
        {"312", "312 - [Público] Auxiliar local"},
        {"313", "313 - [Público] Servidor público exercente de atividade de instrutoria, curso ou concurso, convocado "
                "para pareceres técnicos, depoimentos ou aditância no exterior"},
        {"401", "401 - [Cessão] Dirigente sindical - Informação prestada pelo sindicato"},
        {"410", "410 - [Cessão] Trabalhador cedido/exercício em outro órgão/juiz auxiliar - Informação prestada pelo "
                "cessionário/destino"},
        {"501", "501 - [Segurado] Dirigente sindical - Segurado especial"},
        {"701", "701 - [Contribuinte] Individual - Autônomo em geral, exceto se enquadrado em uma das demais categorias "
                "de contribuinte individual"},
        {"711", "711 - [Contribuinte] Individual - Transportador autônomo de passageiros"},
        {"712", "712 - [Contribuinte] Individual - Transportador autônomo de carga"},
        {"721", "721 - [Contribuinte] Individual - Diretor não empregado, com FGTS"},
        {"722", "722 - [Contribuinte] Individual - Diretor não empregado, sem FGTS"},
        {"723", "723 - [Contribuinte] Individual - Empresário, sócio e membro de conselho de administração ou fiscal"},
        {"731", "731 - [Contribuinte] Individual - Cooperado que presta serviços por intermédio de cooperativa de trabalho"},
        {"734", "734 - [Contribuinte] Individual - Transportador cooperado que presta serviços por intermédio de "
                "cooperativa de trabalho"},
        {"738", "738 - [Contribuinte] Individual - Cooperado filiado a cooperativa de produção"},
        {"741", "741 - [Contribuinte] Individual - Microempreendedor individual"},
        {"751", "751 - [Contribuinte] Individual - Magistrado classista temporário da Justiça do Trabalho ou da Justiça "
                "Eleitoral que seja aposentado de qualquer regime previdenciário"},
        {"761", "761 - [Contribuinte] Individual - Associado eleito para direção de cooperativa/associação/entidade de "
                "classe, síndico/administrador eleito para exercer atividade de direção condominial"},
        {"771", "771 - [Contribuinte] Individual - Membro de conselho tutelar, nos termos da Lei 8.069/1990"},
        {"781", "781 - [Contribuinte] Ministro de confissão religiosa ou membro de vida consagrada, de congregação ou de "
                "ordem religiosa"},
        {"901", "901 - [Bolsista] Estagiário"},
        {"902", "902 - [Bolsista] Médico residente"},
        {"903", "903 - [Bolsista] Bolsista, nos termos da Lei 8.958/1994"},
        {"904", "904 - [Bolsista] Participante de curso de formação, como etapa de concurso público, sem vínculo de "
                "emprego/estatutário"},
    });
}
