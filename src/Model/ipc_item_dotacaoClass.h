// TIpcItemDotacao: one budget-allocation item of a payroll-to-accounting batch (IPC_ITEM_DOTACAO). Its
// DAO writes all SQL itself: the model names no table. Dates are texts; a NULL integer is -987654321.
#pragma once

#include "src/Model/ipcListBase.h"

// Carries one item between the item DAO and the JSON answers, with no logic of its own. An item
// stands alone in TIpcItemDotacaoArrayList or inside a TIpcLoteDetalhe, and both own it through a
// unique pointer and write it with TLibRtti::ObjectToJson. It points to its batch by value,
// through cdlote, idsistema, ano and tplote together. All four must therefore match the batch, or
// the DAO's delete by batch will not reach the item.
class TIpcItemDotacao : public TModelBase {
    // Each key is given as text beside its member and does not follow one pattern: cod_reduzido
    // goes out as codReduzido, but dtlancamento and idsistema keep their spelling. A new field
    // needs its key written here too, and changing a key changes the answer's format.
    NB_MODEL(TIpcItemDotacao, NoTable().Unit("src.Model.ipc_item_dotacaoClass"))
    NB_FIELD_JSON(int32_t, ano, NoFlags, "ano")
    NB_FIELD_JSON(int32_t, ano_contabil, NoFlags, "anoContabil")
    NB_FIELD_JSON(int32_t, cditem, NoFlags, "cditem")
    NB_FIELD_JSON(int32_t, cdlote, NoFlags, "cdlote")
    NB_FIELD_JSON(std::string, chave, NoFlags, "chave")
    NB_FIELD_JSON(int32_t, cod_conta_corrente, NoFlags, "codContaCorrente")
    NB_FIELD_JSON(int32_t, cod_genero_desp, NoFlags, "codGeneroDesp")
    NB_FIELD_JSON(int32_t, cod_reduzido, NoFlags, "codReduzido")
    NB_FIELD_JSON(int32_t, competencia, NoFlags, "competencia")
    NB_FIELD_JSON(int32_t, credor, NoFlags, "credor")
    NB_FIELD_JSON(int32_t, desdobramento_fonte, NoFlags, "desdobramentoFonte")
    NB_FIELD_JSON(std::string, dotacao, NoFlags, "dotacao")
    NB_FIELD_JSON(std::string, dtlancamento, NoFlags, "dtlancamento")
    NB_FIELD_JSON(int32_t, ent_codigo, NoFlags, "entCodigo")
    NB_FIELD_JSON(std::string, fol_descricao, NoFlags, "folDescricao")
    NB_FIELD_JSON(int32_t, fol_qtd_func, NoFlags, "folQtdFunc")
    NB_FIELD_JSON(double, fol_valor_bruto, NoFlags, "folValorBruto")
    NB_FIELD_JSON(double, fol_valor_descontos, NoFlags, "folValorDescontos")
    NB_FIELD_JSON(double, fol_valor_liquido, NoFlags, "folValorLiquido")
    NB_FIELD_JSON(std::string, fonte_recurso, NoFlags, "fonteRecurso")
    NB_FIELD_JSON(std::string, historico, NoFlags, "historico")
    NB_FIELD_JSON(int32_t, idsistema, NoFlags, "idsistema")
    NB_FIELD_JSON(int32_t, mes_contabil, NoFlags, "mesContabil")
    NB_FIELD_JSON(int32_t, num_folha, NoFlags, "numFolha")
    NB_FIELD_JSON(int32_t, num_seq, NoFlags, "numSeq")
    NB_FIELD_JSON(int32_t, prov_codigo, NoFlags, "provCodigo")
    NB_FIELD_JSON(std::string, sub_elemento, NoFlags, "subElemento")
    NB_FIELD_JSON(int32_t, tipo_folha, NoFlags, "tipoFolha")
    NB_FIELD_JSON(int32_t, tplote, NoFlags, "tplote")
    NB_FIELD_JSON(double, valor, NoFlags, "valor")
};

using TIpcItemDotacaoArrayList = TIpcArrayList<TIpcItemDotacao>;
