#include "src/v2/Model/tbl_contr_hextraClass.h"

NIMBREL_MODEL_DEFINE(TTblContrHextraModelClass,
                     TModelMeta::Table("TBL_CONTR_HEXTRA")
                         .Matches("MES, ANO, TIPO, COD_CONTR ")
                         .Field(NB(Fid), "id", Pk, fstInteger)
                         .Field(NB(Ftbl_flpagto_id), "tblFlpagtoId", Fk, fstInteger)
                         .Field(NB(Fmes), "mes", Fk | Required, fstInteger)
                         .Field(NB(Fano), "ano", Fk | Required, fstInteger)
                         .Field(NB(Ftipo), "tipo", Fk | Required, fstInteger)
                         .Field(NB(Fcod_contr), "codContr", Fk | Required, fstInteger)
                         .Field(NB(Fqtdhoras), "qtdhoras", NoFlags, fstDouble)
                         .Field(NB(Fqtdhoras50), "qtdhoras50", NoFlags, fstDouble)
                         .Field(NB(Fqtdhoras60), "qtdhoras60", NoFlags, fstDouble)
                         .Field(NB(Fqtdhoras70), "qtdhoras70", NoFlags, fstDouble)
                         .Field(NB(Fqtdhoras75), "qtdhoras75", NoFlags, fstDouble)
                         .Field(NB(Fqtdhoras80), "qtdhoras80", NoFlags, fstDouble)
                         .Field(NB(Fqtdhoras85), "qtdhoras85", NoFlags, fstDouble)
                         .Field(NB(Fqtdhoras90), "qtdhoras90", NoFlags, fstDouble)
                         .Field(NB(Fqtdhoras95), "qtdhoras95", NoFlags, fstDouble)
                         .Field(NB(Fqtdhoras100), "qtdhoras100", NoFlags, fstDouble)
                         .Field(NB(Fqtdhorasnot), "qtdhorasnot", NoFlags, fstDouble)
                         .Field(NB(Fpgthoras), "pgthoras", NoFlags, fstDouble)
                         .Field(NB(Fpgthoras50), "pgthoras50", NoFlags, fstDouble)
                         .Field(NB(Fpgthoras60), "pgthoras60", NoFlags, fstDouble)
                         .Field(NB(Fpgthoras70), "pgthoras70", NoFlags, fstDouble)
                         .Field(NB(Fpgthoras75), "pgthoras75", NoFlags, fstDouble)
                         .Field(NB(Fpgthoras80), "pgthoras80", NoFlags, fstDouble)
                         .Field(NB(Fpgthoras85), "pgthoras85", NoFlags, fstDouble)
                         .Field(NB(Fpgthoras90), "pgthoras90", NoFlags, fstDouble)
                         .Field(NB(Fpgthoras95), "pgthoras95", NoFlags, fstDouble)
                         .Field(NB(Fpgthoras100), "pgthoras100", NoFlags, fstDouble)
                         .Field(NB(Fpgthorasnot), "pgthorasnot", NoFlags, fstDouble)
                         .Field(NB(Fcalc_horas_adicional), "calcHorasAdicional", NoFlags, fstInteger)
                         .Field(NB(Fpercentual_adicional_noturno), "percentualAdicionalNoturno", NoFlags, fstDouble)
                         .Field(NB(Fcompetencia_geradora), "competenciaGeradora", NoFlags, fstDate)
                         .Field(NB(Fcompetencia_pagto), "competenciaPagto", NoFlags, fstDate)
                         .Field(NB(Ffixa), "fixa", NoFlags, fstInteger)
                         .Field(NB(Fusuario), "usuario", NoFlags, fstInteger)
                         .Field(NB(Fdatacadastro), "datacadastro", NoFlags, fstDate)
                         .Field(NB(Fdatamod), "datamod", NoFlags, fstDate)
                         .Field(NB(Fapontamento), "apontamento", NoFlags, fstInteger))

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
