#include "src/DAO/AuthDAO.h"
#include "platform/text/TextUtil.h"

#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibFunctionsSql.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/text/BrFormat.h"

#include <mutex>
#include <stdexcept>

using platform::text::IsBlank;
using platform::text::Upper;

namespace {

// Application users are created one at a time in this process; the database's primary key settles races
// with other processes (see InsertUser).
std::mutex gCreateUserMutex;

// Attempts of a new user's insert when another writer takes the computed code first.
constexpr int kInsertAttempts = 5;

bool IsKeyViolation(const std::string& message) {
    return Upper(message).find("VIOLATION OF PRIMARY OR UNIQUE KEY") != std::string::npos;
}

std::string Q(const std::string& value) { return TLibFunctions::StringToFBValue(value); }

// The user row of the token: code, database login, access kind and database password.
std::string UserRowSelect() {
    return "SELECT CODIGO AS USER_ID, " + Q("S" + std::to_string(TSystemIdentity::SystemId)) +
           " || REPLACE(LOGIN, '#', '') AS USER_NAME, CAST('orvanePYX' AS VARCHAR(20)) AS USER_ACCESS, "
           "COALESCE(PWS_MD5, SENHA) AS PASSKEY FROM TBL_USUARIO ";
}

// The column values of a user row written for a database login; the code comes first, given apart.
struct TUserRowValues {
    std::string columns;
    std::string values;
};

TUserRowValues UserRowValues(const std::string& ALogin, const TUserParams& p) {
    return {"CODGRUPO, NOME, LOGIN, SKINPADRAO, CORFOCO, CORCAMPOFUNDO, BARRA_INFORMACOES, USU_DESABILITADO, "
            "DT_TROCA_SENHA, DIAS_EXP, IMG_DESKTOP, TIPO_USER, ADM, USUARIO, DATAMOD, DATACADASTRO, EMAIL, CPF, "
            "PWS_MD5",
            "0, " + Q(ALogin) + ", " + Q(ALogin) + ", -1, '$00E8E1D0', '$00EdEdEd', 1, " + (p.ativo ? "0" : "1") +
                ", CURRENT_DATE, 0, 'Desktop.png', 0, 0, 0, CURRENT_DATE, CURRENT_DATE, " + Q(p.email) + ", NULL, " +
                Q(p.password)};
}

}  // namespace

bool TAuthDAO::ValidateUser(const std::string& AUserName, const std::string& APassword) {
    try {
        Fconnection.ExecuteSql(
            "EXECUTE PROCEDURE SP_DDL_EXECUTE('ALTER', 'TABLE', 'TBL_USUARIO', 'ADD', 'FIELD', 'PWS_MD5', '', "
            "'DM_VC00050');");
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"falha ao add campo pws", e.what()}, true);
    }
    IDataSetPtr ds = Fconnection.GetDataSet("SELECT CODIGO, SENHA, PWS_MD5 FROM TBL_USUARIO WHERE UPPER(LOGIN) = " +
                                                Q(Upper(AUserName)) + " AND USU_DESABILITADO = 0 ORDER BY CODIGO",
                                            true);
    TMemDataSet& row = ds->DataSet();
    if (row.IsEmpty()) return false;
    row.First();
    // A blank stored password never matches: an account without one cannot be entered.
    const std::string senha = row.FieldByName("SENHA").AsString();
    if (!IsBlank(senha) && senha == APassword) return true;
    const std::string pwsMd5 = row.FieldByName("PWS_MD5").AsString();
    return !IsBlank(pwsMd5) && pwsMd5 == APassword;
}

IDataSetPtr TAuthDAO::ValidateDataUser(const std::string& AUserName) {
    return Fconnection.GetDataSet(
        UserRowSelect() + "WHERE UPPER(LOGIN) = " + Q(Upper(AUserName)) + " ORDER BY CODIGO", true);
}

IDataSetPtr TAuthDAO::DataUserById(const std::string& Aid) {
    int id = 0;
    if (!TBrFormat::TryStrToInt(Aid, id)) id = -2;
    return Fconnection.GetDataSet(UserRowSelect() + "WHERE CODIGO = " + std::to_string(id), true);
}

IDataSetPtr TAuthDAO::AdministratorById(int32_t AId) {
    return Fconnection.GetDataSet(
        UserRowSelect() + "WHERE CODIGO = " + std::to_string(AId) + " AND ADM = 1 AND USU_DESABILITADO = 0", true);
}

bool TAuthDAO::oncreateUser(const TUserParams& AUserParams) {
    std::lock_guard lock(gCreateUserMutex);
    // The database login is the system prefix followed by the login; the prefix is taken off once.
    const std::string prefix = "S" + std::to_string(TSystemIdentity::SystemId);
    std::string login = AUserParams.User;
    int id = AUserParams.ID;
    if (login.rfind(prefix, 0) == 0) login.erase(0, prefix.size());
    else id = 0;

    const std::string loginExists = "SELECT CODIGO FROM TBL_USUARIO WHERE UPPER(LOGIN) = UPPER(" + Q(login) + ")";
    const bool exists = !Fconnection.GetDataSet(loginExists, true)->DataSet().IsEmpty();
    if (exists && !AUserParams.UserOrvane) return true;

    const TUserRowValues row = UserRowValues(login, AUserParams);
    if (AUserParams.UserOrvane && id > 0) {
        // A technician's row takes the code of the technicians' file, rewritten on every creation.
        Fconnection.ExecuteSql("UPDATE OR INSERT INTO TBL_USUARIO (CODIGO, " + row.columns + ") VALUES (" +
                               std::to_string(id) + ", " + row.values + ") MATCHING (CODIGO)");
        return true;
    }

    // A new row is only ever inserted, never matched, so that no other user's row can be overwritten. A
    // code computed in the statement may be taken by a concurrent writer before this insert commits; the
    // primary key refuses it and the next attempt computes again. A given code that belongs to another
    // user is not taken either: the row gets the next free code.
    const std::string nextCode = "(SELECT COALESCE(MAX(CODIGO), 0) + 1 FROM TBL_USUARIO WHERE CODIGO < 9000)";
    for (int attempt = 1;; ++attempt) {
        const std::string code = id > 0 && attempt == 1 ? std::to_string(id) : nextCode;
        try {
            Fconnection.ExecuteSql("INSERT INTO TBL_USUARIO (CODIGO, " + row.columns + ") VALUES (" + code + ", " +
                                   row.values + ")");
            return true;
        } catch (const std::exception& e) {
            if (!IsKeyViolation(e.what()) || attempt >= kInsertAttempts) throw;
            if (!AUserParams.UserOrvane && !Fconnection.GetDataSet(loginExists, true)->DataSet().IsEmpty())
                return true;  // another writer has just made this login's row
            if (id > 0 && attempt == 1)
                TLibFunctions::PrintLogs(Tlogs{"[TAuthDAO.oncreateUser]", "código de usuário já em uso por outro login:",
                                               id, "; o usuário recebe o próximo código livre"},
                                         true);
        }
    }
}
