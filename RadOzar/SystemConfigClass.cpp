// TSystemConfig: the system's working paths and the version configuration read through its controller;
// and the utility library's single configuration value read.
#include "RadOzar/Modules/Controller/SYS_CONFIGClass.h"
#include "RadOzar/RadOzarLibrary.h"
#include "RadOzar/SYS_CONFIGControllerClass.h"
#include "RadOzar/VariablesClass.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/RethrowWithMessage.h"
#include "platform/text/BrFormat.h"

#include <stdexcept>

namespace {

// A TVariables builds its two configuration members before a scope can publish it, so for them
// this reads the instance that was current before, if any. A null result is allowed here, as the
// controller can be given its connection later.
IConnectionPtr CurrentConnection() {
    TVariables* vars = CurrentVars();
    return vars ? vars->SystemInformation.Station.SystemOperation.Application.SGBD.Database.Connection : nullptr;
}

// The failure of a version fill: the cause is empty when a row or a property is missing.
struct TMissingVersion : std::runtime_error {
    TMissingVersion() : std::runtime_error("") {}
};

}  // namespace

TSystemConfig::TSystemConfig() : FController(std::make_unique<TSYS_CONFIG_Controller>(CurrentConnection())) {}

// Defined here because the unique_ptr needs the complete controller type to delete it, and the
// header merely declares that type.
TSystemConfig::~TSystemConfig() = default;

TUserConfig::TUserConfig() : FController(std::make_unique<TSYS_CONFIG_Controller>(CurrentConnection())) {}

TUserConfig::~TUserConfig() = default;

// The versions are emptied and the paths set before anything is read, so if FillVersionByDate
// raises, no version of an earlier fill is left and the paths are already in place.
void TSystemConfig::Fill() {
    TModConfigPYX& pyx = Modules.PYX;
    pyx.Versao.clear();
    pyx.CalculosVersao.Mensal.clear();
    pyx.CalculosVersao.Ferias.clear();
    pyx.CalculosVersao.DecimoTerceiro.clear();
    pyx.CalculosVersao.Rescisao.clear();
    pyx.CalculosVersao.SEFIP.clear();
    pyx.CalculosVersao.Vinculo.clear();
    pyx.SubModulosVersao.eZavodo.clear();
    // The fallback to the working directory also keeps the string non-empty, which back() on the
    // next line requires.
    std::string folder = TServerPlaces::ConfigDir.empty() ? std::string("./") : TServerPlaces::ConfigDir;
    if (folder.back() != '/') folder += '/';
    pyx.PathInServer = "ARQUIVOS\\S3\\";
    pyx.PathLocalTemp = folder + "TEMP\\";
    pyx.PathLocalEXE = folder;
    pyx.PathPersonalIni = pyx.PathLocalTemp + "PersonalPath.ini";
    FillVersionByDate(TBrFormat::Now());
}

// Loads the version item, has the controller add missing properties and reloads after each
// successful update, since the lookups search the list in memory. The values are copied out once
// the needed properties are found.
void TSystemConfig::FillVersionByDate(TDateTime ADate) {
    static const char* const kSigla = "PYX.VERSAO.ATUAL";
    try {
        TSYS_CONFIG_Controller& c = *FController;
        auto load = [&] { return c.LoadListItemBySigla(kSigla, "", ADate, -1, -1, -1); };
        // The property's item: a copy stays current in the controller, the answer lives in its list.
        auto has = [&](const char* AProp) { return c.GetItemBySigla(AProp, c.SYS_CONFIG_ITEM_List(), true) != nullptr; };

        c.LoadListByNivel(TTypeNivelController::ttnSYSTEM);
        bool found = load();
        if (found) {
            // When the update reports false there is nothing new to load, and the check below then
            // finds the property still missing.
            if (!has("VER.CAL.VINCULO") && c.UpdateVersaoVinculo()) load();
            found = has("VER.CAL.VINCULO");
        }
        if (found) found = has("VER.EZAVODO");
        // Reached when the version item, VER.CAL.VINCULO or VER.EZAVODO is missing. Afterwards
        // VER.EZAVODO alone is checked; any other gap is caught by value() below.
        if (!found) {
            if (c.eZavodoUpdateVersion("0.0.0.0")) load();
            found = has("VER.EZAVODO");
        }
        if (!found) throw TMissingVersion();

        auto value = [&](const char* AProp) -> std::string {
            const TSYS_CONFIG_ITEM* item = c.GetItemBySigla(AProp, c.SYS_CONFIG_ITEM_List(), true);
            if (!item) throw TMissingVersion();
            return item->PROP_VALOR;
        };
        TModConfigPYX& pyx = Modules.PYX;
        // The fields are filled one by one, so a missing property leaves those before it set:
        // without VER.CAL.FERIAS, Versao and DecimoTerceiro are already new and the rest keep
        // their former content.
        pyx.Versao = value("VER.MODULO");
        pyx.CalculosVersao.DecimoTerceiro = value("VER.CAL.DECTERC");
        pyx.CalculosVersao.Ferias = value("VER.CAL.FERIAS");
        pyx.CalculosVersao.Mensal = value("VER.CAL.MENSAL");
        pyx.CalculosVersao.Rescisao = value("VER.CAL.RESCISAO");
        pyx.CalculosVersao.SEFIP = value("VER.CAL.SEFIP");
        pyx.CalculosVersao.Vinculo = value("VER.CAL.VINCULO");
        pyx.SubModulosVersao.eZavodo = value("VER.EZAVODO");
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(std::string("Verificar TSystemConfig.FillVersionByDate() -> ERR-001\r\n") +
                                     e.what());
    }
}

std::string TRadOzarLibrary::GetSysConfigItem(const std::string& ASigla, const std::string& AProp,
                                              TDateTime ACompetencia, int32_t AIDContrato) {
    // Without current variables there is no connection to read on: fail rather than read nothing.
    TVariables& vars = TVariables::Require();
    // A controller of its own for each call, so the lists held by TSystemConfig are not disturbed.
    // The value is returned as a copy because the model goes away with this controller.
    TModulesSYS_CONFIG_Controller controller(vars.SystemInformation.Station.SystemOperation.Application.SGBD.Database.Connection);
    // An item that is not found gives the same empty text as one stored with an empty value;
    // callers can't tell the two apart.
    if (!controller.LoadItemBySigla(ASigla, AProp, ACompetencia, AIDContrato, -1, -1)) return "";
    return controller.SYS_CONFIG_ITEM_Model()->PROP_VALOR;
}
