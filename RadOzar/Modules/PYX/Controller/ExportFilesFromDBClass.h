// TExportFilesFromDBController: the export DAO and the DAOs of the two document tables on one connection,
// for one document file action: the next number of a table, one document's export record, and the updates
// of its row.
#pragma once

#include "RadOzar/Modules/PYX/Cadastro/DAO/PUBLICACAO_CONCURSOClass.h"
#include "RadOzar/Modules/PYX/Cadastro/DAO/PYX_LEIClass.h"
#include "RadOzar/Modules/PYX/DAO/ExportFilesFromDBClass.h"

#include <functional>
#include <memory>
#include <set>

// Parameters, progress and outcome of an export run.
struct TExportFilesFromDBControllerParams {
    void* Sender = nullptr;
    int32_t ProcessNumber = 0;
    int32_t ProcessNumberTotal = 0;
    std::string ProcessingMessage;
    TTypeProcessError ProcessError = TTypeProcessError::tpeErrorUnknow;
    std::string ProcessErrorMessage;
    int32_t RecordNow = 0;
    int32_t RecordsTotal = 0;
    TDateTime TimeAction = 0, TimeTotal = 0, TimeETA = 0;
    std::string FilterList;
    std::string PathLocalTemp, PathInServer;
    bool CreateTemp = false, FileSendServer = false, MarkRecordProcessed = false, SetNullArquivoDB = false,
         DeleteTemp = false;
    TTypeDocAction ActionExecute = TTypeDocAction::tdaNone;
    TTypeProcessError ActionExecuteError = TTypeProcessError::tpeErrorUnknow;

    void Clear() { *this = TExportFilesFromDBControllerParams(); }
};

// Progress after each document; a returned tpeErrorCanceled cancels the run.
using TExportFilesFromDBControllerCallBack =
    std::function<TExportFilesFromDBControllerParams(const TExportFilesFromDBControllerParams&)>;

class TExportFilesFromDBController {
public:
    explicit TExportFilesFromDBController(IConnectionPtr AConnection);

    // tltLei: the next law code; tltPublicacaoConcurso: the next notice sequence; any other kind: 0.
    int32_t NextID(TTypeListTable ATable);
    // Loads the export record of one document into ExportFilesFromDB_Model; whether one with ID > 0 exists.
    bool LoadByID(TTypeListTable ATable, int32_t AID);
    bool UpdateInfoArquivos(const TExportFilesFromDB& AParams) { return FExportDAO.UpdateInfoArquivos(AParams); }
    bool UpdateNullArquivoDB(const TExportFilesFromDB& AParams) { return FExportDAO.UpdateNullArquivoDB(AParams); }
    // The export list becomes the totals by year and month (none when there are none).
    void GetTotalsYearMonth();

    // The export run over the documents with a stored PDF, in up to five steps (write the local files, hand
    // them to the repository, delete them, record the file in the rows, clear the stored PDFs), reported to
    // FunctionCallBack after each document. A stored PDF is cleared only for a document whose file this run
    // handed to the repository.
    TExportFilesFromDBControllerParams Execute(TExportFilesFromDBControllerParams AParams);
    TExportFilesFromDBControllerCallBack FunctionCallBack;

    TExportFilesFromDB* ExportFilesFromDB_Model() const { return FModel.get(); }
    TExportFilesFromDB_List* ExportFilesFromDB_List() const { return FList.get(); }
    TExportFilesFromDB_DAO& ExportDAO() { return FExportDAO; }

private:
    TExportFilesFromDBControllerParams ExecuteStep(TExportFilesFromDBControllerParams R);
    static void UpdateProcessTimes(TExportFilesFromDBControllerParams& R, TDateTime S0, TDateTime T0);

    std::set<std::string> FUploaded;  // TAB_ORIGEM + ":" + LEI_CODIGO handed to the repository by this run
    TExportFilesFromDB_DAO FExportDAO;
    TPYX_LEIDAO FPYX_LEIDAO;
    TPUBLICACAO_CONCURSODAO FPUBLICACAO_CONCURSODAO;
    std::unique_ptr<TExportFilesFromDB> FModel;
    std::unique_ptr<TExportFilesFromDB_List> FList;
};
