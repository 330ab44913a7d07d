// The contracts active on a reference date, as other systems of the product family read them: one
// TShareVwContrato per contract (with its position and base salary), and the list the routes answer as
// {"shareVwContratos": [...]}.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/lib/ReturnDefault.h"

#include <memory>
#include <vector>

// Defines a read-only view of a contract as a model without a table, and the list that carries
// such models to the answer. Each field line ties a column of the DAO's SELECT to a C++ type and a
// JSON key, such as fun_cpf_n to "funCpf". The DAO fills the models from the result rows, and
// ToJSONObject writes them out. The same metadata also feeds the request filter and the API
// definition, so a changed field affects all of these.
class TShareVwContrato : public TModelBase {
    NB_MODEL(TShareVwContrato, NoTable())
    NB_FIELD_JSON(int32_t, cont_cod_agenocivo, NoFlags, "contCodAgenocivo")
    NB_FIELD_JSON(std::string, fun_cpf_n, NoFlags, "funCpf")
    NB_FIELD_JSON(int32_t, codigo_funcionario, NoFlags, "codigoFuncionario")
    NB_FIELD_JSON(std::string, cont_periodo_aquisitivo, NoFlags, "contPeriodoAquisitivo")
    NB_FIELD_JSON(int32_t, dec_parcelado, NoFlags, "decParcelado")
    NB_FIELD_JSON(std::string, data_encerramento, NoFlags, "dataEncerramento")
    NB_FIELD_JSON(int32_t, proj_ativ, NoFlags, "projAtiv")
    NB_FIELD_JSON(std::string, cont_cntr_prev, NoFlags, "contCntrPrev")
    NB_FIELD_JSON(int32_t, codigo_contrato, NoFlags, "codigoContrato")
    NB_FIELD_JSON(int32_t, mes_encerramento, NoFlags, "mesEncerramento")
    NB_FIELD_JSON(std::string, cont_dt_admissao, NoFlags, "contDtAdmissao")
    NB_FIELD_JSON(std::string, fun_sexo, NoFlags, "funSexo")
    NB_FIELD_JSON(std::string, fun_nome, NoFlags, "funNome")
    NB_FIELD_JSON(int32_t, ano_encerramento, NoFlags, "anoEncerramento")
    NB_FIELD_JSON(int32_t, cont_cod_categoria, NoFlags, "contCodCategoria")
    NB_FIELD_JSON(int32_t, car_codigo, NoFlags, "carCodigo")
    NB_FIELD_JSON(std::string, car_descricao, NoFlags, "carDescricao")
    NB_FIELD_JSON(double, salario, NoFlags, "salario")
};
using TShareVwContratos = std::vector<std::unique_ptr<TShareVwContrato>>;

// Owns its contracts through unique_ptr, so the list cannot be copied; it is passed around by
// shared_ptr, and the models die with it.
class TShareVwContratoList : public TJsonSerializable {
public:
    TShareVwContratos FShareVwContratos;

    // Returns the vector itself, so adding or removing items through it changes the list.
    TShareVwContratos& PyxCedulaCs() { return FShareVwContratos; }
    int Count() const { return static_cast<int>(FShareVwContratos.size()); }
    // at() checks the range: an index past the end throws std::out_of_range, and so does -1, which
    // becomes a huge size_t. The model can be modified even through a const list.
    TShareVwContrato& Model(int AIndex) const { return *FShareVwContratos.at(static_cast<size_t>(AIndex)); }

    TJSONValue ToJSONObject() const override {
        // Starting from an explicit array makes an empty list come out as [] and not as null.
        TJSONValue items = TJSONValue::array();
        // Each pointer is dereferenced without a test, so the vector must not hold null entries.
        for (auto& m : FShareVwContratos) items.push_back(m->ToJson());
        return TJSONValue{{"shareVwContratos", std::move(items)}};
    }
};
using IShareVwContratoList = std::shared_ptr<TShareVwContratoList>;
