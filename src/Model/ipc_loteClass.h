// The payroll-to-accounting batches: TIpcLote (one IPC_LOTE row, with the list's computed CHAVE and
// TIPOLOTE), its list, TIpcLoteDetalhe (a batch with its items and deductions) and TIpcLoteDetalheClass
// (the details of a list). Each holder owns what it holds.
#pragma once

#include "src/Model/ipc_item_dotacaoClass.h"
#include "src/Model/ipc_item_dotacao_descontoClass.h"

class TIpcLote : public TModelBase {
    NB_MODEL(TIpcLote, NoTable().Unit("src.Model.ipc_loteClass"))
    NB_FIELD_JSON(int32_t, ano, NoFlags, "ano")
    NB_FIELD_JSON(int32_t, ano_contabil, NoFlags, "anoContabil")
    NB_FIELD_JSON(int32_t, cdlote, NoFlags, "cdlote")
    NB_FIELD_JSON(std::string, datamod, NoFlags, "datamod")
    NB_FIELD_JSON(std::string, dtfim, NoFlags, "dtfim")
    NB_FIELD_JSON(std::string, dtinicio, NoFlags, "dtinicio")
    NB_FIELD_JSON(int32_t, idsistema, NoFlags, "idsistema")
    NB_FIELD_JSON(int32_t, id_config, NoFlags, "idConfig")
    NB_FIELD_JSON(int32_t, mes_contabil, NoFlags, "mesContabil")
    NB_FIELD_JSON(int32_t, qtdtotal, NoFlags, "qtdtotal")
    NB_FIELD_JSON(int32_t, situacao, NoFlags, "situacao")
    NB_FIELD_JSON(int32_t, tplote, NoFlags, "tplote")
    NB_FIELD_JSON(int32_t, usuario, NoFlags, "usuario")
    NB_FIELD_JSON(int32_t, versao_calculo, NoFlags, "versaoCalculo")
    NB_FIELD_JSON(double, vltotal, NoFlags, "vltotal")
    NB_FIELD_JSON(int32_t, ent_codigo, NoFlags, "entCodigo")
    NB_FIELD_JSON(std::string, chave, NoFlags, "chave")
    NB_FIELD_JSON(std::string, tipolote, NoFlags, "tipolote")
};

using TIpcLoteArrayList = TIpcArrayList<TIpcLote>;

// A batch with its items and deductions: {batch members, "paginacao": null, "ipcItemDotacaoArray",
// "ipcItemDotacaoDescontoArray"}.
class TIpcLoteDetalhe : public TIpcLote {
    NB_MODEL_EXTENDS(TIpcLoteDetalhe, TIpcLote, NoTable().Unit("src.Model.ipc_loteClass"))

public:
    std::vector<std::unique_ptr<TIpcItemDotacao>>& ipcItemDotacaoArray() { return FipcItemDotacaoArray; }
    std::vector<std::unique_ptr<TIpcItemDotacaoDesconto>>& ipcItemDotacaoDescontoArray() {
        return FipcItemDotacaoDescontoArray;
    }
    // Appends a new empty model and answers its index.
    int addIpcItemDotacaoArray();
    int addIpcItemDotacaoDescontoArray();
    void clearIpcItemDotacaoArray() { FipcItemDotacaoArray.clear(); }
    void clearIpcItemDotacaoDescontoArray() { FipcItemDotacaoDescontoArray.clear(); }

    TJSONValue ToJSON() const;
    // The same object with "ipcItemDotacaoArray" null, for an answer that writes the items after it.
    TJSONValue ToJSONWithoutItems() const;

private:
    std::vector<std::unique_ptr<TIpcItemDotacao>> FipcItemDotacaoArray;
    std::vector<std::unique_ptr<TIpcItemDotacaoDesconto>> FipcItemDotacaoDescontoArray;
};

// The details of a batch list: {"ipcLoteDetalheArray", "cocCodigoPadrao": 0, "empDataPadrao": ""}.
class TIpcLoteDetalheClass : public TJsonSerializable {
public:
    int addIpcLoteDetalheArray();
    void clearIpcLoteDetalheArray() { FipcLoteDetalheArray.clear(); }
    int Count() const { return static_cast<int>(FipcLoteDetalheArray.size()); }
    TIpcLoteDetalhe& Model(int Aindex) const { return *FipcLoteDetalheArray.at(static_cast<size_t>(Aindex)); }
    int TotalPage() const { return 0; }
    std::vector<std::unique_ptr<TIpcLoteDetalhe>>& ipcLoteDetalheArray() { return FipcLoteDetalheArray; }

    TJSONValue ToJSONObject() const override;

    int32_t FcocCodigoPadrao = 0;
    std::string FempDataPadrao;

private:
    std::vector<std::unique_ptr<TIpcLoteDetalhe>> FipcLoteDetalheArray;
};
