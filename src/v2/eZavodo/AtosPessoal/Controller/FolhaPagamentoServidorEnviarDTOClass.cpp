/*
 * Sends the monthly payroll in the background, one payroll type after another. ThreadExecuteSend
 * installs the progress and pre-send callbacks on the run record, then copies that record for each
 * type and hands the copy to the shared Run. Supplementary types first go through ListFolhaNumeros
 * and get one run per payroll number. The type and number travel in Arrays.ArrInteger, and
 * BuildIniciarEnvioFolhaQuery later completes the start path from the package's envelope. Between
 * runs the work checks whether the server is stopping.
 */
#include "src/v2/eZavodo/AtosPessoal/Controller/FolhaPagamentoServidorEnviarDTOClass.h"

#include "RadOzar/VarsPYXClass.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "platform/text/BrFormat.h"
#include "platform/web/Horse.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/FolhaPagamentoServidorDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/FolhaPagamentoServidorEnviarDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/FolhaPagamentoServidorEnviarDTOClass.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

// Both the initial start path and the base to which the query is added for each package.
const char* const kFolhaStart = "/atosdepessoal/folhapagamento/iniciarEnvio";

// Adapts the shared grouped progress to the callback's signature by adding this family's class
// name.
void FolhaProgress(TParamsAtosPessoal& ASender, TTypeWebSocket ATag, const std::string& AMessage,
                   const std::string& AData) {
    TAtosPessoalController::SendGroupedProgress(ASender, ATag, AMessage, AData,
                                              TFolhaPagamentoServidorEnviarDTO_Controller::Family().ClassName);
}

}  // namespace

// Job points at ThreadExecuteSend, which reads FirstMessage and LastMessage back through Family()
// to open and close the whole sequence.
NB_ATOSPESSOAL_RECORD(FolhaPagamentoServidorEnviarDTO, .Resource = "folhapagamento",
                      .Path = "/atosdepessoal/folhapagamento", .Evento = "FOLHA DE PAGAMENTO", .ThreeStep = true,
                      .Background = true, .Query = TFolhaPagamentoServidorDTO_DAO::Query,
                      // The envelope is the family's own (its DAO's): the document names it alone.
                      .Documented = {TFolhaPagamentoServidorEnviarDTO_Model::Meta},
                      .Window = TAtosPessoalWindow::AfterThresholdWholeMonth,
                      .FirstMessage = "Inicio do envio de todas as folhas de pagamentos.",
                      .LastMessage = "Termino do envio de todas as folhas de pagamentos.",
                      .Job = TFolhaPagamentoServidorEnviarDTO_Controller::ThreadExecuteSend)

const std::vector<TFolhaPagamentoServidorEnviarDTO_Controller::TTipoFolha>&
TFolhaPagamentoServidorEnviarDTO_Controller::Tipos() {
    // The types with PorNumero set (4, 14 and 24) are the same ones BuildIniciarEnvioFolhaQuery
    // tests by number, so a new supplementary type has to be added in both places.
    static const std::vector<TTipoFolha> tipos = {
        {.Tipo = 1, .Key = "fp_normal", .Title = "Folha Normal", .PorNumero = false},
        {.Tipo = 2, .Key = "fp_dec_terceiro", .Title = "Folha Décimo Terceiro", .PorNumero = false},
        {.Tipo = 3, .Key = "fp_ferias", .Title = "Folha Férias", .PorNumero = false},
        {.Tipo = 4, .Key = "fp_suplementar", .Title = "Folha Complementar", .PorNumero = true},
        {.Tipo = 5, .Key = "fp_rescisao", .Title = "Folha Rescisão", .PorNumero = false},
        {.Tipo = 11, .Key = "fp_normal_inativo", .Title = "Folha Normal/Aposentados", .PorNumero = false},
        {.Tipo = 12, .Key = "fp_dec_terceiro_inativo", .Title = "Folha Décimo Terceiro/Aposentados", .PorNumero = false},
        {.Tipo = 14, .Key = "fp_suplementar_inativo", .Title = "Folha Complementar/Aposentados", .PorNumero = true},
        {.Tipo = 21, .Key = "fp_normal_pensionista", .Title = "Folha Normal/Pensionistas", .PorNumero = false},
        {.Tipo = 22, .Key = "fp_dec_terceiro_pensionista", .Title = "Folha Décimo Terceiro/Pensionistas", .PorNumero = false},
        {.Tipo = 24, .Key = "fp_suplementar_pensionista", .Title = "Folha Complementar/Pensionistas", .PorNumero = true},
    };
    return tipos;
}

// Example: a reference in March 2025, type 4, sequence 7, on a version other than V1, gives
// "?anoMes=202503&anoMesCompetenciaFolhaSuplementar=202503&seqFolhaPagamento=7&tipoFolha=4". On
// V1, or for type 1, the second parameter is left out.
void TFolhaPagamentoServidorEnviarDTO_Controller::BuildIniciarEnvioFolhaQuery(TParamsAtosPessoal& ASender) {
    auto& P = ASender.FParams;
    // The cast gives null both for a missing model and for one of another class, and either stops
    // the package before a path is built.
    const auto* envelope = dynamic_cast<const TAtosPessoalModelEx*>(P.DAO.Model);
    if (!envelope) throw std::runtime_error("Dados inválidos.");
    int y, m, d, h, n, s, z;
    TBrFormat::DecodeDateTime(envelope->FREFERENCIA, y, m, d, h, n, s, z);
    char anoMes[16];
    // The month is padded to two digits: 2025 and 3 give "202503", not "20253".
    std::snprintf(anoMes, sizeof anoMes, "%d%02d", y, m);
    std::string query = std::string("?anoMes=") + anoMes;
    const int32_t tipo = envelope->FFOLHA_TIPO;
    if (P.eZavodoVersion != TeZavodoVersion::tevV1 && (tipo == 4 || tipo == 14 || tipo == 24))
        query += std::string("&anoMesCompetenciaFolhaSuplementar=") + anoMes;
    query += "&seqFolhaPagamento=" + std::to_string(envelope->FFOLHA_SEQUENCIA) + "&tipoFolha=" + std::to_string(tipo);
    // Rebuilt from the constant instead of appended to the current value, so a query from an
    // earlier package cannot pile up.
    P.Constants.API_NIMBREL_EXTERNAL_START = kFolhaStart + query;
}

// Works on a copy of the parameters, so the listing tag, the cleared process state and the
// separate connection do not reach the runs that send.
std::vector<int32_t> TFolhaPagamentoServidorEnviarDTO_Controller::ListFolhaNumeros(const TRecParamsAtosPessoal& AParams) {
    TRecParamsAtosPessoal listing = AParams;
    listing.Process.Clear();
    listing.Process.Tag = TFolhaPagamentoServidorEnviarDTO_DAO::kListRecords;
    listing.Process.Error = TTypeProcessError::tpeErrorOK;
    // Checked before the connection is opened, because this runs in the background and must work
    // from a copy of the request, not the live one.
    if (!listing.Request.IsSnapshot()) throw std::runtime_error(atospessoal_texts::kNoRequest);
    listing.Connection = TAtosPessoalController::NewConnection(listing);
    TVarsPYX vars(listing.Connection);
    TFolhaPagamentoServidorEnviarDTO_DAO dao(Family());
    dao.FParams = listing;
    std::vector<int32_t> numbers;
    // With no list the result is empty, and the caller then sends nothing for this type.
    if (auto list = dao.GetList()) {
        for (const auto& item : list->ModelList()) {
            const int32_t n = static_cast<const TAtosPessoalModelEx&>(*item).FFOLHA_NUMERO;
            // A number listed twice is sent once.
            if (std::find(numbers.begin(), numbers.end(), n) == numbers.end()) numbers.push_back(n);
        }
    }
    return numbers;
}

void TFolhaPagamentoServidorEnviarDTO_Controller::ThreadExecuteSend(TRecParamsAtosPessoal AParams,
                                                                    const TAtosPessoalDAOFactory& AFactory) {
    // Set before any copy is made, so that every run, and the points record below, inherits the
    // callbacks and the start path.
    AParams.Events.OnThreadCallback = FolhaProgress;
    AParams.Events.OnPreSendStart = BuildIniciarEnvioFolhaQuery;
    AParams.Constants.API_NIMBREL_EXTERNAL_START = kFolhaStart;
    // The first and last points go out without a group.
    TParamsAtosPessoal points(AParams);
    FolhaProgress(points, TTypeWebSocket::twsStart, Family().FirstMessage, "");
    for (const auto& tipo : Tipos()) {
        // A stopping server sends no further type: the one under way ends (finished or cancelled) first.
        if (TAtosPessoalController::Stopping() || !horse::THorse::IsRunning()) break;
        // A fresh copy for each type keeps the group, title and array of one type from leaking
        // into the next.
        TRecParamsAtosPessoal run = AParams;
        run.Constants.TXT_SUB_GROUP = tipo.Key;
        run.Constants.TXT_SUB_TITLE = tipo.Title;
        if (!tipo.PorNumero) {
            // The second element is the payroll number: 0 for a type sent in a single run, -1
            // while the numbers are being listed, then the real number. Type 4 with numbers 1 and
            // 2 runs as {4, 1} and {4, 2}.
            run.Arrays.ArrInteger = {tipo.Tipo, 0};
            TAtosPessoalController::Run(std::move(run), AFactory, Family().ClassName);
            continue;
        }
        run.Arrays.ArrInteger = {tipo.Tipo, -1};
        try {
            for (int32_t numero : ListFolhaNumeros(run)) {
                // This leaves only the loop over numbers; the same check at the top of the outer
                // loop then ends the types.
                if (TAtosPessoalController::Stopping() || !horse::THorse::IsRunning()) break;
                TRecParamsAtosPessoal one = run;
                one.Arrays.ArrInteger = {tipo.Tipo, numero};
                TAtosPessoalController::Run(std::move(one), AFactory, Family().ClassName);
            }
        } catch (const std::exception& e) {
            // A failed listing or run drops the remaining numbers of this type and is reported
            // under its group, and the loop goes on to the next type.
            run.Process.Error = TTypeProcessError::tpeErrorException;
            TAtosPessoalController::DoThreadCallback(run, TTypeWebSocket::twsSendError,
                                                     "Erro no fim do laço de processo de envio.", e.what());
        }
    }
    // Also reached after a stop, so a client waiting on the hub still gets the closing message.
    FolhaProgress(points, TTypeWebSocket::twsEnd, Family().LastMessage, "");
}
