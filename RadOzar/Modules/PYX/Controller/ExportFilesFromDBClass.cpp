/*
 * Moves stored PDFs out of the database into the file repository and serves the law and notice
 * forms with loads, saves and SICAP readers. Execute reads the export rows into FList and passes
 * one parameter record by value through ExecuteStep for each chosen step; the record carries the
 * error, the counters and the accumulated time onward. Each step walks the same list items, and
 * FUploaded remembers which documents were sent so that the clearing step can check them. FList is
 * also the list of the totals and of new items, so those calls and a run replace or extend each
 * other's data.
 */
#include "RadOzar/Modules/PYX/Controller/ExportFilesFromDBClass.h"

#include "RadOzar/Modules/PYX/LibraryClass.h"
#include "RadOzar/RttiClass.h"
#include "platform/text/BrFormat.h"

#include "platform/text/TextUtil.h"

#include <cmath>
#include <stdexcept>

using platform::text::Trim;

namespace {
// A TDateTime counts days, so the fraction is the time of day: 45000.75 gives 0.75, which is
// 18:00.
TDateTime TimeOfDay(TDateTime AValue) { return AValue - std::floor(AValue); }
// The table is part of the key because a law and a notice may both have the number 12.
std::string Key(const TExportFilesFromDB& M) { return M.FTAB_ORIGEM + ":" + M.FLEI_CODIGO; }
}  // namespace

// The export model and list start as null and exist only after a load or GetNewItem; the law,
// notice and SICAP models start as empty objects.
TExportFilesFromDBController::TExportFilesFromDBController(IConnectionPtr AConnection)
    : FConnection(AConnection), FExportDAO(AConnection), FPYX_LEIDAO(AConnection), FPUBLICACAO_CONCURSODAO(AConnection) {}

// All three DAOs must change together, or loads and updates of one document would run on different
// connections.
void TExportFilesFromDBController::SetConnection(IConnectionPtr AConnection) {
    FConnection = AConnection;
    FExportDAO.SetConnection(AConnection);
    FPYX_LEIDAO.SetConnection(AConnection);
    FPUBLICACAO_CONCURSODAO.SetConnection(AConnection);
}

int32_t TExportFilesFromDBController::GetNewID() {
    for (;;) {
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
        TBrFormat::DecodeDateTime(TBrFormat::Now(), y, mo, d, h, mi, sec, ms);
        // At 09:05:07.012 the parts join to "95712" and the ID is 900095712. The largest value, at
        // 23:59:59.999, is 1135959999, which still fits in int32_t. Without leading zeros two
        // different times can give the same number, hence the check against the list.
        const int32_t id = std::stoi(std::to_string(h) + std::to_string(mi) + std::to_string(sec) + std::to_string(ms)) +
                           900000000;
        // While the number is taken the loop simply tries again, until the clock has moved on to a
        // free one.
        if (!FList || FList->GetIndexByID(id) < 0) return id;
    }
}

void TExportFilesFromDBController::GetNewItem(int32_t AID) {
    if (!FList) FList = std::make_unique<TExportFilesFromDB_List>();
    TExportFilesFromDB* item = AID > 0 ? FList->GetItemByID(AID) : nullptr;
    if (!item) {
        // An AID of 0 or below -1 looks up nothing, so each such call appends another item with ID
        // 0.
        const int32_t id = AID == -1 ? GetNewID() : AID > 0 ? AID : 0;
        item = FList->New();
        item->FID = id;
    }
    // The model is a clone: edits to it do not reach the item in the list.
    FModel = TRTTIUtils::Clone(*item);
}

bool TExportFilesFromDBController::SaveDoc(TTypeListTable ATable) {
    if (ATable == TTypeListTable::tltLei) return FPYX_LEIDAO.Save(*FPYX_LEIModel, "");
    if (ATable == TTypeListTable::tltPublicacaoConcurso) return FPUBLICACAO_CONCURSODAO.Save(*FPUBLICACAO_CONCURSOModel, "");
    return false;
}

bool TExportFilesFromDBController::DeleteDoc(TTypeListTable ATable, int32_t AID) {
    if (AID < 1) return false;
    if (ATable == TTypeListTable::tltLei) return FPYX_LEIDAO.Delete(AID);
    if (ATable == TTypeListTable::tltPublicacaoConcurso) return FPUBLICACAO_CONCURSODAO.Delete(AID);
    return false;
}

bool TExportFilesFromDBController::SetSICAPList(std::unique_ptr<TSICAP_XML_List> AList) {
    // A null result is turned into an empty list, so SICAP_XML_List() can be used without a null
    // check after any reader. The former list and its items are destroyed here.
    FSICAP_XML_List = AList ? std::move(AList) : std::make_unique<TSICAP_XML_List>();
    return FSICAP_XML_List->Count() > 0;
}

bool TExportFilesFromDBController::LoadSICAP_XML_PLANOCARGO(bool AFormatXML) {
    return SetSICAPList(FPYX_LEIDAO.LoadSICAP_XML_PLANOCARGO_List(*FSICAP_XML_Model, AFormatXML));
}
bool TExportFilesFromDBController::LoadSICAP_XML_ADMISSAO(bool AFormatXML) {
    return SetSICAPList(FPYX_LEIDAO.LoadSICAP_XML_ADMISSAO_List(*FSICAP_XML_Model, AFormatXML));
}
bool TExportFilesFromDBController::LoadSICAP_XML_VACANCIA(bool AFormatXML) {
    return SetSICAPList(FPYX_LEIDAO.LoadSICAP_XML_VACANCIA_List(*FSICAP_XML_Model, AFormatXML));
}
bool TExportFilesFromDBController::LoadSICAP_XML_FOLHAPAGAMENTO(bool AFormatXML) {
    return SetSICAPList(FPYX_LEIDAO.LoadSICAP_XML_FOLHAPAGAMENTO_List(*FSICAP_XML_Model, AFormatXML));
}
bool TExportFilesFromDBController::LoadSICAP_XML_CONCURSO(bool AFormatXML) {
    return SetSICAPList(FPUBLICACAO_CONCURSODAO.LoadSICAP_XML_CONCURSO_List(*FSICAP_XML_Model, AFormatXML));
}

bool TExportFilesFromDBController::LoadByKeyPYX_LEI() {
    // The current model supplies the key and is then replaced, found or not; its other values are
    // lost and pointers from PYX_LEIModel() must be fetched again.
    std::unique_ptr<TPYX_LEIModel> found = FPYX_LEIDAO.LoadByKey(*FPYX_LEIModel);
    FPYX_LEIModel = found ? std::move(found) : std::make_unique<TPYX_LEIModel>();
    return FPYX_LEIModel->FLEI_CODIGO > 0;
}

bool TExportFilesFromDBController::LoadByKeyPUBLICACAO_CONCURSO() {
    std::unique_ptr<TPUBLICACAO_CONCURSOModel> found = FPUBLICACAO_CONCURSODAO.LoadByKey(*FPUBLICACAO_CONCURSOModel);
    FPUBLICACAO_CONCURSOModel = found ? std::move(found) : std::make_unique<TPUBLICACAO_CONCURSOModel>();
    return FPUBLICACAO_CONCURSOModel->FSEQUENCIA > 0;
}

int32_t TExportFilesFromDBController::NextID(TTypeListTable ATable) {
    if (ATable == TTypeListTable::tltLei) return FPYX_LEIDAO.NextID();
    if (ATable == TTypeListTable::tltPublicacaoConcurso) return FPUBLICACAO_CONCURSODAO.NextID();
    return 0;
}

bool TExportFilesFromDBController::LoadByID(TTypeListTable ATable, int32_t AID) {
    // The result is stored as it comes, with no empty model in place of null, so test the return
    // value before using ExportFilesFromDB_Model().
    FModel = FExportDAO.LoadByID(ATable, AID);
    return FModel && FModel->FID > 0;
}

// The items now hold year, month and count instead of documents, and replace the rows of an
// earlier run.
void TExportFilesFromDBController::GetTotalsYearMonth() { FList = FExportDAO.GetTotalsYearMonth(); }

void TExportFilesFromDBController::UpdateProcessTimes(TExportFilesFromDBControllerParams& R, TDateTime S0, TDateTime T0) {
    try {
        R.TimeAction = TimeOfDay(TBrFormat::Now()) - TimeOfDay(S0);
        // T0 is the time used by earlier steps, so repeated calls within a step do not add up.
        // Subtracting the floor repairs a step that crosses midnight: from 0.999 to 0.001
        // TimeAction is -0.998, which counts as 0.002 of a day.
        R.TimeTotal = (T0 - std::floor(T0)) + (R.TimeAction - std::floor(R.TimeAction));
        const long long elapsed = static_cast<long long>(R.TimeTotal * 86400000.0) / 1000;
        // Counts documents over all steps, the current one included. With 10 documents, 2 steps,
        // the fifth document of step 1 and 20 seconds elapsed, done is 5, per is 4 and rest is 10
        // * 2 * 4 - 5 * 4 = 60 seconds.
        const long long done = static_cast<long long>(R.RecordsTotal) * (R.ProcessNumber - 1) + R.RecordNow;
        if (done <= 0) return;
        const double per = static_cast<double>(elapsed) / static_cast<double>(done);
        long long rest = static_cast<long long>(static_cast<double>(R.RecordsTotal) * R.ProcessNumberTotal * per - done * per);
        // An estimate of a day or more, or a negative one, is shown as 0, since TimeETA is a time
        // of day.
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
            // Stands for failures in the preparation, such as an invalid date or a failed blob
            // read; the step's own error code takes over just before the action.
            R.ProcessError = TTypeProcessError::tpeErrorGeneric;
            TExportFilesFromDB& item = *FList->GetItem(i);
            // The generated name replaces the one read from the row, and tdaExportUpdateInfo gets
            // it through this same item.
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
            // The action receives pointers to the list and its item, not copies, so FList must not
            // be replaced while a step runs.
            D.ExportConfigTable = &M;
            D.ExportConfigTableList = FList.get();
            // Read one document at a time, just before the file is written, because the next
            // GetBlop destroys the previous blob object.
            if (R.ActionExecute == tdaSaveBlopToFile) D.DataBlob = FExportDAO.GetBlop(M);
            R.ProcessError = R.ActionExecuteError;
            R.ProcessErrorMessage.clear();
            // Clearing is refused for a document that this run did not upload, so choosing
            // SetNullArquivoDB without FileSendServer stops at the first document and keeps its
            // PDF.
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
            // Recorded only after the action returned tsOK; this entry is what later permits the
            // clearing.
            if (R.ActionExecute == tdaUpload) FUploaded.insert(Key(M));
            if (FunctionCallBack) {
                TExportFilesFromDBControllerParams copy = R;
                copy.Sender = this;
                // The copy carries the step's error code even on success, so a callback may return
                // it unchanged to go on. Only tpeErrorCanceled is looked at; other changes to the
                // copy are dropped. Documents already handled stay as they are.
                if (FunctionCallBack(copy).ProcessError == TTypeProcessError::tpeErrorCanceled) {
                    R.ProcessError = TTypeProcessError::tpeErrorCanceled;
                    return R;
                }
            }
        }
        // Reached only when each document succeeded, or when there were none; this value lets
        // Execute start the next step.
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
    // Uploads of an earlier run must not permit clearing in this one.
    FUploaded.clear();
    try {
        FList = FExportDAO.GetRecords(R.FilterList);
        R.RecordsTotal = FList ? FList->Count() : 0;
        R.ProcessError = TTypeProcessError::tpeErrorOK;
        R.TimeTotal = 0;
        R.ProcessNumber = 0;
        // Only chosen steps are counted, so with three flags set the second one reads "Etapa 2/3".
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
        // The order matters: files are written before they are sent, sent before the local copies
        // are deleted, and the stored PDFs are cleared last. After an error or a cancel the
        // remaining steps are skipped, so nothing is cleared after a failed upload.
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
