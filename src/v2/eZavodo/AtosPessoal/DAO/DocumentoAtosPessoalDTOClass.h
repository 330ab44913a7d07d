// The act documents (laws, exam publications, concession acts) that personnel-acts records carry: read from
// their SP_EZAVODO_DTO_DOC_ procedures; a row without its file in the database gets the PDF of the file
// repository as Base64 text and the file's name (the text after the last "/", "\" or ":"). Every row is
// tried; a row whose PDF is not found (repository flag not "S", no name, missing, outside the repository
// root or over the size limit) adds three error items, and the list then fails as a whole with the items
// as a JSON array text. The read finds and checks each PDF; its content is read just before its record is
// posted and let go right after (LoadFile, ReleaseFile), so that a run holds one record's PDFs at a time.
// A PDF that can no longer be read then fails the post with that document's three items.
//   Lei(): SP_EZAVODO_DTO_DOC_LEI by law code; control rows with the law in PYX_LEI_ID.
//   Concurso(): SP_EZAVODO_DTO_DOC_PUB by exam id; control rows with the publication in CONCURSO_PUBL_ID.
#pragma once

#include "RadOzar/Modules/PYX/ConstantsClass.h"
#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/DocumentoAtosPessoalDTOClass.h"

#include <functional>
#include <string>

struct TReturnError;

class TDocumentoAtosPessoalDTO_DAO {
public:
    static const TAtosPessoalQuery& Lei();
    static const TAtosPessoalQuery& Concurso();

    // The repository's full name of the row's PDF; empty unless EXT_ARQ_REPOSITORIO is "S" and the naming
    // service knows the file.
    static std::string GetServerFilename(const TDocumentoAtosPessoalDTO_Model& ADocument, TTypeListTable AKind);
    // The text after the last "/", "\" or ":".
    static std::string FileName(const std::string& AName);
    // The file step of every row without its file; AErrors adds a failed row's items (its current name and
    // the failure's message given); raises the items after the last row.
    using TErrors = std::function<void(TReturnError& AItems, const TDocumentoAtosPessoalDTO_Model& ARow,
                                       const std::string& AMessage)>;
    static void FillFiles(TChildItems& ARows, TTypeListTable AKind, const TErrors& AErrors);
    // The content of a row's repository PDF as Base64 text (the row's error items raised as a JSON array
    // when it cannot be read), and its release.
    static void LoadFile(TModelBase& ARow, const TErrors& AErrors);
    static void ReleaseFile(TModelBase& ARow) noexcept;
    // The three error items of a law (concession) and of a publication document.
    static void LeiItems(TReturnError& AItems, const std::string& AName, const std::string& ALaw);
    static void ConcursoItems(TReturnError& AItems, const std::string& AName, const std::string& AMessage,
                              const std::string& AExam);
};
