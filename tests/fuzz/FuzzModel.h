// The model that the filter and JSON-fill fuzz targets read: one field of each value kind.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"

class TNbtFuzzModel : public TModelBase {
    NB_MODEL(TNbtFuzzModel, Table("NBT_FUZZ"))
    NB_FIELD(int32_t, codigo, Pk | Required)
    NB_FIELD(std::string, nome, NoFlags)
    NB_FIELD_AS(TDateTime, nascimento, NoFlags, fstDate)
    NB_FIELD(double, salario, NoFlags)
    NB_FIELD(bool, ativo, NoFlags)
    NB_FIELD(int64_t, matricula, NoFlags)
    NB_FIELD(std::string, senha, WriteOnly)
};
