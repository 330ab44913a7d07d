// TIpcItemDotacaoDesconto: one deduction of a payroll-to-accounting batch per reduced code
// (IPC_ITEM_DOTACAO_DESCONTO); CODIGO is its key, numbered by the database.
#pragma once

#include "src/Model/ipcListBase.h"

// Carries one deduction between its DAO and the JSON answers, owned by a list or by a
// TIpcLoteDetalhe. Unlike an item it holds no idsistema or tplote, so its link to a batch is
// cdlote with ano and ent_codigo, the values its DAO deletes by.
class TIpcItemDotacaoDesconto : public TModelBase {
    // The reduced code is codreduzido here, in member and key alike, whereas the item has
    // cod_reduzido and "codReduzido"; code handling both must not mix them.
    NB_MODEL(TIpcItemDotacaoDesconto, NoTable().Unit("src.Model.ipc_item_dotacao_descontoClass"))
    NB_FIELD_JSON(int32_t, ano, NoFlags, "ano")
    NB_FIELD_JSON(int32_t, ano_contabil, NoFlags, "anoContabil")
    NB_FIELD_JSON(int32_t, cdlote, NoFlags, "cdlote")
    NB_FIELD_JSON(int32_t, codigo, NoFlags, "codigo")
    NB_FIELD_JSON(int32_t, codreduzido, NoFlags, "codreduzido")
    NB_FIELD_JSON(int32_t, cod_conta_corrente, NoFlags, "codContaCorrente")
    NB_FIELD_JSON(std::string, datamod, NoFlags, "datamod")
    NB_FIELD_JSON(int32_t, ent_codigo, NoFlags, "entCodigo")
    NB_FIELD_JSON(int32_t, mes, NoFlags, "mes")
    NB_FIELD_JSON(int32_t, mes_contabil, NoFlags, "mesContabil")
    NB_FIELD_JSON(int32_t, tce_codigo, NoFlags, "tceCodigo")
    NB_FIELD_JSON(int32_t, usuario, NoFlags, "usuario")
    NB_FIELD_JSON(double, valor, NoFlags, "valor")
};

using TIpcItemDotacaoDescontoArrayList = TIpcArrayList<TIpcItemDotacaoDesconto>;
