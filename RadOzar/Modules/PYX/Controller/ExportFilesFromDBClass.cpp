#include "RadOzar/Modules/PYX/Controller/ExportFilesFromDBClass.h"

#include "RadOzar/Modules/PYX/LibraryClass.h"
#include "platform/text/BrFormat.h"

#include "platform/text/TextUtil.h"

#include <cmath>
#include <stdexcept>

using platform::text::Trim;

namespace {
TDateTime TimeOfDay(TDateTime AValue) { return AValue - std::floor(AValue); }
std::string Key(const TExportFilesFromDB& M) { return M.FTAB_ORIGEM + ":" + M.FLEI_CODIGO; }
}  // namespace

TExportFilesFromDBController::TExportFilesFromDBController(IConnectionPtr AConnection)
    : FExportDAO(AConnection), FPYX_LEIDAO(AConnection), FPUBLICACAO_CONCURSODAO(AConnection) {}

int32_t TExportFilesFromDBController::NextID(TTypeListTable ATable) {
    if (ATable == TTypeListTable::tltLei) return FPYX_LEIDAO.NextID();
    if (ATable == TTypeListTable::tltPublicacaoConcurso) return FPUBLICACAO_CONCURSODAO.NextID();
    return 0;
}

bool TExportFilesFromDBController::LoadByID(TTypeListTable ATable, int32_t AID) {
    FModel = FExportDAO.LoadByID(ATable, AID);
    return FModel && FModel->FID > 0;
}

void TExportFilesFromDBController::GetTotalsYearMonth() { FList = FExportDAO.GetTotalsYearMonth(); }

void TExportFilesFromDBController::UpdateProcessTimes(TExportFilesFromDBControllerParams& R, TDateTime S0, TDateTime T0) {
    try {
        R.TimeAction = TimeOfDay(TBrFormat::Now()) - TimeOfDay(S0);
        R.TimeTotal = (T0 - std::floor(T0)) + (R.TimeAction - std::floor(R.TimeAction));
        const long long elapsed = static_cast<long long>(R.TimeTotal * 86400000.0) / 1000;
        const long long done = static_cast<long long>(R.RecordsTotal) * (R.ProcessNumber - 1) + R.RecordNow;
        if (done <= 0) return;
        const double per = static_cast<double>(elapsed) / static_cast<double>(done);
        long long rest = static_cast<long long>(static_cast<double>(R.RecordsTotal) * R.ProcessNumberTotal * per - done * per);
        if (rest >= 86400 || rest < 0) rest = 0;
        R.TimeETA = static_cast<double>(rest) / 86400.0;
    } catch (...) {
        // The times are a report only.
    }
}

TExportFilesFromDBControllerParams TExportFilesFromDBController::ExecuteStep(TExportFilesFromDBControllerParams R) {
    using enum TTypeDocAction;
    const TDateTime S0 = TimeOfDay(TBrFormat::Now());
    const TDateTime T0 = R.TimeTotal;
    try {
        for (int32_t i = 0; FList && i < FList->Count(); ++i) {
            R.RecordNow = i + 1;
            UpdateProcessTimes(R, S0, T0);
            R.ProcessError = TTypeProcessError::tpeErrorGeneric;
            TExportFilesFromDB& item = *FList->GetItem(i);
            item.FARQ_NOMEARQPDF = Trim(item.FPDF_NOME);
            TExportFilesFromDB& M = item;
            TRecDocParams D;
            D.Clear();
            TDateTime date = 0;
            if (!TBrFormat::TryStrToDateTime(M.FLEI_DATA, date)) throw std::runtime_error("'" + M.FLEI_DATA + "' is not a valid date");
            for (auto* f : {&D.ServerFilename, &D.LocalFilename}) {
                f->FilenameDatabase = M.FARQ_NOMEARQPDF;
                f->Date = date;
                f->TableName = M.FTAB_NAME;
                f->FilenameDefault = M.FPDF_NOME;
            }
            D.ExportConfigTable = &M;
            D.ExportConfigTableList = FList.get();
            if (R.ActionExecute == tdaSaveBlopToFile) D.DataBlob = FExportDAO.GetBlop(M);
            R.ProcessError = R.ActionExecuteError;
            R.ProcessErrorMessage.clear();
            if (R.ActionExecute == tdaExportUpdateNull && !FUploaded.count(Key(M))) {
                R.ProcessErrorMessage = "O arquivo " + M.FPDF_NOME +
                                        " não foi enviado ao servidor nesta execução; o PDF armazenado foi mantido.";
                return R;
            }
            D = TPYXLibrary::DocsExecuteAction(R.ActionExecute, D);
            if (D.Status != TTypeStatus::tsOK) {
                R.ProcessErrorMessage = D.StatusMessage;
                return R;
            }
            if (R.ActionExecute == tdaUpload) FUploaded.insert(Key(M));
            if (FunctionCallBack) {
                TExportFilesFromDBControllerParams copy = R;
                copy.Sender = this;
                if (FunctionCallBack(copy).ProcessError == TTypeProcessError::tpeErrorCanceled) {
                    R.ProcessError = TTypeProcessError::tpeErrorCanceled;
                    return R;
                }
            }
        }
        R.ProcessError = TTypeProcessError::tpeErrorOK;
    } catch (const std::exception& e) {
        if (R.ProcessError == TTypeProcessError::tpeErrorOK) R.ProcessError = TTypeProcessError::tpeErrorUnknow;
        R.ProcessErrorMessage = e.what();
    }
    return R;
}

TExportFilesFromDBControllerParams TExportFilesFromDBController::Execute(TExportFilesFromDBControllerParams P) {
    using enum TTypeDocAction;
    TExportFilesFromDBControllerParams R = P;
    R.ProcessError = TTypeProcessError::tpeErrorGeneric;
    FUploaded.clear();
    try {
        FList = FExportDAO.GetRecords(R.FilterList);
        R.RecordsTotal = FList ? FList->Count() : 0;
        R.ProcessError = TTypeProcessError::tpeErrorOK;
        R.TimeTotal = 0;
        R.ProcessNumber = 0;
        R.ProcessNumberTotal = int(R.CreateTemp) + int(R.FileSendServer) + int(R.DeleteTemp) +
                               int(R.MarkRecordProcessed) + int(R.SetNullArquivoDB);
        R.ActionExecute = tdaNone;
        struct TStep {
            bool TExportFilesFromDBControllerParams::*Flag;
            TTypeDocAction Action;
            TTypeProcessError Error;
            const char* Text;
        } const steps[] = {
            {&TExportFilesFromDBControllerParams::CreateTemp, tdaSaveBlopToFile, TTypeProcessError::tpeErrorSave,
             ": Criando arquivos temporários (PDF)"},
            {&TExportFilesFromDBControllerParams::FileSendServer, tdaUpload, TTypeProcessError::tpeErrorSend,
             ": Enviando arquivos temporários (PDF) para o servidor"},
            {&TExportFilesFromDBControllerParams::DeleteTemp, tdaDeleteLocal, TTypeProcessError::tpeErrorDelete,
             ": Excluindo arquivos temporários (PDF)"},
            {&TExportFilesFromDBControllerParams::MarkRecordProcessed, tdaExportUpdateInfo, TTypeProcessError::tpeErrorSQL,
             ": Atualizando informações no banco de dados"},
            {&TExportFilesFromDBControllerParams::SetNullArquivoDB, tdaExportUpdateNull, TTypeProcessError::tpeErrorSQL,
             ": Eliminando informação do arquivo (PDF) do banco de dados"}};
        for (const TStep& step : steps) {
            if (!(R.*step.Flag) || R.ProcessError != TTypeProcessError::tpeErrorOK) continue;
            ++R.ProcessNumber;
            R.ProcessingMessage = "Etapa " + std::to_string(R.ProcessNumber) + "/" + std::to_string(R.ProcessNumberTotal) + step.Text;
            R.ActionExecute = step.Action;
            R.ActionExecuteError = step.Error;
            R = ExecuteStep(R);
        }
    } catch (const std::exception& e) {
        if (R.ProcessError == TTypeProcessError::tpeErrorOK) R.ProcessError = TTypeProcessError::tpeErrorUnknow;
        R.ProcessErrorMessage = e.what();
    }
    return R;
}
