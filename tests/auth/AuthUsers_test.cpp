// Application users against the real Firebird test server: the password check, the user row by login and
// by code, the row written for a new database login (codes that concurrent writers cannot share) and
// the technicians' login from their data file.
//
// Most cases run inside a transaction that is rolled back, so that they can shape TBL_USUARIO freely;
// the cases that need committed rows use logins of their own and remove them afterwards.
#include "Zedirivez/Horse/middlewares/Authorization.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibFunctionsJson.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/TextCodec.h"
#include "src/Auth/AuthController.h"
#include "src/DAO/AuthDAO.h"
#include "src/RegisterRouters.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <thread>

namespace {

using testing_support::TTempDir;


// Gives eight upper-case hexadecimal characters. The letters must stay upper case: the login tests
// compare stored names with text that has been upper-cased, and type the login through
// Lower(suffix_). The generator is static, so it is seeded once and moves on with each call, which
// gives every test of a run its own draw. It has no lock, so call it from one thread at a time, as
// SetUp does.
std::string RandomSuffix() {
    static std::mt19937 rng{std::random_device{}()};
    static const char* hex = "ABCDEF0123456789";
    std::string s;
    for (int i = 0; i < 8; ++i) s += hex[rng() % 16];
    return s;
}

// Only ASCII letters change. The bytes of an accented UTF-8 letter pass through as they are, so
// "JOÃO" would become "joÃo"; the case with an accent therefore spells its typed login "joão" by
// hand.
std::string Lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Keeps "no password" apart from "empty password": an unset optional becomes SQL NULL, while an
// empty string is written as empty text. The password and passkey cases give both kinds.
TValue OptText(const std::optional<std::string>& v) { return v ? TValue::Text(*v) : TValue::Null(); }

// One row of TBL_USUARIO with the columns the login reads.
void InsertUser(IConnection& db, int code, const std::string& login, const std::optional<std::string>& senha,
                const std::optional<std::string>& pwsMd5, bool disabled = false) {
    // The parameters are positional, so their order must follow the column list. NOME receives the
    // login as well, since the tests that use this helper do not look at the name.
    db.ExecuteSql("INSERT INTO TBL_USUARIO (CODIGO, LOGIN, NOME, SENHA, PWS_MD5, USU_DESABILITADO) VALUES (?, ?, ?, ?, ?, ?)",
                  {TValue::Int(code), TValue::Text(login), TValue::Text(login), OptText(senha), OptText(pwsMd5),
                   TValue::Int(disabled ? 1 : 0)});
}

// The rows of a login (compared without regard to case), ordered by code.
TMemDataSet RowsOf(IConnection& db, const std::string& login) {
    // The order matters to callers that read only the first row: when a login has rows 57 and
    // 900500, Code() on the result gives 57.
    auto ds = db.GetDataSet("SELECT * FROM TBL_USUARIO WHERE UPPER(LOGIN) = UPPER(:L) ORDER BY CODIGO", false);
    ds->addParameter("L", TValue::Text(login)).open();
    return ds->DataSet();
}

// Returns an empty dataset when no row has the code, which lets a test assert that a code was left
// unused.
TMemDataSet RowByCode(IConnection& db, int code) {
    auto ds = db.GetDataSet("SELECT * FROM TBL_USUARIO WHERE CODIGO = :C", false);
    ds->addParameter("C", TValue::Int(code)).open();
    return ds->DataSet();
}

// NULL becomes the visible text "<null>", so an expected value can tell a NULL column from an
// empty one, as the check of CPF and SENHA in a new row does.
std::string Str(const TMemDataSet& ds, const char* field) {
    TField f = ds.FieldByName(field);
    return f.IsNull() ? "<null>" : f.AsString();
}

// Reads the row the dataset stands on. Check RecordCount first when the login may have no row or
// several.
int Code(const TMemDataSet& ds) { return ds.FieldByName("CODIGO").AsInteger(); }

TUserParams NewLogin(const std::string& user, int id, const std::string& password, bool ativo = true,
                     bool orvane = false) {
    TUserParams p;
    p.ID = id;
    p.User = user;
    p.password = password;
    p.ativo = ativo;
    p.UserOrvane = orvane;
    p.email = Lower(user) + "@example.com";
    return p;
}

// Gives each test an open transaction in tx_ and a random suffix, over one temporary directory
// shared by the suite. Code that accepts a connection is handed *tx_, and its writes vanish with
// the rollback. Code that opens its own connections cannot see uncommitted rows of tx_, so those
// tests commit through other connections and must list what they leave behind in committedLogins_
// and databaseUsers_.
class AuthUsers : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The assertion leaves this function at once when the database is not available, before
        // the directory, the ini file and the token keys are set up.
        ASSERT_TRUE(testing_support::UseTestDatabase()) << "the test script starts Firebird (scripts/test.sh)";
        places_ = std::make_unique<TTempDir>();
        testing_support::UsePlaces(*places_);
        // Both entries are 1, and the token test expects entCodigo 1 in the issued token. Change
        // them together.
        places_->Write("product/Orvane/ServidorApl/XVSCliente.ini", "ENT_CODIGO=1\r\nCODIGO_ENT_ESTRUTURANTES=1\r\n");
        // The token settings are static and apply to the whole process. They must be set before a
        // test issues a token with AuthWithId and has it verified.
        TAuthSettings::AccessKey = "chave-de-acesso-dos-testes";
        TAuthSettings::RefreshKey = "chave-de-renovacao-dos-testes";
    }

    // Releases the directory at the end of the suite rather than during the destruction of static
    // objects.
    static void TearDownTestSuite() { places_.reset(); }

    // When the transaction cannot be started the assertion fails, googletest skips the test body
    // and TearDown still runs, with both clean-up lists empty.
    void SetUp() override {
        tx_ = TLibFunctionsDatabase::newConnection();
        ASSERT_TRUE(tx_->Starttransaction());
        suffix_ = RandomSuffix();
    }

    // The rollback comes first, so that row locks held by tx_ are gone before a second connection
    // deletes rows from the same table. The other order could leave the deletes waiting on this
    // very test.
    void TearDown() override {
        tx_->RollBackTransaction();
        tx_.reset();
        auto admin = TLibFunctionsDatabase::newConnection();
        for (auto& login : committedLogins_)
            admin->ExecuteSql("DELETE FROM TBL_USUARIO WHERE UPPER(LOGIN) = UPPER(?)", {TValue::Text(login)});
        for (auto& user : databaseUsers_) {
            // DROP USER takes no parameters, so the name is joined into the statement. It raises
            // an error when the user does not exist, which is expected for a test that lists a
            // user it hopes was not created; swallowing the error lets the remaining users be
            // dropped.
            try {
                admin->ExecuteSql("DROP USER " + user);
            } catch (...) {
            }
        }
    }

    // A login unique to this run.
    std::string Login(const std::string& stem) const { return stem + suffix_; }

    // Asks over a new connection, so the answer does not depend on what tx_ can see. The name is
    // compared exactly, and Firebird stores unquoted user names in upper case, so pass it in upper
    // case.
    static bool DatabaseUserExists(const std::string& name) {
        auto ds = TLibFunctionsDatabase::newConnection()->GetDataSet(
            "SELECT COUNT(*) AS N FROM SEC$USERS WHERE SEC$USER_NAME = :N", false);
        ds->addParameter("N", TValue::Text(name)).open();
        return ds->DataSet().FieldByName("N").AsInteger() > 0;
    }

    // Must stay equal to the relative path that WriteTechnicians writes and to the path the
    // application computes; TechniciansLoginNeedsItsDataFile checks the latter.
    static std::string TechniciansFile() { return places_->File("product/Orvane/ServidorApl/source/xvsCIDXV.dat"); }

    // The login is given as the file holds it, with its leading "#". The password goes into
    // TEC_PSSWDMD5 exactly as written, without hashing, and the same text is later expected in
    // PWS_MD5.
    struct TTechnician {
        std::string login, password;
        int code;
        std::string email, cpf;
    };

    // The technicians' data file in the dataset JSON form.
    static void WriteTechnicians(const std::vector<TTechnician>& rows) {
        TMemDataSet ds;
        auto field = [&ds](const char* name, TFieldType type, int size) {
            platform::db::TFieldDef def;
            def.Name = name;
            def.DataType = type;
            def.Size = size;
            ds.AddField(def);
        };
        // The order of these definitions is the order in which AppendRow receives its values
        // below. A field added in the middle needs its value at the same place in the row.
        field("TEC_LGN", TFieldType::ftString, 30);
        field("TEC_PSSWDMD5", TFieldType::ftString, 50);
        field("TEC_CODIGO", TFieldType::ftInteger, 0);
        field("TEC_EMAIL", TFieldType::ftString, 100);
        field("TEC_CPF", TFieldType::ftString, 14);
        for (auto& t : rows)
            ds.AppendRow({TValue::Text(t.login), TValue::Text(t.password), TValue::Int(t.code), TValue::Text(t.email),
                          TValue::Text(t.cpf)});
        ds.First();
        places_->Write("product/Orvane/ServidorApl/source/xvsCIDXV.dat", TLibFunctions::DataSetToJson(ds, true).dump());
    }

    static inline std::unique_ptr<TTempDir> places_;
    std::shared_ptr<TDatabase> tx_;  // rolled back after each test
    std::string suffix_;
    // Fill this before the rows are committed, not after, so that TearDown removes them even when
    // an assertion ends the test early.
    std::vector<std::string> committedLogins_;
    // Upper-case names of server users to drop. A name may be listed although the user was not
    // created.
    std::vector<std::string> databaseUsers_;
};

}  // namespace

// These are the steps behind the stored password form. GetHexa writes two upper-case digits per
// character and Inverte reverses the whole text: "abc" gives "616263" and then "362616", the value
// the password tests store.
TEST(AuthPasswordForms, InvertedHexadecimalFormAndBack) {
    struct Case {
        std::string text, hex, inverted;
    } cases[] = {
        {"abc", "616263", "362616"},
        {"", "", ""},
        {"A1 z", "4131207A", "A7021314"},
        {"ç", "E7", "7E"},         // the character's code, not its UTF-8 bytes
        {"\xC4\x81", "01", "10"},  // U+0101: the low eight bits of the code
    };
    for (auto& c : cases) {
        EXPECT_EQ(TAuthController::GetHexa(c.text), c.hex) << c.text;
        EXPECT_EQ(TAuthController::Inverte(TAuthController::GetHexa(c.text)), c.inverted) << c.text;
    }
    // The reversal works on characters, not bytes. Reversing the two UTF-8 bytes of "é" would
    // leave invalid text.
    EXPECT_EQ(TAuthController::Inverte("aé1"), "1éa");
    EXPECT_EQ(TAuthController::GetHexaTostring("616263"), "abc");
    // Digits are decoded in pairs: 61, 62 and 63 give "abc" and the single 6 left over is dropped.
    // A full pair with a character that is not a hexadecimal digit, such as "6G", throws instead.
    EXPECT_EQ(TAuthController::GetHexaTostring("6162636"), "abc");  // an odd last digit is ignored
    EXPECT_EQ(TAuthController::GetHexaTostring("E7"), "ç");
    EXPECT_THROW(TAuthController::GetHexaTostring("6G"), std::exception);
}

// Either column may hold the typed text itself or its inverted hexadecimal form, and a match in
// one of them is enough. The plain comparison respects case, so a stored "ABC" refuses a typed
// "abc".
TEST_F(AuthUsers, PasswordCheckTakesTheTypedTextOrItsInvertedHexForm) {
    using O = std::optional<std::string>;
    struct Case {
        O senha, pwsMd5;
        std::string typed;
        bool matches;
    } cases[] = {
        {"362616", {}, "abc", true},
        {"abc", {}, "abc", true},
        {"ABC", {}, "abc", false},
        {"outra", "362616", "abc", true},  // the second column is compared the same way
        {"outra", "abc", "abc", true},
        {"outra", "abd", "abc", false},
        {"outra", {}, "", false},
        // A blank stored password never matches, not even an empty or blank typed one.
        {"", {}, "", false},
        {{}, {}, "", false},
        {"", "", "", false},
        {"   ", "  ", "   ", false},
        {"  ", {}, "  ", false},
        {{}, "   ", "   ", false},
    };
    // Each case gets a row and a login of its own, so an earlier password cannot satisfy a later
    // case. The login is built from the code before the insert advances it, so the first case uses
    // 900000 in both.
    int code = 900000;
    for (auto& c : cases) {
        const std::string login = Login("h7pw" + std::to_string(code));
        InsertUser(*tx_, code++, login, c.senha, c.pwsMd5);
        EXPECT_EQ(TAuthController::ValidateUser(login, c.typed, *tx_), c.matches)
            << c.senha.value_or("<null>") << " / " << c.pwsMd5.value_or("<null>") << " typed '" << c.typed << "'";
    }
    // The login is found without regard to case; an unknown login never passes.
    InsertUser(*tx_, code, Login("h7Case"), "segredo", {});
    EXPECT_TRUE(TAuthController::ValidateUser(Login("H7CASE"), "segredo", *tx_));
    EXPECT_FALSE(TAuthController::ValidateUser(Login("h7ninguem"), "segredo", *tx_));
}

// Finding the row is no proof that the user may enter: ValidateDataUser returns it for a disabled
// user too, and only ValidateUser refuses. The stored "362616" would match both typed forms if the
// user were enabled, so the refusals come from USU_DESABILITADO.
TEST_F(AuthUsers, DisabledUserFailsThePasswordCheckButItsRowIsStillFound) {
    const std::string login = Login("H7OFF");
    InsertUser(*tx_, 900100, login, "362616", {}, true);
    EXPECT_FALSE(TAuthController::ValidateUser(login, "abc", *tx_));
    EXPECT_FALSE(TAuthController::ValidateUser(login, "362616", *tx_));
    std::string key;
    IDataSetPtr row = TAuthController::ValidateDataUser(login, key, *tx_);
    ASSERT_EQ(row->DataSet().RecordCount(), 1);
    EXPECT_EQ(row->DataSet().FieldByName("USER_ID").AsInteger(), 900100);
}

// The typed "#" is dropped before a login that starts with XV and kept for others: "#xvjose" finds
// XVJOSE, while "#joao" finds #JOAO and not JOAO. USER_NAME is "S3" plus the login without its
// "#".
TEST_F(AuthUsers, UserRowByLoginGivesTheDatabaseLoginAndPassword) {
    // The row a wrongly stripped "#joao" would find comes first by code.
    InsertUser(*tx_, 900200, Login("JOAO"), "errado", {});
    InsertUser(*tx_, 900201, Login("XVJOSE"), "s1", {});
    InsertUser(*tx_, 900202, Login("#JOAO"), "s2", "p2");
    InsertUser(*tx_, 900203, Login("JOÃO"), "s3", "");
    // PASSKEY takes PWS_MD5 unless that is NULL, and then SENHA. So "s2" with "p2" gives "p2", a
    // NULL second column gives "s1", and an empty but not NULL second column gives an empty
    // passkey although SENHA holds "s3".
    struct Case {
        std::string typed;
        int code;
        std::string userName, passKey;
    } cases[] = {
        {"#xvjose" + Lower(suffix_), 900201, "S3XVJOSE" + suffix_, "s1"},
        {"#joao" + Lower(suffix_), 900202, "S3JOAO" + suffix_, "p2"},
        {"joao" + Lower(suffix_), 900200, "S3JOAO" + suffix_, "errado"},
        {"joão" + Lower(suffix_), 900203, "S3JOÃO" + suffix_, ""},  // accented letters are upper-cased too
    };
    for (auto& c : cases) {
        std::string key;
        IDataSetPtr ds = TAuthController::ValidateDataUser(c.typed, key, *tx_);
        TMemDataSet& row = ds->DataSet();
        ASSERT_EQ(row.RecordCount(), 1) << c.typed;
        EXPECT_EQ(row.FieldByName("USER_ID").AsInteger(), c.code) << c.typed;
        EXPECT_EQ(row.FieldByName("USER_NAME").AsString(), c.userName) << c.typed;
        EXPECT_EQ(row.FieldByName("USER_ACCESS").AsString(), "orvanePYX") << c.typed;
        EXPECT_EQ(row.FieldByName("PASSKEY").AsString(), c.passKey) << c.typed;
        EXPECT_EQ(key, "");
    }
    // The key is an in-out parameter: the caller's text is replaced by its inverted hexadecimal
    // form, while an empty key stays empty, as the loop above checks.
    std::string key = "abc";
    TAuthController::ValidateDataUser(Login("XVJOSE"), key, *tx_);
    EXPECT_EQ(key, "362616");
}

// The token must carry the identity of the row with that code. SENHA and PWS_MD5 are given
// different values so that the key claim shows which one was used.
TEST_F(AuthUsers, AuthWithIdIssuesATokenForAnExistingCodeOnly) {
    const std::string login = Login("H7TOK");
    InsertUser(*tx_, 900300, login, "s", "chave");
    std::string token = TAuthController::AuthWithId("900300", *tx_);
    TTokenCheck check = TServerHorseAuthorization::VerifyToken(token, "");
    ASSERT_TRUE(check.ok) << check.message;
    // The "sub" claim is a string that itself contains JSON, so it needs a second parse. Inside
    // it, user and key are encoded in base 31 and must be decoded before they are compared.
    auto sub = nlohmann::json::parse(check.claims["sub"].get<std::string>());
    EXPECT_EQ(sub["index"], "900300");
    EXPECT_EQ(TLibSystemSecurity::DecodeBase31(sub["user"].get<std::string>()), "S3" + login);
    EXPECT_EQ(TLibSystemSecurity::DecodeBase31(sub["key"].get<std::string>()), "chave");
    EXPECT_EQ(sub["accessRouterUser"], "orvanePYX");
    EXPECT_EQ(sub["entCodigo"], 1);

    // Makes sure that code 900301 is unused whatever the database holds; the rollback restores a
    // row deleted here.
    tx_->ExecuteSql("DELETE FROM TBL_USUARIO WHERE CODIGO = 900301");
    // An unknown code, plain text, an empty id, digits followed by a letter and a negative number
    // all give an empty token rather than an exception, so callers must test for the empty string.
    for (const char* id : {"900301", "abc", "", "12x", "-2"}) EXPECT_EQ(TAuthController::AuthWithId(id, *tx_), "") << id;
}

// Follows one login through its first creation, a second creation with other data, and the
// creation of an inactive login. The "S3" prefix is what makes the given code 57 count.
TEST_F(AuthUsers, NewDatabaseLoginGetsItsRowWithTheGivenCodeOnlyOnce) {
    // The test uses fixed codes and names, so rows that already hold them are cleared first. This
    // happens inside tx_, and the rollback brings them back.
    tx_->ExecuteSql("DELETE FROM TBL_USUARIO WHERE CODIGO IN (57, 58) OR UPPER(LOGIN) IN ('JOAO', 'MARIA')");
    TAuthDAO dao(*tx_);
    ASSERT_TRUE(dao.oncreateUser(NewLogin("S3JOAO", 57, "senha1")));
    TMemDataSet row = RowsOf(*tx_, "JOAO");
    ASSERT_EQ(row.RecordCount(), 1);
    EXPECT_EQ(Code(row), 57);
    // The stored login has lost the "S3", the e-mail keeps it, and the password lands unchanged in
    // PWS_MD5 while SENHA stays NULL.
    const std::pair<const char*, std::string> expected[] = {
        {"LOGIN", "JOAO"},         {"NOME", "JOAO"},         {"CODGRUPO", "0"},
        {"SKINPADRAO", "-1"},      {"CORFOCO", "$00E8E1D0"}, {"CORCAMPOFUNDO", "$00EdEdEd"},
        {"BARRA_INFORMACOES", "1"}, {"USU_DESABILITADO", "0"}, {"DIAS_EXP", "0"},
        {"IMG_DESKTOP", "Desktop.png"}, {"TIPO_USER", "0"},  {"ADM", "0"},
        {"USUARIO", "0"},          {"EMAIL", "s3joao@example.com"}, {"CPF", "<null>"},
        {"PWS_MD5", "senha1"},     {"SENHA", "<null>"},
    };
    for (auto& [field, value] : expected) EXPECT_EQ(Str(row, field), value) << field;
    // The server compares the dates with its own CURRENT_DATE, so a different clock or time zone
    // on the test machine does not matter. The count is 1 only when the three date columns all
    // match.
    auto today = tx_->GetValueFromSql(
        "SELECT COUNT(*) AS N FROM TBL_USUARIO WHERE CODIGO = 57 AND DT_TROCA_SENHA = CURRENT_DATE "
        "AND DATAMOD = CURRENT_DATE AND DATACADASTRO = CURRENT_DATE");
    EXPECT_EQ(today["N"].ToInt64(), 1);

    // An existing ordinary user's row is never touched.
    ASSERT_TRUE(dao.oncreateUser(NewLogin("S3JOAO", 58, "outra", false)));
    row = RowsOf(*tx_, "JOAO");
    ASSERT_EQ(row.RecordCount(), 1);
    EXPECT_EQ(Code(row), 57);
    EXPECT_EQ(Str(row, "PWS_MD5"), "senha1");
    EXPECT_TRUE(RowByCode(*tx_, 58).IsEmpty());

    // A login created inactive gets a disabled row.
    ASSERT_TRUE(dao.oncreateUser(NewLogin("S3MARIA", 58, "m", false)));
    EXPECT_EQ(Str(RowsOf(*tx_, "MARIA"), "USU_DESABILITADO"), "1");
}

// The new code is the highest one below 9000 plus one, or 1 when there is none. With 3 and 9500
// present the 9500 is left out and the result is 4; with 9000 and 9001 nothing counts and the
// result is 1.
TEST_F(AuthUsers, WithoutThePrefixTheNextCodeBelow9000IsTaken) {
    struct Case {
        std::vector<int> existing;
        int expected;
    } cases[] = {
        {{}, 1},
        {{3, 9500}, 4},
        {{9000, 9001}, 1},
        {{8998, 12}, 8999},
    };
    TAuthDAO dao(*tx_);
    int n = 0;
    for (auto& c : cases) {
        // The highest code has to come from the case alone, so the whole table is emptied. This
        // must run on tx_, whose rollback restores the rows.
        tx_->ExecuteSql("DELETE FROM TBL_USUARIO");
        for (int code : c.existing) InsertUser(*tx_, code, "H7X" + std::to_string(code), "s", {});
        const std::string login = Login("H7NEXT" + std::to_string(n++));
        ASSERT_TRUE(dao.oncreateUser(NewLogin(login, 57, "p")));  // the given code is ignored
        TMemDataSet row = RowsOf(*tx_, login);
        ASSERT_EQ(row.RecordCount(), 1);
        EXPECT_EQ(Code(row), c.expected) << login;
        EXPECT_EQ(Str(row, "LOGIN"), login);
    }
}

// Only one leading "S3" is removed, so "S3S3X" is stored as "S3X", and a "#" that follows the
// prefix stays in the login.
TEST_F(AuthUsers, ThePrefixIsTakenOffOnceAndOnlyAtTheStart) {
    struct Case {
        std::string user, login;
    } cases[] = {
        {"S3S3X" + suffix_, "S3X" + suffix_},
        {"XS3" + suffix_, "XS3" + suffix_},
        {"s3low" + suffix_, "s3low" + suffix_},  // the prefix is compared with its case
        {"S3#XVANA" + suffix_, "#XVANA" + suffix_},
    };
    TAuthDAO dao(*tx_);
    for (auto& c : cases) {
        // The first case takes code 900400. The last one asks for it again and so falls under the
        // rule for a code that belongs to another user, which is why only the login is compared
        // here.
        ASSERT_TRUE(dao.oncreateUser(NewLogin(c.user, 900400, "p")));
        TMemDataSet row = RowsOf(*tx_, c.login);
        ASSERT_EQ(row.RecordCount(), 1) << c.user;
        EXPECT_EQ(Str(row, "LOGIN"), c.login);
    }
}

// When the wanted code belongs to a different login, the creation still succeeds but takes a
// computed code below 9000. The other user's login and password must come through unchanged.
TEST_F(AuthUsers, AGivenCodeThatBelongsToAnotherUserIsNotOverwritten) {
    tx_->ExecuteSql("DELETE FROM TBL_USUARIO WHERE CODIGO = 57");
    const std::string other = Login("H7MARIA"), login = Login("H7JOAO");
    InsertUser(*tx_, 57, other, "dela", {});
    TAuthDAO dao(*tx_);
    ASSERT_TRUE(dao.oncreateUser(NewLogin("S3" + login, 57, "dele")));
    TMemDataSet kept = RowByCode(*tx_, 57);
    EXPECT_EQ(Str(kept, "LOGIN"), other);
    EXPECT_EQ(Str(kept, "SENHA"), "dela");
    TMemDataSet row = RowsOf(*tx_, login);
    ASSERT_EQ(row.RecordCount(), 1);
    EXPECT_NE(Code(row), 57);
    EXPECT_LT(Code(row), 9000);
    EXPECT_EQ(Str(row, "PWS_MD5"), "dele");
}

// A technician's row is bound to the code in the data file, not to the login. With UserOrvane set,
// the existing row 900500 does not stop the creation, and the login ends up with two rows.
TEST_F(AuthUsers, TechniciansRowIsWrittenWithTheFilesCodeEvenWhenOneExists) {
    tx_->ExecuteSql("DELETE FROM TBL_USUARIO WHERE CODIGO IN (57, 900500)");
    const std::string login = Login("H7TEC");
    InsertUser(*tx_, 900500, login, "antiga", {});
    TAuthDAO dao(*tx_);
    ASSERT_TRUE(dao.oncreateUser(NewLogin("S3" + login, 57, "t1", true, true)));
    TMemDataSet rows = RowsOf(*tx_, login);
    ASSERT_EQ(rows.RecordCount(), 2);
    // RowsOf sorts by code, so its first row is the new 57 and not the older 900500.
    EXPECT_EQ(Code(rows), 57);
    EXPECT_EQ(Str(rows, "PWS_MD5"), "t1");
    // ... and rewritten on the next creation of its database login.
    ASSERT_TRUE(dao.oncreateUser(NewLogin("S3" + login, 57, "t2", true, true)));
    EXPECT_EQ(Str(RowByCode(*tx_, 57), "PWS_MD5"), "t2");
    // Still two rows: the repeated creation updated row 57 instead of adding a third.
    EXPECT_EQ(RowsOf(*tx_, login).RecordCount(), 2);
}

// Calls the controller's oncreateUser, which takes no connection, so the threads do not share tx_.
// The logins lack the "S3" prefix, which makes every creation compute its code and compete for the
// same next number.
TEST_F(AuthUsers, ConcurrentCreationsGetDistinctCodes) {
    constexpr int kThreads = 8;
    std::vector<std::string> logins;
    for (int i = 0; i < kThreads; ++i) logins.push_back(Login("H7PAR" + std::to_string(i) + "_"));
    committedLogins_ = logins;
    // Each thread writes only the element with its own index and the vector is not resized, so no
    // lock is needed. The texts are read after the joins.
    std::vector<std::string> errors(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // An exception that left the thread function would end the whole test program, so it
            // is kept as text and reported by the main thread.
            try {
                TAuthController::oncreateUser(NewLogin(logins[static_cast<size_t>(i)], 0, "p"));
            } catch (const std::exception& e) {
                errors[static_cast<size_t>(i)] = e.what();
            }
        });
    for (auto& t : threads) t.join();
    auto admin = TLibFunctionsDatabase::newConnection();
    std::set<int> codes;
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(errors[static_cast<size_t>(i)], "");
        TMemDataSet row = RowsOf(*admin, logins[static_cast<size_t>(i)]);
        ASSERT_EQ(row.RecordCount(), 1) << logins[static_cast<size_t>(i)];
        EXPECT_LT(Code(row), 9000);
        codes.insert(Code(row));
    }
    // The set drops duplicates, so its size equals the number of threads only if no two creations
    // share a code.
    EXPECT_EQ(codes.size(), static_cast<size_t>(kThreads));
}

// Another writer (here: an open transaction of another connection) takes the code this creation computes;
// the creation waits for it, is refused by the key and computes the code again.
TEST_F(AuthUsers, ACodeTakenByAnotherWriterIsComputedAgain) {
    const std::string blockerLogin = Login("H7BLK"), login = Login("H7WAIT");
    committedLogins_ = {blockerLogin, login};
    auto blocker = TLibFunctionsDatabase::newConnection();
    ASSERT_TRUE(blocker->Starttransaction());
    // Must compute the code the way the creation does, or the two would not collide. If the
    // highest code below 9000 is 12, both arrive at 13.
    const int taken = static_cast<int>(
        blocker->GetValueFromSql("SELECT COALESCE(MAX(CODIGO), 0) + 1 AS C FROM TBL_USUARIO WHERE CODIGO < 9000")["C"]
            .ToInt64());
    // Left uncommitted on purpose. The key entry already exists, so another insert with the same
    // code has to wait until this transaction ends.
    InsertUser(*blocker, taken, blockerLogin, "b", {});

    std::string error;
    std::thread creator([&] {
        try {
            TAuthController::oncreateUser(NewLogin(login, 0, "p"));
        } catch (const std::exception& e) {
            error = e.what();
        }
    });
    // Wait until the creation's insert stands waiting on the open transaction.
    auto watcher = TLibFunctionsDatabase::newConnection();
    bool waiting = false;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         !waiting && std::chrono::steady_clock::now() < until;) {
        // The watcher's own query contains the login as a parameter and is excluded by its
        // attachment. The search finds the creation only while that INSERT carries the login as
        // literal text in its SQL; binding it as a parameter would make this test time out.
        auto ds = watcher->GetDataSet(
            "SELECT COUNT(*) AS N FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
            "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SQL_TEXT STARTING WITH 'INSERT' AND "
            "MON$SQL_TEXT CONTAINING :L",
            false);
        ds->addParameter("L", TValue::Text(login)).open();
        waiting = ds->DataSet().FieldByName("N").AsInteger() > 0;
        if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Commit before joining: the creator is waiting for this transaction, so joining first would
    // hang for good.
    blocker->CommitTransaction();
    creator.join();
    // Checked only after the join, because an assertion returns from the test, and destroying a
    // thread that is still joinable terminates the program.
    ASSERT_TRUE(waiting) << "the creation's insert never waited on the open transaction";
    EXPECT_EQ(error, "");
    EXPECT_EQ(Str(RowByCode(*watcher, taken), "LOGIN"), blockerLogin);
    TMemDataSet row = RowsOf(*watcher, login);
    ASSERT_EQ(row.RecordCount(), 1);
    // The repeated computation sees the committed row of the blocker, so the code must be higher
    // than the one that was refused.
    EXPECT_GT(Code(row), taken);
}

// An absent file and an unreadable one both throw. The caller can thus tell "cannot know" from the
// plain false given for a login that is not listed.
TEST_F(AuthUsers, TechniciansLoginNeedsItsDataFile) {
    EXPECT_EQ(TLibSystemSecurity::TechniciansFileName(), TechniciansFile());
    // Does not fail when there is no file, so the test does not depend on whether another one has
    // written it before.
    std::filesystem::remove(TechniciansFile());
    EXPECT_THROW(TLibSystemSecurity::isUserOrvane("joao", "x"), std::exception);
    places_->Write("product/Orvane/ServidorApl/source/xvsCIDXV.dat", "isto não é JSON");
    EXPECT_THROW(TLibSystemSecurity::isUserOrvane("joao", "x"), std::exception);
}

// Runs the technician's path on committed data: the file is searched for the login, the database
// user is created, and the row in TBL_USUARIO is written from the file's entry.
TEST_F(AuthUsers, ListedTechnicianGetsDatabaseLoginAndRowFromTheFile) {
    const std::string login = Lower(Login("h7t"));  // typed as the technician types it
    const std::string dbUser = "S3H7T" + suffix_;
    const std::string password = "tec" + suffix_;
    // Gives a code from 800000 to 899998 derived from the suffix. These rows are committed, so a
    // fixed code could collide with another run. The old row uses code + 1, which still stays
    // below the 900000 range of the other tests.
    const int code = 800000 + static_cast<int>(std::hash<std::string>{}(suffix_) % 99999);
    committedLogins_ = {login};
    databaseUsers_ = {dbUser};
    WriteTechnicians({{"#OUTRO" + suffix_, "x", 1, "", ""},
                      {"#H7T" + suffix_, password, code, "tec@example.com", "12345678909"}});
    // A row of the login exists already (with another code and password).
    auto admin = TLibFunctionsDatabase::newConnection();
    // Inserted through admin and not tx_, because isUserOrvane takes no connection and could not
    // see an uncommitted row.
    InsertUser(*admin, code + 1, login, "antiga", {});
    ASSERT_FALSE(DatabaseUserExists(dbUser));

    // The typed password differs from the file's and the result is still true: this call tells
    // whether the login is listed, not whether the password is right. The password check comes
    // separately, in ValidateUser.
    EXPECT_TRUE(TLibSystemSecurity::isUserOrvane(login, "o que foi digitado"));
    EXPECT_TRUE(DatabaseUserExists(dbUser));
    TMemDataSet written = RowByCode(*admin, code);
    ASSERT_EQ(written.RecordCount(), 1);
    EXPECT_EQ(Str(written, "LOGIN"), login);
    EXPECT_EQ(Str(written, "PWS_MD5"), password);
    EXPECT_EQ(Str(written, "EMAIL"), "tec@example.com");
    EXPECT_EQ(Str(written, "USU_DESABILITADO"), "0");
    // The login then passes with the file's password only.
    EXPECT_TRUE(TAuthController::ValidateUser(login, password, *admin));
    EXPECT_FALSE(TAuthController::ValidateUser(login, "antiga", *admin));
    // The database login works with the file's password.
    TConnectionParams p = TLibFunctionsDatabase::LoadFileIni("");
    p.UserName = dbUser;
    p.Password = password;
    p.Role = "SUBADMIN";
    EXPECT_NO_THROW(TDatabase(p).Connection().Open());
    // Typed with its "#", the login is the same technician.
    EXPECT_TRUE(TLibSystemSecurity::isUserOrvane("#" + login, ""));
}

TEST_F(AuthUsers, UnlistedLoginIsNoTechnician) {
    WriteTechnicians({{"#H7T" + suffix_, "x", 1, "", ""}});
    const std::string dbUser = "S3H7U" + suffix_;
    // Listed although no user should appear, so that a failing run does not leave one on the
    // server.
    databaseUsers_ = {dbUser};
    EXPECT_FALSE(TLibSystemSecurity::isUserOrvane("h7u" + Lower(suffix_), "x"));
    // Just one leading "#" is forgiven: "h7t" and "#h7t" both reach the entry "#H7T", but "##H7T"
    // does not.
    EXPECT_FALSE(TLibSystemSecurity::isUserOrvane("##H7T" + suffix_, "x"));
    EXPECT_FALSE(DatabaseUserExists(dbUser));
}
