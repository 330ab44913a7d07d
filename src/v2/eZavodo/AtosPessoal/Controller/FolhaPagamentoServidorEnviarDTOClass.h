// The monthly payroll: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/folhapagamento/enviar/:codigo_ug ("ref"
// after 31/12/2024, "id"); answers "FOLHA DE PAGAMENTO: Processo iniciado." at once and sends, in the
// background, the eleven payroll types one after another as packages of /atosdepessoal/folhapagamento (a
// supplementary type once per payroll number, each number once), with titled and grouped progress on the hub.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TFolhaPagamentoServidorEnviarDTO_Controller
    : public TAtosPessoalFamilyController<TFolhaPagamentoServidorEnviarDTO_Controller> {
public:
    struct TTipoFolha {
        int32_t Tipo;
        const char* Key;    // TXT_SUB_GROUP
        const char* Title;  // TXT_SUB_TITLE
        bool PorNumero;     // supplementary: one run per payroll number
    };
    // The payroll types in the order they are sent.
    static const std::vector<TTipoFolha>& Tipos();

    // The whole background work on the run record of the request's copy.
    static void ThreadExecuteSend(TRecParamsAtosPessoal AParams, const TAtosPessoalDAOFactory& AFactory);
    // The start path of a package from its first envelope (DAO.Model): "?anoMes=AAAAMM", on eZavodo version 2
    // for types 4, 14 and 24 "&anoMesCompetenciaFolhaSuplementar=AAAAMM", "&seqFolhaPagamento=", "&tipoFolha=".
    static void BuildIniciarEnvioFolhaQuery(TParamsAtosPessoal& ASender);
    // The payroll numbers of the type of Arrays.ArrInteger[0], in the order listed, each once.
    static std::vector<int32_t> ListFolhaNumeros(const TRecParamsAtosPessoal& AParams);
};
