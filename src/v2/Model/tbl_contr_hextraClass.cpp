#include "src/v2/Model/tbl_contr_hextraClass.h"

// The row's ID is written as the ID of the row that already holds this month, year, type and contract,
// when there is one, so that UPDATE OR INSERT updating it never changes (or clears) its ID; otherwise the
// body's ID, with null leaving it to the database. A caller's own matching list keeps the plain statement.
std::string TTblContrHextraModelClass::getDDLSave(const std::string& Amathing, const std::string& ARetuning) {
    std::string text = TModelBase::getDDLSave(Amathing, ARetuning);
    if (!Amathing.empty()) return text;
    // The ID is the first column, so its value opens the value list.
    const std::string id = std::to_string(Fid);
    const std::string opening = "   VALUES (      ";
    const size_t at = text.find(opening + id + ", ");
    if (at == std::string::npos) return text;
    const std::string existing =
        "COALESCE((SELECT FIRST 1 H.ID FROM TBL_CONTR_HEXTRA H WHERE H.MES IS NOT DISTINCT FROM " + std::to_string(Fmes) +
        " AND H.ANO IS NOT DISTINCT FROM " + std::to_string(Fano) + " AND H.TIPO IS NOT DISTINCT FROM " +
        std::to_string(Ftipo) + " AND H.COD_CONTR IS NOT DISTINCT FROM " + std::to_string(Fcod_contr) + "), " + id + ")";
    text.replace(at + opening.size(), id.size(), existing);
    return text;
}
