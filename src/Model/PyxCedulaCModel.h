// The annual income statement ("cédula C") of one employee and year, and its deduction lines (eSocial
// S-1210: health plans of the holder and dependants, alimony). Currency amounts are doubles.
#pragma once

#include "src/Model/ReportField.h"
#include "Zedirivez/lib/ReturnDefault.h"

#include <memory>
#include <vector>

// Holds one statement and its deduction lines as a small owned tree and turns it into a single
// JSON object. The scalar fields are declared through the report macros and go out by ToJson,
// while the lines sit in a plain vector beside them. TPyxCedulaCJson joins the two: it writes the
// fields first and then adds the lines under their own key. The statement is read when
// ToJSONObject runs, so lines added after wrapping but before that call still appear.
class TPyxCedulaCDetalhe : public TModelBase {
    NB_MODEL(TPyxCedulaCDetalhe, NoTable())
    NB_REPORT_FIELD(std::string, movimento)
    NB_REPORT_FIELD(std::string, tipo)
    NB_REPORT_FIELD(std::string, cnpj)
    NB_REPORT_FIELD(std::string, cpf)
    NB_REPORT_FIELD(std::string, nome)
    NB_REPORT_FIELD(double, valor)
};
using TPyxCedulaCDetalhes = std::vector<std::unique_ptr<TPyxCedulaCDetalhe>>;

// In answers: the fields below, then "detalhes" (the deduction lines).
class TPyxCedulaC : public TModelBase {
    NB_MODEL(TPyxCedulaC, NoTable())
    NB_REPORT_FIELD(double, contr_previdencia_oficial)
    NB_REPORT_FIELD(double, contr_previdencia_privada)
    NB_REPORT_FIELD(double, decimo_terceiro)
    NB_REPORT_FIELD(double, decimo_terceiro_irrf)
    NB_REPORT_FIELD(double, diaria_ajuda_custo)
    NB_REPORT_FIELD(double, imposto_retido)
    NB_REPORT_FIELD(double, indenizacao_rescisao)
    NB_REPORT_FIELD(double, lucro_dividendo)
    NB_REPORT_FIELD(double, outros)
    NB_REPORT_FIELD(double, parc_isenta_prov)
    NB_REPORT_FIELD(double, pensao_alimenticia)
    NB_REPORT_FIELD(double, pensao_prov_aposent)
    NB_REPORT_FIELD(double, total_rendimentos)
    NB_REPORT_FIELD(double, valor_titular)
    NB_REPORT_FIELD(double, molestia)
    NB_REPORT_FIELD(double, molestia_13)
    NB_REPORT_FIELD(double, parc_isenta_13)
    NB_REPORT_DATE(dt_indenizacao_rescisao)
    NB_REPORT_FIELD(int32_t, funcionario_id)
    NB_REPORT_FIELD(int32_t, es_codigo)
    NB_REPORT_FIELD(std::string, cpf)
    NB_REPORT_FIELD(std::string, ent_respon_informacao)
    NB_REPORT_FIELD(std::string, funcionario)
    NB_REPORT_FIELD(std::string, natureza_rendimento)
    NB_REPORT_FIELD(std::string, outros_desc)
    NB_REPORT_FIELD(std::string, pagamento_plano_saude)
    NB_REPORT_FIELD(std::string, tipo_contrato)
    NB_REPORT_FIELD(std::string, es_nrinsc)
    NB_REPORT_FIELD(std::string, es_descricao)
    NB_REPORT_FIELD(std::string, list_s1210_i_id)

public:
    // Declared outside the field macros, so the wrapper has to write it itself. The unique
    // pointers make the statement the sole owner of its lines and keep it from being copied.
    TPyxCedulaCDetalhes Fdetalhes;

};

// The statement as the envelope writes it.
class TPyxCedulaCJson : public TJsonSerializable {
public:
    // Only a reference is kept: the statement must outlive this wrapper. A temporary passed here
    // would be gone before ToJSONObject reads it.
    explicit TPyxCedulaCJson(const TPyxCedulaC& AModel) : FModel(AModel) {}
    TJSONValue ToJSONObject() const override {
        TJSONValue out = FModel.ToJson();
        TJSONValue lines = TJSONValue::array();
        // Lines keep their order in the vector, and each pointer must be set since it is
        // dereferenced unchecked. With no lines the key still goes out, as an empty array.
        for (auto& d : FModel.Fdetalhes) lines.push_back(d->ToJson());
        out["detalhes"] = std::move(lines);
        return out;
    }

private:
    const TPyxCedulaC& FModel;
};
