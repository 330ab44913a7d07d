// The exam notices of a window: SP_EZAVODO_DTO_EDT_CON by the request's id, in the order of their notice
// numbers, each with its exam's publication documents in every eZavodo version. A control row per
// acknowledged notice (its exam's CONCURSO_ID) and, only under it, those of its documents.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/DAO/DocumentoAtosPessoalDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/EditalConcursoDTOClass.h"

NB_ATOSPESSOAL_DAO(EditalConcursoDTO, "SP_EZAVODO_DTO_EDT_CON", .Args = {TAtosPessoalArg::Id()},
                   .Columns = {"CONCURSO_ID", "DATAPUBLICACAO", "DATAVALIDADECONCURSO", "NUMEROCONTRATO",
                               "NUMEROEDITAL", "TIPOEDITAL", TAtosPessoalColumn::SelectOnly("QTDEREGISTROSDOCUMENTOS")},
                   .OrderBy = "SEL.NUMEROEDITAL",
                   .Children = {TAtosPessoalChild::Of(&TModel::FDocumentoAtosPessoalDTO_Array,
                                                      TDocumentoAtosPessoalDTO_DAO::Concurso)},
                   .Control = {{.From = "CONCURSO_ID"}}, .ControlChildrenWithOwn = true)
