/*
 * Sets up the framework state of one request and runs its small services: the image dictionary,
 * the debug stopwatch with its DOF log, and the gateway socket. The constructor applies the
 * defaults through StartVars, then links the configuration objects and describes the host and the
 * executable. User, entity and connection data are not read here; they have to be filled in before
 * XVSocket, which builds its parameters from them.
 */
#include "RadOzar/VariablesClass.h"

#include "RadOzar/MessageClass.h"
#include "RadOzar/RadOzarLibrary.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Linux keeps a link to the running program under /proc. A failure gives an empty path instead of
// an exception, and the callers handle that case.
std::string ExecutablePath() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

std::string HostName() {
    // The buffer is zeroed and one byte is held back, so the name stays terminated even if
    // gethostname cuts it off.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "";
    return name;
}

int CurrentYear() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm_year counts from 1900, so 125 stands for 2025.
    return tm.tm_year + 1900;
}

}  // namespace

void TUserConfig::Fill(int32_t) {}

TVariables::TVariables() {
    StartVars("");
    // Both pointers lead to members of this same object, which is why the class must stay
    // non-copyable: a copy would point into the original.
    SystemInformation.Config = &FSystemConfig;
    SystemInformation.User.Config = &FUserConfig;
    SystemInformation.Station.SystemOperation.ComputerName = HostName();

    auto& app = SystemInformation.Station.SystemOperation.Application;
    const std::string exe = ExecutablePath();
    struct stat info {};
    // The modification time of the executable serves as the application date. If it can't be read,
    // AppDate stays empty.
    if (!exe.empty() && ::stat(exe.c_str(), &info) == 0) {
        std::tm tm{};
        localtime_r(&info.st_mtime, &tm);
        char date[32];
        // tm_mon starts at 0, hence the + 1: 5 March 2024 has tm_mon 2 and is written 05/03/2024.
        std::snprintf(date, sizeof date, "%02d/%02d/%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
        app.AppDate = date;
    }
    const std::string year = std::to_string(CurrentYear());
    app.Copyright = "Copyright © " + year + " Orvane. Todos os direitos reservados.";
    app.CopyrightLinesTwo = "Copyright © " + year + " Orvane.\nTodos os direitos reservados.";
    // A copy taken after User.Config is set, so it shares the same configuration object; later
    // changes to SystemInformation.User do not reach it.
    app.User = SystemInformation.User;

    auto& makers = SystemInformation.Orvane;
    makers.Fantasia = "Orvane";
    makers.PathXVINI = "C:\\WINDOWS\\XV.INI";
}

// Can be called again to restore the defaults, but leaves SystemInformation, DBIniFile, DOF,
// SecurityList, the images and the stopwatch as they are.
void TVariables::StartVars(const std::string& AFormName) {
    CorFundoJanela = 0xFFFFFF;
    CorCampoEdicao = 0xFFFFFF;
    CorCampoFundo = 0xF0F0F0;  // the system's button face
    CorCampoFonte = 0x000000;
    CorFoco = 0x9CDEF7;
    CorCampoDesabilitado = 0xEDEDED;
    CorColunaGridEdit = 0xF0F0F0;
    CorColunaGridFundo = 0xE6E6E6;
    CorZebraClaro = 0xEBEBEB;
    CorZebraEscuro = 0xDCDCDC;
    EstabelecimentoSelecionado = 1;
    CompetenciaSelecionada.clear();
    CompetenciaStatus = TCompetenciaStatus::tcsUnknown;
    // The groups are in the order Normal, Dark, Light. Red is in the lowest byte and blue in the
    // highest, as ColorRed with 0x0000FF shows, so these values can't be used as web colours
    // unchanged.
    ColorBlue = {0xFF9900, 0xFF6600, 0xFFCC00};
    ColorGreen = {0x009900, 0x006600, 0x00CC00};
    ColorRed = {0x0000FF, 0x0000B4, 0x0000FF};
    ColorBlack = {0, 0, 0};
    CorModAgendaAgendado = 0xBDF4FF;
    CorModAgendaAguardaEscuta = 0xFFF6DB;
    CorModAgendaEscutaInicial = 0xB5D3ED;
    CorModAgendaAguardaAtendimento = 0xB0F2D7;
    CorModAgendaEmAtendimento = 0xE0C8E0;
    CorModAgendaAtendimentoFinalizado = 0xEDD9A4;
    CorModAgendaNaoAguardouAtendimento = 0xCECECE;
    DefaultFont = "Tahoma";
    DefaultFontSize = 8;
    DefaultFontName = "DefaultFontNameWin";
    DefaultFontNameSize = "DefaultFontSizeWin";
    DefaultBackNameColor = "DefaultBackColor";
    DefaultNameHeight = "DefaultHeightWin";
    FormName = AFormName;
    SystemInDebug = false;
    SystemInDebugLogState = false;
    SystemActiveThreadPing = true;
    SystemSetPrivilegios = true;
    SystemServerPathIB = SystemShowDOF = SystemHollerithResize = false;
    SystemCheckIsCPUDeveloper = SystemCheckIsCPUOrvane = SystemCheckIsCPUTester = false;
    SysLogIndDBClient = true;
    APL_DB_VERSION_MINIMAL = 999999;
    APL_DB_DATE_UPDATE = 999999.0;
    const fs::path exe = ExecutablePath();
    // For /opt/app/server this gives SYS_PATH "/opt/app/" and SYS_MODULE "server". An unknown path
    // must leave SYS_PATH empty, or the added slash would make it the root directory.
    SYS_PATH = exe.empty() ? std::string() : exe.parent_path().string() + "/";
    SYS_MODULE = exe.stem().string();
    SelectorFieldName = "Selector";
    PADRAO_CASAS_DECIMAIS = PADRAO_CASAS_DECIMAIS_QTDE = PADRAO_CASAS_DECIMAIS_PERCENTUAIS = 0;
    IMP_Model = "Argox OS-214 Plus";
    IMP_Port = "LPT1";
    IMP_Language = "PPLA";
    IMP_DelaySeconds = 3;
    IMP_DelayStep = 50;
    IMP_Direction = 0;
    IMP_Temperature = 9;
}

void TVariables::ClearSecurityList(bool) { SecurityList.clear(); }

void TVariables::FillDictImageResource(const TMemDataSet& ACDS) {
    const int name = ACDS.FindField("NomeBotao"), status = ACDS.FindField("IDStatus"), file = ACDS.FindField("Arquivo");
    // Checked before the loop, so a dataset lacking a column adds nothing.
    if (name < 0 || status < 0 || file < 0) throw std::runtime_error("Field 'NomeBotao', 'IDStatus' or 'Arquivo' not found");
    for (int r = 0; r < ACDS.RecordCount(); ++r) {
        const auto& row = ACDS.Row(r);
        // Names are stored in upper case, which makes the lookup ignore case: "btnSave" with
        // status 2 becomes "BTNSAVE|2".
        const std::string key = platform::text::Upper(row[static_cast<size_t>(name)].AsText()) + "|" +
                                row[static_cast<size_t>(status)].AsText();
        // emplace keeps the first entry and reports the clash. Rows added before it stay, and
        // filling twice from the same non-empty dataset raises at its first row.
        if (!FDictImageResource.emplace(key, row[static_cast<size_t>(file)].RawText()).second)
            throw std::runtime_error("Duplicates not allowed");
    }
}

std::string TVariables::GetImageResource(const std::string& AResourceName, int32_t AIDStatus) const {
    const std::string name = platform::text::Upper(AResourceName) + "|";
    auto it = FDictImageResource.find(name + std::to_string(AIDStatus));
    if (it != FDictImageResource.end()) return it->second;
    // The fallback goes from 2 to 1 and no further: a missing image for status 3 gives an empty
    // text at once.
    if (AIDStatus == 2) {
        it = FDictImageResource.find(name + "1");
        if (it != FDictImageResource.end()) return it->second;
    }
    return "";
}

void TVariables::StopwatchAction(const std::string& AID, TTypeStopwatchAction AAction, bool AShowDOF) {
    if (SystemInDebug) {
        const auto now = std::chrono::steady_clock::now();
        // Time from earlier runs plus the current run, if one is going. Runs of 30 and 60 seconds
        // with a stop between them add up to 90 seconds, logged as 1.5000 minutes.
        auto elapsed = FStopwatchElapsed + (FStopwatchRunning ? now - FStopwatchStart : std::chrono::steady_clock::duration{});
        const char* label = " - Start: %8.4f minutes";
        switch (AAction) {
            case TTypeStopwatchAction::tsaStart:
                // A start while already running keeps the old starting point and just logs the
                // time so far; after a stop it resumes the count.
                if (!FStopwatchRunning) {
                    FStopwatchStart = now;
                    FStopwatchRunning = true;
                }
                break;
            case TTypeStopwatchAction::tsaStop:
                label = " - Stop.: %8.4f minutes";
                // The total already includes the current run, and stopping twice changes nothing,
                // as the second total is the stored one.
                FStopwatchElapsed = elapsed;
                FStopwatchRunning = false;
                break;
            case TTypeStopwatchAction::tsaReset:
                label = " - Reset: %8.4f minutes";
                FStopwatchElapsed = {};
                FStopwatchRunning = false;
                elapsed = {};
                break;
        }
        char line[64];
        std::snprintf(line, sizeof line, label, std::chrono::duration<double>(elapsed).count() / 60.0);
        // AID is joined outside the fixed buffer, so its length doesn't matter to snprintf.
        DOF.push_back(AID + line);
    }
    // Stands outside the debug test, so AShowDOF shows the log even when no line was added.
    if (AShowDOF) ShowDOF();
}

// The log is not emptied after being shown, so the next call shows the older lines again.
void TVariables::ShowDOF() {
    std::string details;
    for (const auto& line : DOF) details += line + "\r\n";
    TRadOzarMessage::ShowMensagem_Detalhe("Clique no botão Detalhes (abaixo) e veja o DOF.", details, "MENSAGEM",
                                          TMsgDlgType::mtInformation);
}

IXvGatewaySocket* TVariables::XVSocket() {
    try {
        std::string name = SystemInformation.User.Name;
        name.erase(std::remove(name.begin(), name.end(), '#'), name.end());
        // Built on each call but used just when a socket is made, so the time in it is that of the
        // making. User "op#1" gives "S3OP1!!!" followed by the seconds since 1970.
        const std::string client = "S3" + platform::text::Upper(name) + "!!!" + std::to_string(std::time(nullptr));
        if (!FXvSocket) {
            if (!XvGatewaySocketMaker) throw std::runtime_error("no gateway socket here");
            TXvGatewaySocketParams p;
            p.CodigoSac = p.CodSistema = SystemInformation.Station.SystemOperation.Application.SACSystemID;
            p.Entidade = SystemInformation.Entity.SACCodigo;
            p.User = client;
            // stoi raises on an empty or non-numeric entity code; the handler below turns that
            // into nullptr.
            p.InternalEntity = std::stoi(SystemInformation.Entity.Codigo);
            // The callbacks capture nothing, so they stay valid independently of this object.
            p.OnLog = [](const std::string& m) { TRadOzarLibrary::WriteToLog(m, false); };
            p.OnErrorConnect = [](const std::string& m) {
                TRadOzarLibrary::WriteToLog("[TVariables.onErrorConnect]: " + m, false);
            };
            FXvSocket = XvGatewaySocketMaker(p);
            if (!FXvSocket) throw std::runtime_error("no gateway socket made");
        }
        // The result of Connect is not examined, so the caller may receive a socket that is still
        // disconnected; the next call tries again.
        if (!FXvSocket->Connected()) FXvSocket->Connect();
        // The variables keep ownership. The pointer is valid until they are destroyed or a later
        // call fails and drops the socket, so it should not be stored.
        return FXvSocket.get();
    } catch (...) {
        // Dropping the socket lets the next call start afresh instead of reusing one that raised.
        FXvSocket.reset();
        return nullptr;
    }
}
