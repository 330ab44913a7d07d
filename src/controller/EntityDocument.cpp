/*
 * Supplies the API document with what the model declarations leave out: sample rows, the side
 * effects of saves and the shapes of dates held as text. Example and SaveEffects both reduce a
 * base path to a table key through TableOf, so a key in kRows has to be spelled exactly as TableOf
 * returns it. The rows are kept as JSON text and parsed only when one is asked for. DescribeDates
 * stands apart from the rows: it pushes shapes into TSwaggerDoc under model class names, first
 * from a fixed list and then from the metadata of the personnel acts' payloads.
 */
#include "src/controller/EntityDocument.h"

#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

#include <map>
#include <mutex>

using json = nlohmann::ordered_json;

namespace entity_document {

namespace {

// The rows, by the base path's part after "api/v2/nimbrel/pyx/" (after "api/v2/nimbrel/" for eZavodo's
// configuration, which the demo does not configure: its row is one a unit of the demo would have, its two
// tokens placeholders). The dates the demo writes as the day it is made (CURRENT_DATE) are a fixed day here.
// The change requests' row is one the portal would send for employee 1; the demo holds none.
const std::map<std::string, const char*> kRows = {
    {"tbl_funcionario", R"json(
         {"funCodigo": 1, "funNome": "Ana Paula de Souza", "funRua": "Rua das Flores", "funNumero": 120,
         "funBairro": "Centro", "funCidade": "Vale Claro", "funUf": "MS", "funSexo": "F",
         "funEmail": "ana.souza@example.com", "funEstCivil": "C", "funFiliPai": "José de Souza",
         "funFiliMae": "Maria de Souza", "funPisCodBanco": null, "funFgtsCodBanco": null,
         "funDataNasc": "12/04/1985", "funRgN": "1234567", "funCpfN": "52998224725", "funTelCel": "(67) 99999-0001",
         "funPisNum": "12345678900", "funRaca": "1", "funAltura": 1.65, "funPeso": 62.5, "funUfNaturalidade": "MS",
         "funNaturalidade": "Vale Claro", "funCodNacionalidade": 10, "funGrauInt": 9, "funCep": "79000-010",
         "docApreCertConclusao": 1, "docApreEnsMedRegul": 1, "docApreLauInspSau": 1, "docApreDeclarAcumu": 1,
         "docApreDeclarBens": 1, "docApreComprResid": 1, "funTpCadastro": "F", "funFolhaRpa": "N",
         "funHabilMotora": "S", "funDoadorSangue": "S", "funDoadorOrgao": "N", "funSangueGrupo": "A",
         "funSangueTipo": "+", "funImovelTipo": "1", "usuario": 1, "datamod": "02/01/2024",
         "datacadastro": "02/01/2024", "funSituacaoEscolar": 3, "funTipoCr": null,
         "funEsocialAvaliacaoCadastral": null, "esocTipoLogradId": null})json"},
    {"tbl_contratofuncionario", R"json(
         {"funCodigo": 1, "codigo": 1, "admissao": "02/02/2015", "secCodSec": 1,
         "secDescricao": "Secretaria de Administração", "depCodDep": 1,
         "depDescricao": "Departamento de Recursos Humanos", "lotCodLot": 1, "lotDescricao": "Sede Administrativa",
         "carCodigo": 1, "cdCbo": "411010", "carDescricao": "Assistente Administrativo", "clniClasse": "A",
         "clniNivel": "II", "clniSalariobase": 2835.0, "carCodigoPortaria": null, "tempo": 11, "minAno": 2015,
         "maxAno": 2026, "funCpf": "52998224725"})json"},
    {"funcionariofolha", R"json(
         {"tipoFolha": 1, "ano": 2024, "mes": 1, "secretaria": "Secretaria de Administração",
         "cargo": "Assistente Administrativo", "codContr": 1, "descricao": "SALARIO", "ref": "01/2024",
         "tipoEvento": "P", "valor": 1011.0, "codigo": 101, "salbase": 202401.0, "baseInss": 1.0, "baseIrrf": 2.0,
         "totalproventos": 2.0, "totaldescontos": 2.0, "liquido": 2.0, "fgtsBase": 2.0, "fgtsValor": 1.0, "tipo": 1})json"},
    {"solicitacoes_alteracao_web", R"json(
         {"id": 1, "cadastro": "funcionario", "chave": "1", "objeto": "{\"funRua\":\"Rua das Flores\"}",
         "acao": "alterar", "dataCadastro": "05/03/2024", "status": 0, "funCodigo": 1})json"},
    {"tbl_dependentes", R"json(
         {"id": 1, "depCodFunc": 1, "depCodigo": 1, "depSexo": 1, "depNome": "Pedro de Souza Santos",
         "depDataNasc": "05/09/2012", "grauParentesco": 3, "idadeMaxIrrf": 21, "numCpf": "71428793860",
         "calculoIrrf": "S", "tipoCertidao": "N", "estadoCivil": 1, "certidaoNum": "004512", "certidaoLiv": "A-12",
         "certidaoPag": "45", "certidaoEmissao": "20/09/2012", "depMatriculadoEscola": "S", "depPlanoSaude": "S",
         "depNaturalidadeCity": "Vale Claro", "depNaturalidadeUf": "MS", "usuario": 1, "datamod": "02/01/2024",
         "datacadastro": "02/01/2024", "naoExistente": "N", "depPai": "Marcos Santos",
         "depMae": "Ana Paula de Souza", "depDependentes": null})json"},
    {"tbl_entidade", R"json(
         {"entCodigo": 1, "entDescricao": "Prefeitura Municipal de Vale Claro", "entEndereco": "Praça da Matriz",
         "entNumero": 100, "entBairro": "Centro", "entCidade": "Vale Claro", "entUf": "MS", "entCep": "79000-000",
         "entFone": "(67) 3000-0000", "entCgc": "00.000.000/0001-00", "entSecretaria": "Secretaria de Administração",
         "tipoentidade": 1, "contato": "Recursos Humanos", "site": "https://valeclaro.example.com", "codreco": 1,
         "entResponInformacao": "Maria da Conceição", "entResponCpf": "000.000.000-00",
         "entResponCargo": "Diretora de RH", "entCodMunAplic": "9999", "usuario": 1, "datamod": "02/01/2024",
         "datacadastro": "02/01/2024", "identificacaoCassems": null, "entResponNacionalidade": null, "entTipoato": 1,
         "entNumeroAto": 12, "entAnoAto": 1990, "entDataPublicacao": "01/03/1990", "entInicioVigencia": "01/03/1990",
         "entResumoEmenta": "Lei orgânica do município", "codigoUa": 1, "dataCriacaoEfr": "01/01/1990"})json"},
    {"tbl_faltas", R"json(
         {"codigoContrato": 1, "codigo": 1, "codAtestado": null, "ano": 2024, "mes": 1, "tpLancamento": "F",
         "inicioTpFalta": 1, "dataInicio": "15/01/2024", "fimTpFalta": 1, "dataFim": "16/01/2024", "diasFaltas": 2.0,
         "observacao": "Faltas sem justificativa", "usuario": 1, "datamod": "02/01/2024",
         "datacadastro": "02/01/2024", "horasFaltas": 16.0})json"},
    {"tbl_contr_hextra", R"json(
         {"id": 1, "tblFlpagtoId": null, "mes": 1, "ano": 2024, "tipo": 1, "codContr": 1, "qtdhoras50": 6.3,
         "qtdhoras100": 2.0, "pgthoras50": 6.3, "pgthoras100": 2.0, "percentualAdicionalNoturno": 20.0,
         "competenciaGeradora": "01/01/2024", "competenciaPagto": "01/01/2024", "usuario": 1,
         "datacadastro": "02/01/2024", "apontamento": 1})json"},
    {"tbl_contrato", R"json(
         {"contCodigo": 1, "contCodFuncionario": 1, "contCodAdmissao": null, "contCodVinculo": 1,
         "contCodHorario": null, "contCodCategoria": null, "contCodAgenocivo": null, "projAtiv": null,
         "contCodEscola": null, "contCodigoBanco": null, "contCodigoAgencia": null, "contCodigoConta": null,
         "contCodAts": null, "contCodOcupacao": null, "cdPrevidencia": null, "cdConvenioBanco": null,
         "cdConvenioContracheque": null, "contCreditoConta": null, "contDtAdmissao": "02/02/2015",
         "contDtContratacao": "02/02/2015", "concNumero": null, "anoConcurso": null,
         "objetivo": "Cargo efetivo por concurso público", "contHorasSemanais": 40.0, "contHorasMensais": 200.0,
         "contRais": null, "contGefip": null, "contDirf": null, "contAtsPerc": 5, "atsTipoOperacao": "S",
         "atsAnos": 5, "atsMesFim": null, "atsAnoFim": null, "contCntrPrev": "S", "tempoServPublAnt": null,
         "tempoServPrivAnt": null, "abonoPermanencia": null, "tempoContribRgpsAnt": null,
         "tempoContribRppsAnt": null, "pessipParentesco": null, "tipoResponsavel": null, "decParcelado": null,
         "concTipo": null, "numconttemp": null, "anoconttemp": null, "pagadireito": null, "autonomo": null,
         "usaFgts": null, "contIrrf": null, "omitirRescFolha": null, "regime": "Estatutário",
         "contCodUnirIrrf": null, "contDireitoFerias": 1, "contSindicalizado": "N", "usuario": 1,
         "datacadastro": "02/01/2024", "contHorasDiarias": 8.0, "contRegime": 1, "cdConvenioAberConta": null,
         "contDireitoFeriasEletivo": null, "contMolestiaGrave": null, "contEquivalencia": null,
         "contPermitirComplemento": null, "contVisualisarAlerta": null, "contVencPeriodo": null,
         "pensaoMatriculaGerador": null, "pensaoSexoGerador": null, "notUseMesCivil": null, "baseSalarial": null,
         "sindicatoId": null, "contCodigoBancoConvenio": null, "contCntrPrevRegime": null, "abonoParidade": null,
         "irrfIsencao65anos": null, "carAcumIndicativo": null, "carAcumChQtde": null, "laudoSaudeApto": null,
         "quitacaoEleitoral": null, "penalidadeDisciplinar": null, "tblContratoCargoId": null,
         "ezavodoEnviarDados": null})json"},
    {"lancamentos/tbl_apontamentos", R"json(
         {"id": 1, "matricula": 1, "tipoApontamento": 3, "periodoInicial": "04/03/2024 18:00:00",
         "periodoFinal": "04/03/2024 19:30:00", "status": 1, "tblContrHextraId": 3, "dataCad": "05/03/2024 10:00:00"})json"},
    {"funcaopessoaldiaria", R"json(
         {"codigo": 1, "codcargo": 1, "datadocumento": "01/02/2023", "tipodiaria": 1, "tipodocumento": 1,
         "numdocumento": 15, "anodocumento": 2023, "valordiaria": 180.0, "seqarq": "1", "naturezadiaria": "1",
         "revogada": "N", "usuario": 1, "datamod": "02/01/2024", "datacadastro": "02/01/2024",
         "cfpessdTipovalorperc": 1, "leiCodigo": null, "formadiaria": "1"})json"},
    {"ezavodo/config", R"json(
         {"codUg": 1001, "nome": "Prefeitura Municipal", "cnpj": "11222333000181",
         "nomeUa": "Secretaria de Administração", "nomeUg": "Prefeitura Municipal", "situacao": "A",
         "dataInicio": "01/01/2024", "dataTermino": "", "tokenHomologacao": "token-de-homologacao",
         "tokenProducao": "token-de-producao", "ambiente": 1})json"},
};

// Cuts the known lead off a base path to get the key used in kRows.
// "api/v2/nimbrel/pyx/tbl_faltas" gives "tbl_faltas", and "api/v2/nimbrel/ezavodo/config" matches
// only the shorter lead and gives "ezavodo/config". The match is case-sensitive, and a trailing
// slash stays in the result, so such a path finds no row.
std::string TableOf(const std::string& ABasePath) {
    // The longer lead has to come first. With the order swapped, "api/v2/nimbrel/pyx/tbl_faltas"
    // would match the shorter lead, give "pyx/tbl_faltas" and miss its row.
    for (const char* lead : {"api/v2/nimbrel/pyx/", "api/v2/nimbrel/"})
        if (ABasePath.rfind(lead, 0) == 0) return ABasePath.substr(std::string(lead).size());
    // A path with neither lead comes back unchanged, so a bare key such as "tbl_faltas" also works
    // as input.
    return ABasePath;
}

}  // namespace

// Looks the row up by its table key and parses its text anew on each call, so a caller may change
// the result without touching the table. The ordered JSON type keeps the members in the order the
// row writes them.
json Example(const std::string& ABasePath) {
    auto row = kRows.find(TableOf(ABasePath));
    // An unknown table gives a JSON null, not an empty object, so a caller can tell "no example"
    // from a row without members. The literals are first parsed here: a syntax error in one shows
    // up as an exception when that table's example is asked for, not when the program is built.
    return row == kRows.end() ? json() : json::parse(row->second);
}

// Goes by the same table key as Example, so the full base path and the bare table name give the
// same answer. The one effect listed mirrors the change requests' controller, which sends its
// notice after the commit; a table whose save gains such an effect needs a line here too.
std::vector<std::string> SaveEffects(const std::string& ABasePath) {
    // A saved change request is announced to the messaging hub.
    if (TableOf(ABasePath) == "solicitacoes_alteracao_web") return {TSwaggerDoc::kExternalSend};
    // An empty list means that the save has no effect to declare beyond its write.
    return {};
}

// May be called from several threads and more than once: the first call does the work, and calls
// made meanwhile wait until it has finished. If a registration throws, the flag stays unset and
// the next call runs the whole list again from the start, so each step has to bear being repeated.
void DescribeDates() {
    static std::once_flag once;
    // The keys of each map are the members' names in the JSON, the same kind of name that the loop
    // over the payloads takes from JsonName. The class name and the member names are plain text
    // here, so a renamed model or member is not caught by the compiler and has to be changed in
    // this list by hand.
    std::call_once(once, [] {
        using S = TDateShape;
        // Texts of date columns, as the lists of the database write them.
        TSwaggerDoc::DescribeDates("TCountTimeModel", {{"datainicio", S::Date}, {"datafim", S::Date}});
        TSwaggerDoc::DescribeDates("THolerithHeader", {{"data_admissao", S::Date}});
        // A month reference has no day: the sample row of funcionariofolha above carries "01/2024"
        // in ref, which the full date shape would describe wrongly.
        TSwaggerDoc::DescribeDates("THolerithDetail", {{"ref", S::Month}});
        TSwaggerDoc::DescribeDates("TFuncionariofolhaModelClass", {{"ref", S::Month}});
        // These two names begin with a small letter and go on in capitals. They are member names,
        // not column names, so the odd spelling has to stay as it is.
        TSwaggerDoc::DescribeDates("THolleithEmployeData",
                                   {{"fUN_DATA_ULTIMO_ACESSO_WEB", S::Date}, {"cONT_DT_ADMISSAO", S::Date}});
        TSwaggerDoc::DescribeDates("TShareVwContrato", {{"contPeriodoAquisitivo", S::Date},
                                                        {"dataEncerramento", S::Date},
                                                        {"contDtAdmissao", S::Date}});
        // The batch and its detail have the same three date members, so one list of shapes serves
        // both classes.
        for (const char* batch : {"TIpcLote", "TIpcLoteDetalhe"})
            TSwaggerDoc::DescribeDates(batch, {{"datamod", S::Date}, {"dtinicio", S::Date}, {"dtfim", S::Date}});
        TSwaggerDoc::DescribeDates("TIpcItemDotacao", {{"dtlancamento", S::Date}});
        TSwaggerDoc::DescribeDates("TIpcItemDotacaoDesconto", {{"datamod", S::Date}});
        // Time columns that the lookup declares as date-times.
        TSwaggerDoc::DescribeDates("TApontamentoFaltasModelClass", {{"horaInicio", S::Time}, {"horaFim", S::Time}});
        // A text column that holds a date as dd/mm/yyyy.
        TSwaggerDoc::DescribeDates("TTblEntidadeModelClass", {{"dataCriacaoEfr", S::Date}, {"dataEncerramentoEfr", S::Date}});
        // The personnel acts' payloads carry the procedures' texts, dates (the texts their models declare of the
        // date sub type, NB_FIELD_DATE) as eZavodo takes them.
        for (const auto* family : TAtosPessoalFamilies::Product())
            for (const TModelMeta* payload : family->Documents()) {
                // Gathers all date members of one payload first, because DescribeDates takes a
                // class name together with its whole map of shapes.
                std::map<std::string, TDateShape> shapes;
                for (const auto& f : payload->Fields)
                    if (f.Kind == TFieldKind::String && f.Props && f.Props->FieldSubType == fstDate)
                        shapes[f.JsonName] = S::IsoDate;
                // A payload without such a field is left out rather than registered with an empty
                // map.
                if (!shapes.empty()) TSwaggerDoc::DescribeDates(payload->ClassName, shapes);
            }
    });
}

}  // namespace entity_document
