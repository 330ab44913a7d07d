/*
 * Reads the documents of a retirement or pension grant by reusing the file steps of the act
 * documents. The query's hooks only add the error items: the same handler serves the read and the
 * post, because it takes the law from the row and needs nothing from the call.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/DocumentoConcessaoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/DocumentoAtosPessoalDTOClass.h"
#include "Zedirivez/lib/ReturnError.h"

namespace {

// "Lei: " names the row's own law, at the read and at the post alike.
void ConcessaoItems(TReturnError& AItems, const TDocumentoAtosPessoalDTO_Model& ARow, const std::string&) {
    TDocumentoAtosPessoalDTO_DAO::LeiItems(AItems, ARow.FnomeArquivo, std::to_string(ARow.FLEI_CODIGO));
}

void FillConcessao(const TAtosPessoalCall&, TChildItems& ARows) {
    // Names are sought as laws, so in an open TNames scope they share the entries that law
    // documents have left.
    TDocumentoAtosPessoalDTO_DAO::FillFiles(ARows, TTypeListTable::tltLei, ConcessaoItems);
}

void LoadConcessao(TModelBase& ARow) { TDocumentoAtosPessoalDTO_DAO::LoadFile(ARow, ConcessaoItems); }

}  // namespace
#include "src/v2/eZavodo/AtosPessoal/Model/DocumentoConcessaoDTOClass.h"

// The parent row must offer both id columns. No control columns are listed, unlike in the law and
// publication queries.
NB_ATOSPESSOAL_QUERY(DocumentoConcessaoDTO, "SP_EZAVODO_DTO_DOC_CNC",
                     .Args = {TAtosPessoalArg::Parent("EZAVODO_APOSENTADORIA_ID"),
                              TAtosPessoalArg::Parent("EZAVODO_PENSAO_ID")},
                     .Columns = {"EZAVODO_DOC_CONCESSAO_ID", "LEI_CODIGO", "NOMEARQUIVO", "CODIGONATUREZAARQUIVO",
                                 "ARQUIVO", "EXT_LEI_CODIGO", "EXT_LEI_DATAPUBLICACAO", "EXT_ARQ_REPOSITORIO",
                                 "EXT_ARQ_NOMEARQPDF", "EXT_LEI_HASH_ARQUIVO"},
                     .OrderBy = "SEL.EXT_ARQ_NOMEARQPDF", .AfterFill = FillConcessao, .LoadFile = LoadConcessao,
                     .ReleaseFile = TDocumentoAtosPessoalDTO_DAO::ReleaseFile)
