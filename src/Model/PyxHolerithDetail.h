// One payslip line, and the list of a payslip's lines ({"holerithDetails": [...]} in answers).
#pragma once

#include "src/Model/ReportField.h"
#include "Zedirivez/lib/ReturnDefault.h"

#include <memory>
#include <vector>

// Models payslip lines and writes them as JSON in two shapes, a bare array and an object holding
// that array. HolerithDetailsJson builds the array for both THolerithDetaillList and the whole
// payslip, so a line looks the same in either answer.
class THolerithDetail : public TModelBase {
    NB_MODEL(THolerithDetail, NoTable())
    NB_REPORT_FIELD(std::string, descricao)
    NB_REPORT_FIELD(std::string, tipo_evento)
    NB_REPORT_FIELD(std::string, ref)
    NB_REPORT_FIELD(int32_t, codigo)
    NB_REPORT_FIELD(int32_t, cont_codigo_contrato)
    NB_REPORT_FIELD(double, valor_provento)
    NB_REPORT_FIELD(double, valor_desconto)
};
using THolerithDetails = std::vector<std::unique_ptr<THolerithDetail>>;

inline TJSONValue HolerithDetailsJson(const THolerithDetails& ADetails) {
    TJSONValue items = TJSONValue::array();
    // Order is kept and pointers must not be null; an empty vector yields [].
    for (auto& d : ADetails) items.push_back(d->ToJson());
    return items;
}

class THolerithDetaillList : public TJsonSerializable {
public:
    THolerithDetails FHolerithDetails;
    // Gives the list's own vector, so lines added through it are owned and written by this list.
    THolerithDetails& HolerithDetails() { return FHolerithDetails; }

    TJSONValue ToJSONObject() const override {
        return TJSONValue{{"holerithDetails", HolerithDetailsJson(FHolerithDetails)}};
    }
};
using IHolerithDetaillList = std::shared_ptr<THolerithDetaillList>;
