// The act documents (laws, exam publications, concession acts) that personnel-acts records carry: read from
// their SP_EZAVODO_DTO_DOC_ procedures; a row without its file in the database gets the PDF of the file
// repository as Base64 text and the file's name (the text after the last "/", "\" or ":"). Every row is
// tried; a row whose PDF is not found (repository flag not "S", no name, missing, outside the repository
// root or over the size limit) adds three error items, and the list then fails as a whole with the items
// as a JSON array text. The read finds and checks each PDF; just before its record is posted, LoadFile
// checks it again and marks the row with it (TPostFiles), and the post's body writer reads it into the body,
// so that a post holds its PDFs once; ReleaseFile lets the mark go. A PDF that can no longer be found then
// fails the post with that document's three items.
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
    // service knows the file. While a TNames scope is open on the thread, each document's name is asked of
    // the naming service once (the documents of a run name the same few laws over and over).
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

    // The names found on this thread while it lives (a run's); nested scopes share the outermost one's.
    class TNames {
    public:
        TNames();
        ~TNames();
        TNames(const TNames&) = delete;
        TNames& operator=(const TNames&) = delete;

    private:
        bool FOwner;
    };
};
