/*
 * Reads act documents for laws and exam publications and supplies the PDF of rows that have none
 * in the database. A query's AfterFill hook finds each PDF and keeps its path in the row; later
 * LoadFile puts a mark for that file in Farquivo, and ReleaseFile drops it. FEXT_ARQ_CAMINHO ties
 * these steps together: while it is empty, the last two leave the row alone. Names already found
 * are shared through a thread-local map that exists only while a TNames scope is open.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/DocumentoAtosPessoalDTOClass.h"

#include "RadOzar/Modules/PYX/LibraryClass.h"
#include "Zedirivez/Horse/ezavodo/ezavodo_configControllerClass.h"
#include "Zedirivez/lib/ReturnError.h"
#include "src/v2/eZavodo/AtosPessoal/PostFilesClass.h"

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {

// Both raised and compared: ConcursoItems picks its wording by matching a failure's message
// against this exact text.
const char* const kDocumentNotFound = "O Arquivo informado não é válido";

// The names of the open TNames scope of this thread, by document kind and number.
thread_local std::unique_ptr<std::map<std::pair<int, int32_t>, std::string>> tNames;

const TModelMeta& ActDocumentMeta() { return TDocumentoAtosPessoalDTO_Model::Meta(); }

void FillLei(const TAtosPessoalCall& ACall, TChildItems& ARows) {
    // The first argument is the parent's LEI_CODIGO, as Lei() declares it; a call without
    // arguments is reported as law 0.
    const std::string law = std::to_string(ACall.Args.empty() ? 0 : ACall.Args[0]);
    TDocumentoAtosPessoalDTO_DAO::FillFiles(
        ARows, TTypeListTable::tltLei,
        [&law](TReturnError& AItems, const TDocumentoAtosPessoalDTO_Model& ARow, const std::string&) {
            TDocumentoAtosPessoalDTO_DAO::LeiItems(AItems, ARow.FnomeArquivo, law);
        });
}

void FillConcurso(const TAtosPessoalCall& ACall, TChildItems& ARows) {
    // Here the first argument is the parent's CONCURSO_ID, and again 0 stands in when there is
    // none.
    const std::string exam = std::to_string(ACall.Args.empty() ? 0 : ACall.Args[0]);
    TDocumentoAtosPessoalDTO_DAO::FillFiles(
        ARows, TTypeListTable::tltPublicacaoConcurso,
        [&exam](TReturnError& AItems, const TDocumentoAtosPessoalDTO_Model& ARow, const std::string& AMessage) {
            TDocumentoAtosPessoalDTO_DAO::ConcursoItems(AItems, ARow.FnomeArquivo, AMessage, exam);
        });
}

// At the post the call is gone: the law and the exam are the row's own, which its procedure selects by them.
void LoadLei(TModelBase& ARow) {
    TDocumentoAtosPessoalDTO_DAO::LoadFile(
        ARow, [](TReturnError& AItems, const TDocumentoAtosPessoalDTO_Model& ARow, const std::string&) {
            TDocumentoAtosPessoalDTO_DAO::LeiItems(AItems, ARow.FnomeArquivo, std::to_string(ARow.FLEI_CODIGO));
        });
}

// Unlike the law's handler, this one passes the message on, because ConcursoItems words its first
// item by it.
void LoadConcurso(TModelBase& ARow) {
    TDocumentoAtosPessoalDTO_DAO::LoadFile(
        ARow, [](TReturnError& AItems, const TDocumentoAtosPessoalDTO_Model& ARow, const std::string& AMessage) {
            TDocumentoAtosPessoalDTO_DAO::ConcursoItems(AItems, ARow.FnomeArquivo, AMessage,
                                                        std::to_string(ARow.FCONCURSO_ID));
        });
}

}  // namespace

const TAtosPessoalQuery& TDocumentoAtosPessoalDTO_DAO::Lei() {
    static const TAtosPessoalQuery query{
        .Procedure = "SP_EZAVODO_DTO_DOC_LEI",
        .Model = ActDocumentMeta,
        .Args = {TAtosPessoalArg::Parent("LEI_CODIGO")},
        .Columns = {"LEI_CODIGO", "NOMEARQUIVO", "CODIGONATUREZAARQUIVO", "ARQUIVO", "EXT_LEI_CODIGO",
                    "EXT_LEI_DATAPUBLICACAO", "EXT_ARQ_REPOSITORIO", "EXT_ARQ_NOMEARQPDF", "EXT_LEI_HASH_ARQUIVO"},
        .OrderBy = "SEL.EXT_ARQ_NOMEARQPDF",
        .Control = {{.From = "EXT_LEI_CODIGO", .To = "PYX_LEI_ID"}},
        .AfterFill = FillLei,
        .LoadFile = LoadLei,
        .ReleaseFile = ReleaseFile};
    return query;
}

const TAtosPessoalQuery& TDocumentoAtosPessoalDTO_DAO::Concurso() {
    // EXT_LEI_CODIGO is the publication's id here, not a law's, which is why the naming service
    // must be asked with tltPublicacaoConcurso and the control column differs from Lei().
    static const TAtosPessoalQuery query{
        .Procedure = "SP_EZAVODO_DTO_DOC_PUB",
        .Model = ActDocumentMeta,
        .Args = {TAtosPessoalArg::Parent("CONCURSO_ID")},
        .Columns = {"CONCURSO_ID", "LEI_CODIGO", "NOMEARQUIVO", "CODIGONATUREZAARQUIVO", "ARQUIVO", "EXT_LEI_CODIGO",
                    "EXT_LEI_DATAPUBLICACAO", "EXT_ARQ_REPOSITORIO", "EXT_ARQ_NOMEARQPDF", "EXT_LEI_HASH_ARQUIVO"},
        .OrderBy = "SEL.EXT_ARQ_NOMEARQPDF",
        .Control = {{.From = "EXT_LEI_CODIGO", .To = "CONCURSO_PUBL_ID"}},
        .AfterFill = FillConcurso,
        .LoadFile = LoadConcurso,
        .ReleaseFile = ReleaseFile};
    return query;
}

std::string TDocumentoAtosPessoalDTO_DAO::GetServerFilename(const TDocumentoAtosPessoalDTO_Model& ADocument,
                                                            TTypeListTable AKind) {
    if (ADocument.FEXT_ARQ_REPOSITORIO != "S") return std::string();
    // The kind is part of the key because a law and a publication can have the same number.
    const std::pair<int, int32_t> key{static_cast<int>(AKind), ADocument.FEXT_LEI_CODIGO};
    if (tNames)
        if (auto it = tNames->find(key); it != tNames->end()) return it->second;
    TRecDocParams params;
    params.ID = ADocument.FEXT_LEI_CODIGO;
    params.TypeTable = AKind;
    TRecDocParams found = TPYXLibrary::DocsExecuteAction(TTypeDocAction::tdaServerFilenameGet, params);
    std::string name = found.Status == TTypeStatus::tsOK ? found.ServerFilename.ServerFullFilename : std::string();
    // An empty name is kept too, so a document the service does not know is not asked for again
    // within the scope.
    if (tNames) tNames->emplace(key, name);
    return name;
}

// FOwner is settled before the map is made, so only the outermost scope gets true; a nested one
// finds the map and leaves it in place when it ends.
TDocumentoAtosPessoalDTO_DAO::TNames::TNames() : FOwner(!tNames) {
    if (FOwner) tNames = std::make_unique<std::map<std::pair<int, int32_t>, std::string>>();
}

TDocumentoAtosPessoalDTO_DAO::TNames::~TNames() {
    if (FOwner) tNames.reset();
}

std::string TDocumentoAtosPessoalDTO_DAO::FileName(const std::string& AName) {
    // The argument is a set of characters, not a sequence: in "C:\docs\lei.pdf" the last match is
    // at 7, and the text from 8 is "lei.pdf". A name that ends in a separator gives an empty text.
    const size_t at = AName.find_last_of("/\\:");
    return at == std::string::npos ? AName : AName.substr(at + 1);
}

void TDocumentoAtosPessoalDTO_DAO::FillFiles(TChildItems& ARows, TTypeListTable AKind, const TErrors& AErrors) {
    TReturnError items;
    items.New();
    for (auto& item : ARows) {
        auto& row = static_cast<TDocumentoAtosPessoalDTO_Model&>(*item);
        // Content that came from the database wins; such a row keeps its own name and gets no
        // path.
        if (!row.Farquivo.empty()) continue;
        try {
            // The full name is stored first so that, if RepositoryFile throws, the error items
            // show where the file was sought. It is cut to the bare name only after the path has
            // been accepted.
            row.FnomeArquivo = GetServerFilename(row, AKind);
            row.FEXT_ARQ_CAMINHO = TEzavodoConfigControllerClass::RepositoryFile(row.FnomeArquivo);
            row.FnomeArquivo = FileName(row.FnomeArquivo);
        } catch (const std::exception& e) {
            AErrors(items, row, e.what());
        }
    }
    // Raised after the loop, so one failure reports all the failed rows of the list.
    if (items.errorCount() > 0) throw std::runtime_error(items.error());
}

void TDocumentoAtosPessoalDTO_DAO::LoadFile(TModelBase& ARow, const TErrors& AErrors) {
    auto& row = static_cast<TDocumentoAtosPessoalDTO_Model&>(ARow);
    // Without a path there is nothing to fetch, and a row that already has content is not marked
    // twice.
    if (row.FEXT_ARQ_CAMINHO.empty() || !row.Farquivo.empty()) return;
    try {
        // The file is checked now and written into the post's body where its mark stands (an empty file
        // leaves the document without "arquivo", as an empty text does).
        const std::string path = TEzavodoConfigControllerClass::RepositoryFile(row.FEXT_ARQ_CAMINHO);
        // With an error_code, a missing file does not raise the library's own message; it gets the
        // fixed text that ConcursoItems recognises.
        std::error_code ec;
        const uintmax_t bytes = std::filesystem::file_size(path, ec);
        if (ec) throw std::runtime_error(kDocumentNotFound);
        row.Farquivo = bytes == 0 ? std::string() : TPostFiles::Mark(path, bytes);
    } catch (const std::exception& e) {
        // A fresh list, since only this one document is reported, in the same item form as at the
        // read.
        TReturnError items;
        items.New();
        AErrors(items, row, e.what());
        throw std::runtime_error(items.error());
    }
}

void TDocumentoAtosPessoalDTO_DAO::ReleaseFile(TModelBase& ARow) noexcept {
    auto& row = static_cast<TDocumentoAtosPessoalDTO_Model&>(ARow);
    // No path means the content is the database's own and must survive the release.
    if (row.FEXT_ARQ_CAMINHO.empty()) return;
    // Forget needs the mark's text, so it comes before the row is emptied.
    TPostFiles::Forget(row.Farquivo);
    // Swapping with a temporary gives the string's memory back, which clear() need not do.
    std::string().swap(row.Farquivo);
}

void TDocumentoAtosPessoalDTO_DAO::LeiItems(TReturnError& AItems, const std::string& AName, const std::string& ALaw) {
    AItems.add(nullptr, "nomeArquivo", "Arquivo PDF não encontrado para a lei. [" + AName + "]");
    AItems.add(nullptr, "lei", "Lei: " + ALaw);
    AItems.add(nullptr, "dummy", "");
}

void TDocumentoAtosPessoalDTO_DAO::ConcursoItems(TReturnError& AItems, const std::string& AName,
                                                 const std::string& AMessage, const std::string& AExam) {
    // Only the not-found text is reworded for the exam; other failures keep their message,
    // followed by the name in brackets.
    if (AMessage == kDocumentNotFound)
        AItems.add(nullptr, "nomeArquivo", "Arquivo PDF não encontrado para o concurso. [" + AName + "]");
    else
        AItems.add(nullptr, "nomeArquivo", AMessage + " [" + AName + "]");
    AItems.add(nullptr, "concurso", "Concurso ID: " + AExam);
    AItems.add(nullptr, "dummy", "");
}
