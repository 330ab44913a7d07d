// The service-time count of an employee: one period per row, and the list the route answers as
// {"countTimeModels": [...]}.
#pragma once

#include "src/Model/ReportField.h"
#include "Zedirivez/lib/ReturnDefault.h"

#include <memory>
#include <vector>

// Carries the periods of a count as owned rows and writes them as one JSON object. Callers append
// rows through CountTimeModels(), which hands out the list's own vector, and ToJSONObject then
// serialises each row in that order. The list is shared through IPyxCountTimelList, so its rows
// live until the last holder lets go.
class TCountTimeModel : public TModelBase {
    NB_MODEL(TCountTimeModel, NoTable())
    NB_REPORT_FIELD(int32_t, anos)
    NB_REPORT_FIELD(int32_t, auxcontrato)
    NB_REPORT_FIELD(int32_t, codcargo)
    NB_REPORT_FIELD(int32_t, dias)
    NB_REPORT_FIELD(int32_t, fun_codigo)
    NB_REPORT_FIELD(int32_t, meses)
    NB_REPORT_FIELD(int32_t, totalano)
    NB_REPORT_FIELD(int32_t, totaldia)
    NB_REPORT_FIELD(int32_t, totaldia_efetivos)
    NB_REPORT_FIELD(int32_t, totalmes)
    NB_REPORT_FIELD(std::string, cargo)
    NB_REPORT_FIELD(std::string, cpf)
    NB_REPORT_FIELD(std::string, datafim)
    NB_REPORT_FIELD(std::string, datainicio)
    NB_REPORT_FIELD(std::string, discriminacao)
    NB_REPORT_FIELD(std::string, nome)
    NB_REPORT_FIELD(std::string, rg_num)
    NB_REPORT_FIELD(std::string, rg_ser)
    NB_REPORT_FIELD(std::string, total_tempo)
};
using TCountTimeModels = std::vector<std::unique_ptr<TCountTimeModel>>;

class TPyxCountTimelList : public TJsonSerializable {
public:
    TCountTimeModels FCountTimeModels;
    TCountTimeModels& CountTimeModels() { return FCountTimeModels; }

    TJSONValue ToJSONObject() const override {
        TJSONValue items = TJSONValue::array();
        // Each row must be a real object, as a null pointer would be dereferenced here.
        for (auto& m : FCountTimeModels) items.push_back(m->ToJson());
        // The key is written even for an empty list, giving {"countTimeModels": []}.
        return TJSONValue{{"countTimeModels", std::move(items)}};
    }
};
using IPyxCountTimelList = std::shared_ptr<TPyxCountTimelList>;
