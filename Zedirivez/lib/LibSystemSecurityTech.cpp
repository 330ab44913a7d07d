// The technicians' login: the data file lists the maker's technicians (TEC_LGN, TEC_PSSWDMD5, TEC_CODIGO,
// TEC_EMAIL and optionally TEC_CPF) in the dataset JSON form: an array whose first element describes the
// fields ({"fieldTypes":[...]}) followed by one object per row.
#include "Zedirivez/lib/LibSystemSecurity.h"

#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/interfaces/product.h"
#include "Zedirivez/lib/LibFunctionsHost.h"
#include "Zedirivez/lib/LibFunctionsJson.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/RethrowWithMessage.h"
#include "platform/text/TextUtil.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// The text of a field of the current row; empty text for a missing field.
std::string Text(const TMemDataSet& ds, const char* field) {
    const int index = ds.FindField(field);
    return index < 0 ? std::string() : ds.Value(index).AsText();
}

// Returns only with a usable table: an unreadable file, text that is not JSON, a failed import and
// a missing column all end in an exception that names the file.
void LoadTechnicians(TMemDataSet& ds) {
    const std::string file = TLibSystemSecurity::TechniciansFileName();
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("Arquivo de técnicos não encontrado: " + file);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    // With exceptions off, a syntax error gives a discarded value, which the object check below
    // turns into an error naming the file.
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(text, nullptr, false);
    // JsonToDataSet is given an object here, so a bare array is put under "data"; a file that
    // already holds an object goes in as it stands.
    if (json.is_array()) json = nlohmann::ordered_json{{"data", std::move(json)}};
    if (json.is_discarded() || !json.is_object())
        throw std::runtime_error("Arquivo de técnicos inválido: " + file);
    try {
        TLibFunctions::JsonToDataSet(json, ds, true);
    } catch (const std::exception& e) {
        platform::RethrowWithMessage<platform::db::EDatabaseError>("Arquivo de técnicos inválido: " + file + ": " + e.what());
    }
    // The columns exist only after the import. TEC_CPF is not demanded here because isUserOrvane
    // looks for it before use.
    for (const char* field : {"TEC_LGN", "TEC_PSSWDMD5", "TEC_CODIGO", "TEC_EMAIL"})
        if (ds.FindField(field) < 0)
            throw std::runtime_error("Arquivo de técnicos inválido: " + file + ": falta o campo " + field);
}

}  // namespace

std::string TLibSystemSecurity::TechniciansFileName() {
    return TLibFunctions::GetPastaWindows(9) + "/Orvane/ServidorApl/source/xvsCIDXV.dat";
}

// A missing file answers false, but a file that exists and cannot be loaded throws.
bool TLibSystemSecurity::IsTechnicianDatabaseUser(const std::string& ADatabaseUser) {
    std::error_code ec;
    if (!std::filesystem::exists(TechniciansFileName(), ec)) return false;
    TMemDataSet technicians;
    LoadTechnicians(technicians);
    // Must build names as isUserOrvane does: with system id 12, the login "#ANA" stands for the
    // database user "S12ANA".
    const std::string prefix = "S" + std::to_string(TSystemIdentity::SystemId);
    for (technicians.First(); !technicians.Eof(); technicians.Next()) {
        std::string login = Text(technicians, "TEC_LGN");
        std::erase(login, '#');
        // A row with a blank login is skipped, as it would otherwise match a user named by the
        // prefix alone.
        if (!platform::text::IsBlank(login) && platform::text::SameText(prefix + login, ADatabaseUser)) return true;
    }
    return false;
}

// False means only that the login is not listed; a missing or invalid file throws.
bool TLibSystemSecurity::isUserOrvane(const std::string& AUserName, const std::string& APassword) {
    TMemDataSet technicians;
    LoadTechnicians(technicians);

    // "ana" and "#ana" both end as "#ANA". The comparison is exact, so a row matches only if the
    // file holds the login in that form.
    std::string login = AUserName.rfind('#', 0) == 0 ? AUserName : "#" + AUserName;
    const std::string wanted = platform::text::Upper(login);
    bool found = false;
    for (technicians.First(); !technicians.Eof(); technicians.Next())
        if (Text(technicians, "TEC_LGN") == wanted) {
            found = true;
            // Leaving the loop here keeps the dataset on the matching row, from which the fields
            // below are read.
            break;
        }
    if (!found) return false;

    std::string name;
    for (char c : login)
        if (c != '#') name += c;
    TConnectionParams params = TLibFunctionsDatabase::LoadFileIni("");
    params.UserName = "S" + std::to_string(TSystemIdentity::SystemId) + name;
    // The connection logs in with the file's value; the typed password goes only to
    // DoIsUserOrvane.
    params.Password = Text(technicians, "TEC_PSSWDMD5");
    params.UserId = technicians.FieldByName("TEC_CODIGO").IsNull() ? 0 : technicians.FieldByName("TEC_CODIGO").AsInteger();
    params.UserEmail = Text(technicians, "TEC_EMAIL");
    // Without this test a file lacking the column would overwrite the value from LoadFileIni with
    // empty text.
    if (technicians.FindField("TEC_CPF") >= 0) params.UserCpf = Text(technicians, "TEC_CPF");
    params.UserAtivo = true;
    params.UserOrvane = true;

    std::string password = APassword;
    TServerProduct::Get().DoIsUserOrvane(login, password);

    // The connection layer creates a missing database login with the file's password and writes its
    // application user row; the connection is released at once.
    TDatabase db(params);
    db.Connection().Open();
    return true;
}
