/*
 * Ties a TVariables object to a scope on the calling thread. Construction remembers the thread's
 * current pointer, publishes its own and then loads the system and user configuration; destruction
 * puts the remembered pointer back. Objects on one thread therefore nest, and must be destroyed in
 * reverse order of building so that the remembered pointer is still valid.
 */
#include "RadOzar/VarsPYXClass.h"

#include "RadOzar/SYS_CONFIGControllerClass.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/RethrowWithMessage.h"

#include <filesystem>
#include <stdexcept>
#include <string>

TVarsPYX::TVarsPYX(IConnectionPtr AConnection) : FVarsPYX(std::make_unique<TVariables>()) {
    Initialize(AConnection);
}

TVarsPYX::~TVarsPYX() {
    // Restores only while this state is still the current one. It runs before FVarsPYX is freed,
    // so the thread is not left pointing at released memory.
    if (TVariables::Current() == FVarsPYX.get()) TVariables::SetCurrent(FPrevious);
}

bool TVarsPYX::DeveloperMarkerPresent() {
    const std::string& path = TFrameworkSettings::DeveloperMarker;
    if (path.empty()) return false;
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing.
    return std::filesystem::exists(path, ec) && !ec;
}

void TVarsPYX::Initialize(const IConnectionPtr& AConnection) {
    TVariables& vars = *FVarsPYX;
    try {
        vars.SystemInDebug = false;
        vars.SystemActiveThreadPing = false;
        if (DeveloperMarkerPresent()) {
            vars.SystemCheckIsCPUDeveloper = vars.SystemCheckIsCPUOrvane = vars.SystemCheckIsCPUTester = true;
            TStationInformation& station = vars.SystemInformation.Station;
            station.IsCPUDeveloper = station.IsCPUTester = station.IsCPUOrvane = true;
        }
        // The framework's statements need a published state, the version fill's included: publish first
        // and take it back when the fill fails, so a failed construction leaves nothing current.
        FPrevious = TVariables::Current();
        TVariables::SetCurrent(&vars);
        UpdateConnection(AConnection);
    } catch (const std::exception& e) {
        // A constructor that throws never gets its destructor run, so the previous pointer has to
        // be restored here.
        if (TVariables::Current() == &vars) TVariables::SetCurrent(FPrevious);
        platform::RethrowWithMessage(std::string("Erro: TVarsEx.Initialize: ") + e.what());
    }
}

void TVarsPYX::UpdateConnection(const IConnectionPtr& AConnection) {
    TVariables& vars = *FVarsPYX;
    try {
        TDatabaseInformation& db = vars.SystemInformation.Station.SystemOperation.Application.SGBD.Database;
        db.Connection = AConnection;
        // Both controllers receive the connection before either Fill runs; keep this order.
        vars.SystemConfig().Controller().SetConnection(AConnection);
        vars.UserConfig().Controller().SetConnection(AConnection);
        vars.SystemConfig().Fill();
        vars.UserConfig().Fill(vars.SystemInformation.User.ID);
        db.Username.clear();
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(std::string("Erro: TVarsEx.UpdateConnection: ") + e.what());
    }
}
