/*
 * Finds, replaces and removes export entries in their list; the lookups by ID scan from the front,
 * so among duplicate IDs the first one wins.
 */
#include "RadOzar/Modules/PYX/Model/ExportFilesFromDBClass.h"

void TExportFilesFromDB::Clear(bool ARecreate) {
    TPYXModel::Clear(ARecreate);
    ClearLists();
}

void TExportFilesFromDB::ClearLists() { TPYXModel::ClearLists(); }

void TExportFilesFromDB_List::SetItem(int32_t Index, std::unique_ptr<TExportFilesFromDB> Value) {
    Item(Index);  // the range check
    // With three items and Index 1, the new one lands at 3, trades places with the old one and the
    // old one is deleted from 3, so no other item moves.
    const int32_t last = Add(std::move(Value));
    Exchange(Index, last);
    Delete(last);
}

int32_t TExportFilesFromDB_List::GetIndexByID(int32_t AID) const {
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i).FID == AID) return i;
    return -1;
}

TExportFilesFromDB* TExportFilesFromDB_List::GetItemByID(int32_t AID) const {
    const int32_t index = GetIndexByID(AID);
    return index < 0 ? nullptr : &Items(index);
}

bool TExportFilesFromDB_List::DeleteByID(int32_t AID) {
    const int32_t index = GetIndexByID(AID);
    if (index < 0) return false;
    Delete(index);
    return true;
}
