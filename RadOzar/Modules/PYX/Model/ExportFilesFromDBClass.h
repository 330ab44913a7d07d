// TExportFilesFromDB: one table whose rows keep PDF files in a blob column (a configuration entry, ID -1),
// or one stored file found in such a table; and its list, which owns its items.
#pragma once

#include "RadOzar/Modules/PYX/ModelClass.h"

class TExportFilesFromDB : public TPYXModel {
    NB_MODEL_EXTENDS(TExportFilesFromDB, TPYXModel, NoTable().Unit("RadOzar.Modules.PYX.Model.ExportFilesFromDBClass"))
    NB_FIELD(int32_t, ID, NoFlags)
    NB_FIELD(std::string, TAB_ORIGEM, NoFlags)
    NB_FIELD(std::string, TAB_NAME, NoFlags)
    NB_FIELD(std::string, TAB_PREFIXO, NoFlags)
    NB_FIELD(std::string, RELACIONADO, NoFlags)
    NB_FIELD(std::string, NOTNULL, NoFlags)
    NB_FIELD(std::string, FIELD_LEI, NoFlags)
    NB_FIELD(std::string, FIELD_DATA, NoFlags)
    NB_FIELD(std::string, FIELD_PDF, NoFlags)
    NB_FIELD(std::string, PDF_NOME, NoFlags)
    NB_FIELD(std::string, LEI_CODIGO, NoFlags)
    NB_FIELD(std::string, LEI_DATA, NoFlags)
    NB_FIELD(std::string, LEI_ANO, NoFlags)
    NB_FIELD(std::string, LEI_MES, NoFlags)
    NB_FIELD(int32_t, LEI_TOTAL, NoFlags)
    NB_FIELD(std::string, ARQ_NOMEARQPDF, NoFlags)
    NB_FIELD(std::string, ARQ_REPOSITORIO, NoFlags)

public:
    TExportFilesFromDB() { Initialize(); }
    // The inherited reset, then ClearLists once more (the model holds no lists).
    void Clear(bool ARecreate) override;
    void ClearLists() override;
    // Sender viewed as an export entry (no copy, no check).
    static TExportFilesFromDB* GetModel(TMetaObject* Sender) { return static_cast<TExportFilesFromDB*>(Sender); }
};

class TExportFilesFromDB_List : public TPYXModel_List<TExportFilesFromDB> {
public:
    TExportFilesFromDB* GetItem(int32_t Index) const { return &Items(Index); }
    // Replaces the item at Index, freeing the one it held; raises the list's range error outside it.
    void SetItem(int32_t Index, std::unique_ptr<TExportFilesFromDB> Value);
    // The first index whose item has that ID, scanning from 0; -1 when none.
    int32_t GetIndexByID(int32_t AID) const;
    // That item, or nullptr.
    TExportFilesFromDB* GetItemByID(int32_t AID) const;
    // Removes (and frees) that item; whether one was found.
    bool DeleteByID(int32_t AID);
};
