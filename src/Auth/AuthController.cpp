/*
 * Turns logins and passwords into the forms the user queries work with, and answers login, token
 * and administrator checks from the rows the DAO returns. A login is upper-cased and may lose a
 * prefix character, while a password is written as hex digits and then reversed. The methods share
 * no state: each builds its own DAO on the caller's connection, except user creation, which opens
 * one itself.
 */
#include "src/Auth/AuthController.h"

#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibFunctionsText.h"
#include "Zedirivez/lib/TextCodec.h"
#include "platform/text/TextUtil.h"
#include "src/DAO/AuthDAO.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Upper case as the desktop programs compare logins: ASCII and the accented Latin letters.
char32_t UpperLetter(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - U'a' + U'A';
    // U+00F7, the division sign, is left out because subtracting 0x20 would turn it into the
    // multiplication sign.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    // Must precede the pair rule below, which would turn U+0131 into U+0130 instead of a plain
    // "I".
    if (c == 0x131) return U'I';
    if (c == 0x17F) return U'S';
    // In these ranges the capital is the even code point: U+0101 becomes U+0100.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c & ~char32_t{1};
    // Here the capital is the odd one: U+013A becomes U+0139, and U+0139 stays.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    return c;
}

std::string UpperLocale(const std::string& text) {
    std::u32string cps = TTextCodec::Utf8ToCodePoints(text);
    for (auto& c : cps) c = UpperLetter(c);
    return TTextCodec::CodePointsToUtf8(cps);
}

// The login as TBL_USUARIO is searched: upper case, and the technicians' "#XV" logins without their "#".
std::string LoginName(const std::string& AUserName) {
    std::string name = UpperLocale(AUserName);
    // Tested after upper-casing, so "#xv7" also becomes "XV7".
    if (name.rfind("#XV", 0) == 0) name.erase(0, 1);
    return name;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    throw std::invalid_argument("Texto hexadecimal inválido");
}

}  // namespace

std::string TAuthController::GetHexa(const std::string& AText) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // Works on code points, not UTF-8 bytes: "é" gives "E9", not "C3A9".
    for (char32_t c : TTextCodec::Utf8ToCodePoints(AText)) {
        out += digits[(c >> 4) & 0xF];
        out += digits[c & 0xF];
    }
    return out;
}

std::string TAuthController::Inverte(const std::string& AText) {
    std::u32string cps = TTextCodec::Utf8ToCodePoints(AText);
    // Reversing code points keeps multibyte characters whole.
    std::reverse(cps.begin(), cps.end());
    return TTextCodec::CodePointsToUtf8(cps);
}

std::string TAuthController::GetHexaTostring(const std::string& AText) {
    std::u32string out;
    // A last digit without a partner is ignored; a character that is not hex throws.
    for (size_t i = 0; i + 1 < AText.size(); i += 2)
        out += static_cast<char32_t>(HexDigit(AText[i]) * 16 + HexDigit(AText[i + 1]));
    return TTextCodec::CodePointsToUtf8(out);
}

bool TAuthController::ValidateUser(const std::string& AUserName, const std::string& APassword, IConnection& AConnection) {
    TAuthDAO dao(AConnection);
    const std::string name = LoginName(AUserName);
    return dao.ValidateUser(name, Inverte(GetHexa(APassword))) || dao.ValidateUser(name, APassword);
}

IDataSetPtr TAuthController::ValidateDataUser(const std::string& AUserName, std::string& Akey, IConnection& AConnection) {
    // The caller's variable is overwritten even when no row is found: "A1" becomes "4131", then
    // "1314". Passing it in again would encode it twice.
    Akey = Inverte(GetHexa(Akey));
    TAuthDAO dao(AConnection);
    return dao.ValidateDataUser(LoginName(AUserName));
}

std::string TAuthController::AuthWithId(const std::string& AId, IConnection& AConnection) {
    TAuthDAO dao(AConnection);
    IDataSetPtr row = dao.DataUserById(AId);
    if (!row || row->DataSet().IsEmpty()) return "";
    return THorseAuth::makeAuthTokenFromDataset(*row);
}

bool TAuthController::oncreateUser(const TUserParams& AUserParams) {
    auto admin = std::make_shared<TDatabase>(TLibFunctionsDatabase::LoadFileIni(""));
    admin->Connection().Open();
    TAuthDAO dao(*admin);
    return dao.oncreateUser(AUserParams);
}

bool TAuthController::IsAdministrator(int32_t AUserId, const std::string& ADatabaseUser, IConnection& AConnection) {
    TAuthDAO dao(AConnection);
    IDataSetPtr row = dao.AdministratorById(AUserId);
    if (!row || row->DataSet().IsEmpty()) return false;
    row->DataSet().First();
    // The database login as the connection layer derives it from the token's user.
    const std::string login = TLibFunctions::RemoveCaracterNome(row->DataSet().FieldByName("USER_NAME").AsString());
    // Without the blank check, a name reduced to nothing would equal an empty ADatabaseUser and
    // count as administrator.
    return !platform::text::IsBlank(login) && platform::text::SameText(login, ADatabaseUser);
}
