// The product modules' shared records and enumerations: where a document file lives and how it is named,
// the progress and outcome of a submission run, one decoded dependency check, and the kinds of tables,
// failures, statuses and document actions. Pure data; the ordinals are stored and compared by number.
#pragma once

#include "RadOzar/ConstantsClass.h"

#include <cstdint>
#include <string>

// The table a document belongs to.
enum class TTypeListTable : uint8_t {
    tltNone, tltTodas, tltLei, tltAlteracaoFuncaoPessoal, tltCargoGrupo, tltComissaoConcurso, tltConcursoPNDE,
    tltConcursoContratada, tltConcursoRetificadoPNDE, tltConcursoRetificadoContratada, tltEntidadeSEFIP,
    tltPublicacaoConcurso, tltTabelaAtoPessoalAdmissao, tltTabelaAtoPessoalJustificativa, tltTabelaContratocargo,
    tltTabelaContratoDocumento
};

// A set of TTypeListTable, one bit per ordinal, in 16 bits.
class TTypeListTables {
public:
    constexpr TTypeListTables() = default;
    constexpr TTypeListTables& Include(TTypeListTable ATable) {
        FBits = static_cast<uint16_t>(FBits | Bit(ATable));
        return *this;
    }
    constexpr TTypeListTables& Exclude(TTypeListTable ATable) {
        FBits = static_cast<uint16_t>(FBits & ~Bit(ATable));
        return *this;
    }
    constexpr bool Contains(TTypeListTable ATable) const { return (FBits & Bit(ATable)) != 0; }
    constexpr uint16_t Bits() const { return FBits; }

private:
    static constexpr uint16_t Bit(TTypeListTable ATable) { return static_cast<uint16_t>(1u << static_cast<unsigned>(ATable)); }
    uint16_t FBits = 0;
};

// The kind of failure of a run; tpeErrorOK is none, the three user types are free for the caller.
enum class TTypeProcessError : uint8_t {
    tpeErrorOK, tpeErrorPath, tpeErrorSave, tpeErrorRead, tpeErrorDelete, tpeErrorSend, tpeErrorConnection,
    tpeErrorSQL, tpeErrorGeneric, tpeErrorCanceled, tpeErrorFileExist, tpeErrorUnknow, tpeErrorRequest,
    tpeErrorResponse, tpeErrorSpecial, tpeErrorException, tpeErrorEmpty, tpeInvalidStructure, tpeNotFound,
    tpeErrorUserType01, tpeErrorUserType02, tpeErrorUserType03, tpeErrorProcessEnd
};

// The outcome of a document-file action.
enum class TTypeStatus : uint8_t { tsNone, tsValid, tsInvalid, tsError, tsOK };

// The document-file action to perform.
enum class TTypeDocAction : uint8_t {
    tdaNone, tdaUpload, tdaDownload, tdaDeleteServer, tdaDeleteLocal, tdaView, tdaLocalFilenameGet,
    tdaServerFilenameGet, tdaSaveBlopToFile, tdaExportConfigTable, tdaExportConfigTableList, tdaExportUpdateInfo,
    tdaExportUpdateNull
};

// Where one document file lives and how it is named.
struct TRecDocFileStructure {
    int32_t ID = 0;            // key of the document row in its table
    std::string PathServer;    // root folder of the file repository
    std::string PathCustom;    // "yyyy\mm\" of the document's date
    std::string PathLocal;     // local root folder
    std::string Extension;     // without the dot; empty when the name carries one
    std::string Filename;      // FilenameDatabase when set, else FilenameDefault
    std::string FilenameDatabase;
    std::string FilenameDefault;
    std::string PathLocalFull;   // PathLocal + PathCustom
    std::string PathServerFull;  // PathServer + PathCustom
    std::string ServerFullFilename;
    std::string LocalFullFilename;
    TDateTime Date = 0;
    std::string TableName;
    std::string Prefix;  // file-name prefix of the table

    // Resets every field but ID and Prefix.
    void Clear();
};

// Progress and outcome of one run of a submission.
struct TRecParamsProcess {
    int32_t Number = 0;
    int32_t NumberTotal = 0;
    std::string Detail;
    TTypeProcessError Error = TTypeProcessError::tpeErrorOK;
    std::string ErrorMessage;
    std::string Tag;
    std::string Occurrences;
    std::string Response;

    void Clear();
};

// One decoded dependency check.
struct TRecDependency {
    std::string TableName;
    std::string FieldKeyName;
    std::string FieldKeyValue;
    std::string FormTitle;
    std::string Where;
    TTipoAddSQL AddWhere = TTipoAddSQL::tpAddJoin;
};
