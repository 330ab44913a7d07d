// TModulesDatabase: the framework's database wrapper with the audit-log writer of the modules.
//
// SaveSysLog writes one entry of the table LOG on the log connection of the calling thread's framework
// state (SGBDLog): an insert of the entry with an empty CONTEUDO, which the database numbers, then the
// content appended in pieces of at most 30,000 characters (a statement literal stays well inside
// Firebird's limit). Texts are cut to their columns: system, user and computer 20 characters, table 50,
// operation 1, title 100. All values enter the statements as quoted literals.
#pragma once

#include "RadOzar/DatabaseClass.h"
#include "platform/db/ClientDataSet.h"

#include <cstdint>
#include <string>

// One audit-log entry.
struct TRecSysLog {
    int32_t ID = 0;  // not used by the insert: the database numbers the entry
    TDateTime CadastroData = 0;
    TDateTime CadastroHora = 0;
    std::string ComputadorNome;
    std::string Conteudo;
    std::string Operacao;
    std::string SistemaDescricao;
    int32_t SistemaID = 0;
    std::string Tabela;
    std::string Titulo;
    int32_t UsuarioID = 0;
    std::string UsuarioNome;

    void Clear() { *this = TRecSysLog(); }
};

class TModulesDatabase : public TRadOzarDatabase {
public:
    using TRadOzarDatabase::TRadOzarDatabase;

    // The entry built from the calling thread's framework state (system id, "acronym - full version",
    // user id and name, computer name), now, ATable and ATitle in upper case, AOperation and AContent as
    // given; then written by the overload that takes the entry. Sender is not looked at.
    static bool SaveSysLog(const void* Sender, const std::string& AOperation, const std::string& ATitle,
                           const std::string& ATable, const std::string& AContent);
    // The same for a client dataset as Sender. With Tag 0 the dataset's optional parameters "HISTORICO",
    // "TABELA" and "OPERACAO" (upper case, trimmed) give the title, table and operation ("INDEFINIDO",
    // "INDEFINIDO" and "I" when empty or "DEFAULT"); the entry is then written back into its parameters
    // (DATA, HISTORICO, HORA, MICRO, OPERACAO, SISTEMA, TABELA, USUARIO) and the dataset's XML data
    // packet becomes the content. Any other Tag: as for any Sender.
    static bool SaveSysLog(platform::db::TClientDataSet& Sender, const std::string& AOperation, const std::string& ATitle,
                           const std::string& ATable, const std::string& AContent);
    // Writes the entry (blanks removed from SistemaDescricao first). False, writing nothing, when the
    // framework state has no log connection; true once the insert has run. Failures of the insert or of
    // an append are raised as std::runtime_error with the database's message; appends made stay.
    static bool SaveSysLog(const void* Sender, TRecSysLog ARecSysLog);

    // The statements SaveSysLog runs: the insert, and one append of a piece to the entry.
    static std::string SysLogInsertSQL(const TRecSysLog& ARecSysLog);
    static std::string SysLogAppendSQL(const std::string& AChunk, int32_t AID, int32_t ASistemaID, int32_t AUsuarioID);
    // The content cut into pieces of at most ACharacters characters (UTF-8 sequences kept whole).
    static std::vector<std::string> SysLogChunks(const std::string& AContent, size_t ACharacters = 30000);
};
