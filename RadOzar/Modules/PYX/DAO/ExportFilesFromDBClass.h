// TExportFilesFromDB_DAO: the documents of the document tables (laws, public-exam notices) through one query
// over all of them, built from the export configuration: totals by year and month, the documents with a
// stored PDF, one document by number, one document's stored PDF, and the updates of a document's row after
// its file was written. Table and column names come from the fixed configuration only; the number of a
// look-up by id is bound, other numbers and texts enter the statements as literals (a number that is no
// integer, or a year-and-month filter of another form, is refused before anything runs).
#pragma once

#include "RadOzar/BlobFieldClass.h"
#include "RadOzar/Modules/PYX/ConstantsClass.h"
#include "RadOzar/Modules/PYX/DAOClass.h"
#include "RadOzar/Modules/PYX/Model/ExportFilesFromDBClass.h"

#include <memory>
#include <string>

class TExportFilesFromDB_DAO : public TPYXDAO<TExportFilesFromDB, TExportFilesFromDB_List> {
public:
    using TPYXDAO::TPYXDAO;

    std::unique_ptr<TExportFilesFromDB> LoadByID(TTypeListTable ATable, int32_t AID);
    std::unique_ptr<TExportFilesFromDB_List> GetTotalsYearMonth();
    // AFilterList: year-and-month texts in quotes, separated by "," ("'202109','202110'"); empty: all.
    std::unique_ptr<TExportFilesFromDB_List> GetRecords(const std::string& AFilterList);
    // The stored PDF of the document, as a field of the DAO's last result set (valid until its next query).
    const TBlobField* GetBlop(const TExportFilesFromDB& AParams);
    bool UpdateInfoArquivos(const TExportFilesFromDB& AParams);
    bool UpdateNullArquivoDB(const TExportFilesFromDB& AParams);

    static std::string GetSQLExportFiles(TTypeListTables ATables, bool AOnlyStored);

private:
    std::unique_ptr<TBlobField> FBlob;
};
