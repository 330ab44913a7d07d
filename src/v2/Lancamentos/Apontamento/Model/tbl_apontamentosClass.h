// TBL_APONTAMENTOS: the time entries of employment contracts. One row is one absence (TIPO 0 whole days,
// 1 half a day, 2 hours) or one block of overtime (TIPO 3 to 12, one per rate column of the month's
// overtime row). MATRICULA is the contract code. INICIO, FIM and DATACAD are date-times as text in the
// server's format ("31/03/2024 23:59:59"). TBL_FALTAS_ID and TBL_CONTR_HEXTRA_ID link the entry to the
// absence row or the overtime row it produced (no value: none). DATAMOD is never shown nor written.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/Horse/model/ModelList.h"

class TTblApontamentosModelClass : public TModelBase {
    NB_MODEL(TTblApontamentosModelClass, Table("TBL_APONTAMENTOS"))
    NB_FIELD_EX(int32_t, ID, Pk | Required, fstInteger, "id", nullptr)
    NB_FIELD_EX(int32_t, MATRICULA, Fk | Required | Unset, fstInteger, "matricula", nullptr)
    NB_FIELD_EX(int32_t, TIPO, Required, fstInteger, "tipoApontamento", nullptr)
    NB_FIELD_EX(std::string, INICIO, Required, fstDateTime, "periodoInicial", nullptr)
    NB_FIELD_EX(std::string, FIM, Required, fstDateTime, "periodoFinal", nullptr)
    NB_FIELD_EX(double, QUANTIDADE, NoFlags, fstDouble, "quantidade", nullptr)
    NB_FIELD_EX(int32_t, STATUS, Required, fstInteger, "status", nullptr)
    NB_FIELD_EX(int32_t, TBL_CONTR_HEXTRA_ID, Unset, fstInteger, "tblContrHextraId", nullptr)
    NB_FIELD_EX(int32_t, TBL_FALTAS_ID, Unset, fstInteger, "tblFaltasId", nullptr)
    NB_FIELD_EX(int32_t, USUARIO, Fk | Unset, fstInteger, "usuario", nullptr)
    NB_FIELD_EX(std::string, DATACAD, Required, fstDateTime, "dataCad", nullptr)
    NB_FIELD_EX(std::string, DATAMOD, NotMarshalled, fstDateTime, "dataMod", nullptr)
};

using TTblApontamentosArrayListClass = TModelList<TTblApontamentosModelClass>;
