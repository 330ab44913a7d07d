/*
 * Empties the shared records so that one instance can serve several documents or runs.
 */
#include "RadOzar/Modules/PYX/ConstantsClass.h"

void TRecDocFileStructure::Clear() {
    PathServer.clear();
    PathCustom.clear();
    PathLocal.clear();
    Extension.clear();
    Filename.clear();
    FilenameDatabase.clear();
    FilenameDefault.clear();
    PathLocalFull.clear();
    PathServerFull.clear();
    ServerFullFilename.clear();
    LocalFullFilename.clear();
    Date = 0;
    TableName.clear();
}

// Error goes back to tpeErrorOK, so a cleared record reads as a run without failure.
void TRecParamsProcess::Clear() {
    Number = 0;
    NumberTotal = 0;
    Detail.clear();
    Error = TTypeProcessError::tpeErrorOK;
    ErrorMessage.clear();
    Tag.clear();
    Occurrences.clear();
    Response.clear();
}
