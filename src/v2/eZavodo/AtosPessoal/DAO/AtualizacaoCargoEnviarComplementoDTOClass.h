// The legal texts of a window with their complement position updates: SP_EZAVODO_DTO_ATU_CAR_ENV with the
// complement flag "S", in the order of their law codes, each with the updates ("S") of its law and their
// counts by kind; no documents. Control rows as for the position updates.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/DAO/AtualizacaoCargoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/AtualizacaoCargoEnviarComplementoDTOClass.h"

NB_ATOSPESSOAL_DAO(
    AtualizacaoCargoEnviarComplementoDTO, "SP_EZAVODO_DTO_ATU_CAR_ENV", .Args = {TAtosPessoalArg::Text("S")},
    .Columns = {"LEI_CODIGO", "TIPOTEXTOJURIDICO", "NUMEROTEXTOJURIDICO", "QUANTIDADEREGISTROS",
                "QUANTIDADECARGOSCRIADOS", "QUANTIDADECARGOSATUALIZADOS", "QUANTIDADECARGOSEXTINTOS"},
    .OrderBy = "SEL.LEI_CODIGO",
    .Children = {TAtosPessoalChild::Of(&TModel::FAtualizacaoCargoDTO_Array, TAtualizacaoCargoDTO_DAO::Complemento)},
    .Control = {{.From = "LEI_CODIGO", .To = "PYX_LEI_ID"}},
    .Totals = [](TModelBase& ARow) { TotalizarTiposAtualizacao(static_cast<TModel&>(ARow)); },
    .ControlChildrenWithOwn = true)
