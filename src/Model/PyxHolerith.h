// The whole payslip ({"header": {...}, "detail": [...]}) and the employee data the portal shows beside it.
// The employee data carries no password.
#pragma once

#include "src/Model/PyxHolerithDetail.h"
#include "src/Model/PyxHolerithHeader.h"

#include <memory>

// Joins a payslip's header and lines, both owned, into one JSON object; a separate flat model
// holds the employee data.
class THolerith : public TJsonSerializable {
public:
    std::unique_ptr<THolerithHeader> FHeader;
    THolerithDetails Fdetail;

    // Takes ownership and frees any header set before; passing null leaves the payslip without
    // one.
    void SetHeader(std::unique_ptr<THolerithHeader> AValue) { FHeader = std::move(AValue); }
    void Setdetail(THolerithDetails AValue) { Fdetail = std::move(AValue); }

    TJSONValue ToJSONObject() const override {
        // Without a header an empty object is written, so readers find an object under "header" in
        // either case.
        return TJSONValue{{"header", FHeader ? FHeader->ToJson() : TJSONValue::object()},
                          {"detail", HolerithDetailsJson(Fdetail)}};
    }
};

class THolleithEmployeData : public TModelBase {
    // The JSON names are spelled out, with only the first letter in lower case: FUN_CODIGO goes
    // out as fUN_CODIGO. Renaming a member leaves its key unchanged.
    NB_MODEL(THolleithEmployeData, NoTable())
    NB_FIELD_JSON(std::string, FUN_CPF_N, NoFlags, "fUN_CPF_N")
    NB_FIELD_JSON(std::string, FUN_DATA_ULTIMO_ACESSO_WEB, NoFlags, "fUN_DATA_ULTIMO_ACESSO_WEB")
    NB_FIELD_JSON(int32_t, FUN_CODIGO, NoFlags, "fUN_CODIGO")
    NB_FIELD_JSON(int32_t, CONT_CODIGO, NoFlags, "cONT_CODIGO")
    NB_FIELD_JSON(std::string, SEC_DESCRICAO, NoFlags, "sEC_DESCRICAO")
    NB_FIELD_JSON(std::string, CONT_DT_ADMISSAO, NoFlags, "cONT_DT_ADMISSAO")
    NB_FIELD_JSON(std::string, FUN_NOME, NoFlags, "fUN_NOME")
};
