// TExportFilesFromDBController: the export DAO and the DAOs of the two document tables on one connection,
// with a current model or list of each: the next number of a table, one document's export record and the
// updates of its row, the export rows of a run and new items among them, the save and delete of a law or a
// notice (never writing its stored PDF), the SICAP readers of both tables, and a document's load by key
// and digest update. Where a member says that a model or list becomes the result, a result of none leaves
// a fresh empty model (an empty list) there. One caller and one thread; errors of the DAOs pass through.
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

// A scratch record of one exported file (filled by the personnel-acts document code).
struct TExportRecFile {
    int32_t ID = -1;
    const TBlobField* Blob = nullptr;
    TDateTime Date = 0;
    bool FoundServer = false;
    std::string Filename, Hash, Other;
    bool Searchable = false;

    void Clear() { *this = TExportRecFile(); }
};

class TExportFilesFromDBController {
public:
    explicit TExportFilesFromDBController(IConnectionPtr AConnection);

    IConnectionPtr Connection() const { return FConnection; }
    // The controller's connection, handed to the export, law and notice DAOs.
    void SetConnection(IConnectionPtr AConnection);

    // tltLei: the next law code; tltPublicacaoConcurso: the next notice sequence; any other kind: 0.
    int32_t NextID(TTypeListTable ATable);
    // Loads the export record of one document into ExportFilesFromDB_Model; whether one with ID > 0 exists.
    bool LoadByID(TTypeListTable ATable, int32_t AID);
    bool UpdateInfoArquivos(const TExportFilesFromDB& AParams) { return FExportDAO.UpdateInfoArquivos(AParams); }
    bool UpdateNullArquivoDB(const TExportFilesFromDB& AParams) { return FExportDAO.UpdateNullArquivoDB(AParams); }
    // The export list becomes the totals by year and month (none when there are none).
    void GetTotalsYearMonth();

    // 900000000 plus the number that the hour, minute, second and millisecond of now make written one after
    // the other (without leading zeros); taken again while an item of the export list has it.
    int32_t GetNewID();
    // The export model becomes a copy of the export list's item with ID AID (AID > 0), or of a new item
    // appended to the list with ID GetNewID() (AID -1), AID (AID > 0 without an item) or 0 (any other AID).
    void GetNewItem(int32_t AID);

    // tltLei: saves the law model; tltPublicacaoConcurso: the notice model; any other kind: False. The
    // stored PDF of the row is never written by these saves.
    bool SaveDoc(TTypeListTable ATable);
    // tltLei: deletes the law AID; tltPublicacaoConcurso: the notice AID; any other kind or an AID below 1:
    // False.
    bool DeleteDoc(TTypeListTable ATable, int32_t AID);

    // The SICAP readers of SICAP_XML_Model: the procedure-row list becomes the result; whether it has items.
    bool LoadSICAP_XML_PLANOCARGO(bool AFormatXML);
    bool LoadSICAP_XML_ADMISSAO(bool AFormatXML);
    bool LoadSICAP_XML_VACANCIA(bool AFormatXML);
    bool LoadSICAP_XML_FOLHAPAGAMENTO(bool AFormatXML);
    bool LoadSICAP_XML_CONCURSO(bool AFormatXML);
    // The law (notice) model becomes the DAO's load by the key of the current one; whether a law with
    // LEI_CODIGO > 0 (a notice with SEQUENCIA > 0) was found.
    bool LoadByKeyPYX_LEI();
    bool LoadByKeyPUBLICACAO_CONCURSO();
    // The DAO's digest update of the current law (notice) model.
    bool UpdateHashPYX_LEI() { return FPYX_LEIDAO.UpdateHash(*FPYX_LEIModel); }
    bool UpdateHashPUBLICACAO_CONCURSO() { return FPUBLICACAO_CONCURSODAO.UpdateHash(*FPUBLICACAO_CONCURSOModel); }

    // The export run over the documents with a stored PDF, in up to five steps (write the local files, hand
    // them to the repository, delete them, record the file in the rows, clear the stored PDFs), reported to
    // FunctionCallBack after each document. A stored PDF is cleared only for a document whose file this run
    // handed to the repository.
    TExportFilesFromDBControllerParams Execute(TExportFilesFromDBControllerParams AParams);
    TExportFilesFromDBControllerCallBack FunctionCallBack;

    TExportFilesFromDB* ExportFilesFromDB_Model() const { return FModel.get(); }
    TExportFilesFromDB_List* ExportFilesFromDB_List() const { return FList.get(); }
    TExportFilesFromDB_DAO& ExportDAO() { return FExportDAO; }
    TSICAP_XML* SICAP_XML_Model() const { return FSICAP_XML_Model.get(); }
    TSICAP_XML_List* SICAP_XML_List() const { return FSICAP_XML_List.get(); }
    TPYX_LEIModel* PYX_LEIModel() const { return FPYX_LEIModel.get(); }
    TPYX_LEIModel_List* PYX_LEIList() const { return FPYX_LEIModel_List.get(); }
    TPUBLICACAO_CONCURSOModel* PUBLICACAO_CONCURSOModel() const { return FPUBLICACAO_CONCURSOModel.get(); }
    TPUBLICACAO_CONCURSOModel_List* PUBLICACAO_CONCURSOList() const { return FPUBLICACAO_CONCURSOModel_List.get(); }

private:
    TExportFilesFromDBControllerParams ExecuteStep(TExportFilesFromDBControllerParams R);
    static void UpdateProcessTimes(TExportFilesFromDBControllerParams& R, TDateTime S0, TDateTime T0);

    bool SetSICAPList(std::unique_ptr<TSICAP_XML_List> AList);

    IConnectionPtr FConnection;
    std::set<std::string> FUploaded;  // TAB_ORIGEM + ":" + LEI_CODIGO handed to the repository by this run
    TExportFilesFromDB_DAO FExportDAO;
    TPYX_LEIDAO FPYX_LEIDAO;
    TPUBLICACAO_CONCURSODAO FPUBLICACAO_CONCURSODAO;
    std::unique_ptr<TExportFilesFromDB> FModel;
    std::unique_ptr<TExportFilesFromDB_List> FList;
    std::unique_ptr<TSICAP_XML> FSICAP_XML_Model = std::make_unique<TSICAP_XML>();
    std::unique_ptr<TSICAP_XML_List> FSICAP_XML_List = std::make_unique<TSICAP_XML_List>();
    std::unique_ptr<TPYX_LEIModel> FPYX_LEIModel = std::make_unique<TPYX_LEIModel>();
    std::unique_ptr<TPYX_LEIModel_List> FPYX_LEIModel_List = std::make_unique<TPYX_LEIModel_List>();
    std::unique_ptr<TPUBLICACAO_CONCURSOModel> FPUBLICACAO_CONCURSOModel = std::make_unique<TPUBLICACAO_CONCURSOModel>();
    std::unique_ptr<TPUBLICACAO_CONCURSOModel_List> FPUBLICACAO_CONCURSOModel_List =
        std::make_unique<TPUBLICACAO_CONCURSOModel_List>();
};
