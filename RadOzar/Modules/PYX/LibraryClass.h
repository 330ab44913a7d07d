// TPYXLibrary::DocsExecuteAction: every operation on the file of a law or public-exam notice, on a copy of
// its parameters: the export configuration of the document tables, the names of a document's local and
// repository files, writing its stored PDF to the local file, deleting that file, and recording the file in
// the document's row or clearing the stored PDF. Expected failures come back as Status tsError with a
// text; an exception inside an action is raised again as a plain std::runtime_error.
//
// Paths and the database connection come from the calling thread's framework state (TVarsPYX): the
// repository's document folder (PathInServer, relative to the repository root) and the local temporary
// folder (PathLocalTemp). The transfers to and from the repository perform nothing and report failure.
#pragma once

#include "RadOzar/BlobFieldClass.h"
#include "RadOzar/Modules/PYX/ConstantsClass.h"
#include "RadOzar/Modules/PYX/Model/ExportFilesFromDBClass.h"

#include <cstdint>
#include <string>

struct TRecDocParams {
    int32_t ID = 0;  // 0 or less asks for a new number
    TTypeListTable TypeTable = TTypeListTable::tltNone;
    TTypeListTables TypeTables;
    TRecDocFileStructure LocalFilename;
    TRecDocFileStructure ServerFilename;
    const TBlobField* DataBlob = nullptr;          // not owned
    std::string DataHEX;
    TExportFilesFromDB_List* ExportConfigTableList = nullptr;  // the result of tdaExportConfigTableList: the caller's
    TExportFilesFromDB* ExportConfigTable = nullptr;           // not owned (tdaExportConfigTable: the caller's)
    TTypeStatus Status = TTypeStatus::tsNone;
    std::string StatusMessage;
    bool NotChangeLocalFilename = false;
    bool NotChangeServerFilename = false;

    void Clear();
};

class TPYXLibrary {
public:
    static TRecDocParams DocsExecuteAction(TTypeDocAction AAction, const TRecDocParams& AParams);
    // The text without accents and, with ARemoveExtras, without punctuation and symbols; runs of blanks
    // become one blank.
    static std::string RemoveCaracteresEspeciais(const std::string& AText, bool ARemoveExtras);
    // Whether the current framework user may act freely on documents: access level tanTecnico or
    // tanDesenvolvedor, and the application not in read-only mode (False without current variables).
    static bool IsAccessFree();
    // The export configuration of each kind of the set (tltTodas: every kind), in kind order; a new list.
    static std::unique_ptr<TExportFilesFromDB_List> GetExportConfigTableList(TTypeListTables ATables);

private:
    static TRecDocFileStructure GetDocFileStructure(TRecDocParams& AParams);
    static TRecDocFileStructure FillDocFilePaths(TRecDocFileStructure AFile);
    static bool FileUpload(const std::string& ALocalFullFilename, const std::string& AServerFullFilename);
    static bool FileDownload(const std::string& ALocalFullFilename, const std::string& AServerFullFilename);
};
