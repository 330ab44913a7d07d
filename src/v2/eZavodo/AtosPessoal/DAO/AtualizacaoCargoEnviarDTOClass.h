// The legal texts of a window with their position updates: SP_EZAVODO_DTO_ATU_CAR_ENV in the order of their
// law codes (its complement flag left to the procedure's default), each with the updates ("N") and the
// documents of its law and the counts of the updates by kind. An acknowledged text with a law code above 0
// gets a control row (PYX_LEI_ID), and so do its updates and documents, in one transaction.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/DAO/AtualizacaoCargoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/DocumentoAtosPessoalDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/AtualizacaoCargoEnviarDTOClass.h"

NB_ATOSPESSOAL_DAO(
    AtualizacaoCargoEnviarDTO, "SP_EZAVODO_DTO_ATU_CAR_ENV",
    .Columns = {"LEI_CODIGO", "TIPOTEXTOJURIDICO", "NUMEROTEXTOJURIDICO", "QUANTIDADEREGISTROS",
                "QUANTIDADECARGOSCRIADOS", "QUANTIDADECARGOSATUALIZADOS", "QUANTIDADECARGOSEXTINTOS"},
    .OrderBy = "SEL.LEI_CODIGO",
    .Children = {NB_CHILD(AtualizacaoCargoDTO),
                 TAtosPessoalChild::Of(&TModel::FDocumentoAtosPessoalDTO_Array, TDocumentoAtosPessoalDTO_DAO::Lei)},
    .Control = {{.From = "LEI_CODIGO", .To = "PYX_LEI_ID"}},
    .Totals = [](TModelBase& ARow) { TotalizarTiposAtualizacao(static_cast<TModel&>(ARow)); },
    .ControlChildrenWithOwn = true)
