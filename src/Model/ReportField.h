// One field line of the payroll report models: the JSON key is the field's own name (the column), with
// no camel case, as the report front-ends read it.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"

#define NB_REPORT_FIELD(type, name) NB_FIELD_JSON(type, name, NoFlags, #name)
#define NB_REPORT_DATE(name) NB_FIELD_EX(double, name, NoFlags, fstDate, #name, nullptr)
