// TVariables: the framework's state of one request or one background run: the user and the database
// connection the framework works for, the system's configuration, descriptive records of the station, the
// application, the entity and the makers, and the desktop framework's settings (colours, fonts, label
// printer, decimals), which the server only keeps at their defaults.
//
// The current instance belongs to the thread that serves the request: a TVariables::TScope publishes an
// instance for the calling thread and, when it ends, restores what was current before (nothing, outside
// any scope). Another thread never sees it, so one request's user or connection is never read by another
// request. The instance must outlive its scope; it holds no lock, as only its own thread reads it.
#pragma once

#include "RadOzar/ConstantsClass.h"
#include "Zedirivez/interfaces/connection.h"
#include "platform/DateTime.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using TColor = uint32_t;

enum class TCompetenciaStatus { tcsUnknown, tcsClosed, tcsOpen };

struct TColorGroup {
    TColor Normal = 0, Dark = 0, Light = 0;
};

// Parameters of a desktop report.
class TReportConfig {
public:
    TReportConfig() { Initialize(); }
    void Initialize() { *this = TReportConfig(0); }
    static void Copy(const TReportConfig& ASource, TReportConfig& ATarget) { ATarget = ASource; }

    bool AnaliticoSintetico = false;
    int32_t Codigo = 0;
    bool Consolidado = false;
    TDateTime DataFinal = 0, DataInicial = 0;
    TExecuteProcedure EventAfterScroll;
    std::string Arquivo;
    bool Faturar = false;
    int32_t PrazoVencimento = 0;
    int32_t MesSelecionado = 0;
    std::string MesSelecionadoNome;
    int32_t Ordem = 0;
    int32_t PrinterOrientation = 0;
    bool PrintNames = false, ImprimeResumoFiltro = false, PrintValues = false;
    int32_t Quantidade = 0;
    int32_t ReportID = 0;
    std::string SQL;
    bool EstoqueMinimo = false;
    std::string Titulo;
    int32_t TipoAtendimento = 0, TipoMovimentoSaida = 0, TipoPeriodo = 0;
    std::string NomeUsuario, Where;
    int32_t AnoSelecionado = 0;

private:
    explicit TReportConfig(int) {}
};

class TUserConfig;

struct TUserInformation {
    TUserConfig* Config = nullptr;  // the variables' own user configuration, not owned here
    int32_t ID = -1;
    std::string Name, FullName, Email;
    TDateTime DataCadastro = 0;
    int32_t GrupoID = -1;
    std::string GrupoNome;
    int32_t ProfissionalID = -1;
    std::string ProfissionalNome;
    bool Administrator = false;
    std::string Departamento, Password;
    TAcessoNiveis AcessoNiveis;
};

class TSYS_CONFIG_Controller;

// The user's configuration and report settings. Its configuration controller is made like that of
// TSystemConfig (see there).
class TUserConfig {
public:
    TUserConfig();
    ~TUserConfig();
    TUserConfig(const TUserConfig&) = delete;
    TUserConfig& operator=(const TUserConfig&) = delete;

    TSYS_CONFIG_Controller& Controller() { return *FController; }
    TReportConfig Report;
    // Does nothing: the server keeps no user configuration.
    void Fill(int32_t AID);

private:
    std::unique_ptr<TSYS_CONFIG_Controller> FController;
};

struct TModConfigPYXCalculosVersao {
    TUserInformation User;
    std::string Mensal, Ferias, DecimoTerceiro, Rescisao, SEFIP, Vinculo;
};
struct TModConfigPYXSubModulosVersao {
    std::string eZavodo;
};
struct TModConfigPYXLog {
    bool WebSocket = false;
    bool eZavodo = false;
};
struct TModConfigPYX {
    TUserInformation User;
    std::string Versao;
    TModConfigPYXCalculosVersao CalculosVersao;
    TModConfigPYXSubModulosVersao SubModulosVersao;
    TModConfigPYXLog Log;
    std::string PathInServer, PathLocalTemp, PathLocalEXE, PathPersonalIni;
};
// One of the product family's other modules: its user and version (the server reads none of them).
struct TModConfigOther {
    TUserInformation User;
    int32_t Versao = 0;
};
struct TModConfigOtherColored : TModConfigOther {
    TColor CorVersao = 0, CorVersaoFonte = 0, CorVersaoBorda = 0, CorVersaoFundo = 0;
};
struct TModulesConfig {
    TModConfigPYX PYX;
    TModConfigOther Tarvesk, Mobrix, Dulmaro;
    TModConfigOtherColored Brakmund;
};

// The system's working paths and version configuration. Its configuration controller is made on the
// connection of the calling thread's current variables when there are such, else without one (it is
// bound later through Controller().SetConnection).
class TSystemConfig {
public:
    TSystemConfig();
    ~TSystemConfig();
    TSystemConfig(const TSystemConfig&) = delete;
    TSystemConfig& operator=(const TSystemConfig&) = delete;

    TSYS_CONFIG_Controller& Controller() { return *FController; }
    // Empties the versions, sets the working paths and reads the versions valid now.
    void Fill();
    // Reads the version properties of "PYX.VERSAO.ATUAL" valid at ADate into Modules.PYX. Any failure,
    // the version rows or one of their properties missing included, raises std::runtime_error with
    // "Verificar TSystemConfig.FillVersionByDate() -> ERR-001\r\n" followed by the cause (empty for a
    // missing row or property).
    void FillVersionByDate(TDateTime ADate);
    void SetValue(const TModulesConfig& AValue) { Modules = AValue; }

    TModulesConfig Modules;

private:
    std::unique_ptr<TSYS_CONFIG_Controller> FController;
};

struct TServerInformation {
    std::string ServerName, ServerVersion;
};
struct TDatabaseInformation {
    std::string UpdateVersion, UpdateDate, UpdateUser, UpdateType;
    IConnectionPtr Connection;
    std::string Username, Password, Path;
};
struct TSGBDInformation {
    TTypeSGBD SGBDType = TTypeSGBD::tsgbdNone;
    TVersion SGBDVersion;
    TDatabaseInformation Database;
};
struct TApplicationInformation {
    TServerInformation Server;
    TSGBDInformation SGBD, SGBDLog;
    TUserInformation User;
    std::string AppAcronym, AppDate, AppVersion, AppVersionFull, BusinessName, Copyright, CopyrightLinesTwo;
    bool ReadOnly = false;
    int32_t SACSystemID = 0;
};
struct TSystemOperationInformation {
    TApplicationInformation Application;
    std::string Plataform, ComputerName, IP, Submask, Gateway, DNS1, DNS2, DHCP;
    TUserInformation User;
};
struct TStationInformation {
    TSystemOperationInformation SystemOperation;
    std::string MACAddress;
    bool IsCPUDeveloper = false, IsCPUTester = false, IsCPUOrvane = false;
};
struct TWindowInformation {
    void* Form = nullptr;
    TViewStates ViewStates;
    void* MenuItem = nullptr;
    int32_t MenuTag = 0, MenuHelpContext = 0;
    bool ButtonExcluirDestacado = false;
};
struct TEntityInformation {
    std::string Codigo, Descricao, Endereco, Numero, Complemento, Bairro, CEP, Cidade, UF, Estado, Fone, Fax, CNPJ,
        CodigoRAIS, Secretaria, Departamento, Contato, Email, CNAEFiscal, CodigoADIMP, ReponsavelInformacao,
        ReponsavelCPF, ReponsavelCargo;
    TDateTime DataCriacao = 0, DataEncerramento = 0;
    int32_t SACCodigo = 0;
};
struct TOrvaneInformation {
    std::string Fantasia, Email, CNPJ, FoneSuporte1, FoneSuporte2, TecnicoResponsavel, ProgramadorResponsavel,
        ProgramadorResponsavel2, StringOriginal, StringModificada, IPInterno, PathCapturaINI, PathXVINI;
};
struct TSystemInformation {
    TStationInformation Station;
    TSystemConfig* Config = nullptr;  // the variables' own system configuration
    TUserInformation User;
    TWindowInformation Window;
    TEntityInformation Entity;
    TOrvaneInformation Orvane;
};

// Where a desktop form first appears, and what kind of window it is.
enum class TPosition : uint8_t {
    poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter, poMainFormCenter,
    poOwnerFormCenter
};
enum class TFormStyle : uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };

// How a desktop form is opened.
struct TFormConfig {
    std::vector<std::string> NotSetComponentList;
    TInitializeMode InitializeMode = TInitializeMode::eimUndefined;
    TExecuteProcedure OnFinalize;
    std::vector<std::string> Keys;
    std::vector<int32_t> IDs;
    TObjectActions Actions;
    int32_t PointStartH = -1, PointStartV = -1, MenuClick = -1;
    TPosition FormPosition = TPosition::poDesigned;
    TFormStyle FormStyle = TFormStyle::fsMDIChild;
    bool FormVisible = true;
};

// The desktop's gateway socket as the framework variables hold it. The desktop library registers the maker
// (TVariables::XvGatewaySocketMaker); the server registers none, so its variables never make one.
class IXvGatewaySocket {
public:
    virtual ~IXvGatewaySocket() = default;
    virtual bool Connected() const = 0;
    virtual bool Connect() = 0;
};
struct TXvGatewaySocketParams {
    int32_t CodigoSac = 0, CodSistema = 0, Entidade = 0;
    std::string User;
    int32_t InternalEntity = 0;
    std::function<void(const std::string&)> OnLog;           // a message for the framework log
    std::function<void(const std::string&)> OnErrorConnect;  // a connection failure's message
};
using TXvGatewaySocketMaker = std::function<std::unique_ptr<IXvGatewaySocket>(const TXvGatewaySocketParams&)>;

class TVariables {
public:
    TVariables();
    TVariables(const TVariables&) = delete;
    TVariables& operator=(const TVariables&) = delete;

    // The defaults of the desktop settings, and the form name.
    void StartVars(const std::string& FormName);
    // Empties the security list (ADestroy: the list is dropped too; it is a plain list here).
    void ClearSecurityList(bool ADestroy);
    // The button images of a dataset's rows ("NomeBotao", "IDStatus", "Arquivo") under "NAME|status"; a key
    // present twice raises "Duplicates not allowed".
    void FillDictImageResource(const TMemDataSet& ACDS);
    // The image stored under the name and status; for status 2 without one, that of status 1; else empty.
    std::string GetImageResource(const std::string& AResourceName, int32_t AIDStatus) const;
    // Only while SystemInDebug: starts, stops or resets the stopwatch and logs a line in DOF; with
    // AShowDOF the log is then shown (a message box, which the server's sink logs).
    void StopwatchAction(const std::string& AID, TTypeStopwatchAction AAction, bool AShowDOF);
    void ShowDOF();

    // The gateway socket, made on first use for the framework user ("S3" + user name + "!!!" + the time) and
    // connected when it is not; nullptr (and none kept) when it cannot be made or a step raises.
    IXvGatewaySocket* XVSocket();
    static inline TXvGatewaySocketMaker XvGatewaySocketMaker;

    TSystemConfig& SystemConfig() { return FSystemConfig; }
    TUserConfig& UserConfig() { return FUserConfig; }

    TSystemInformation SystemInformation;

    // Desktop settings, at their defaults on the server.
    std::string DBIniFile;
    TColor CorFundoJanela = 0, CorCampoEdicao = 0, CorCampoFundo = 0, CorCampoFonte = 0, CorFoco = 0,
           CorCampoDesabilitado = 0, CorColunaGridEdit = 0, CorColunaGridFundo = 0, CorZebraClaro = 0,
           CorZebraEscuro = 0;
    int32_t EstabelecimentoSelecionado = 1;
    std::string CompetenciaSelecionada;
    TCompetenciaStatus CompetenciaStatus = TCompetenciaStatus::tcsUnknown;
    TColorGroup ColorBlue, ColorGreen, ColorRed, ColorBlack;
    TColor CorModAgendaAgendado = 0, CorModAgendaAguardaEscuta = 0, CorModAgendaEscutaInicial = 0,
           CorModAgendaAguardaAtendimento = 0, CorModAgendaEmAtendimento = 0, CorModAgendaAtendimentoFinalizado = 0,
           CorModAgendaNaoAguardouAtendimento = 0;
    std::string DefaultFont;
    int32_t DefaultFontSize = 0;
    std::string DefaultFontName, DefaultFontNameSize, DefaultBackNameColor, DefaultNameHeight;
    std::vector<std::string> DOF;
    std::string FormName;
    bool SystemInDebug = false, SystemInDebugLogState = false, SystemActiveThreadPing = true,
         SystemSetPrivilegios = true, SystemServerPathIB = false, SystemShowDOF = false,
         SystemHollerithResize = false, SystemCheckIsCPUDeveloper = false, SystemCheckIsCPUOrvane = false,
         SystemCheckIsCPUTester = false, SysLogIndDBClient = true;
    int32_t APL_DB_VERSION_MINIMAL = 999999;
    TDateTime APL_DB_DATE_UPDATE = 999999.0;
    std::string SYS_PATH, SYS_MODULE;
    std::string SelectorFieldName;
    std::vector<std::string> SecurityList;
    int32_t PADRAO_CASAS_DECIMAIS = 0, PADRAO_CASAS_DECIMAIS_QTDE = 0, PADRAO_CASAS_DECIMAIS_PERCENTUAIS = 0;
    std::string IMP_Model, IMP_Port, IMP_Language;
    int32_t IMP_DelaySeconds = 0, IMP_DelayStep = 0, IMP_Direction = 0, IMP_Temperature = 0;

    // The instance published for the calling thread; nullptr outside a scope.
    static TVariables* Current() { return FCurrent; }
    // The same; raises std::runtime_error when none is published, for the operations that need it.
    static TVariables& Require() {
        if (!FCurrent) throw std::runtime_error("As variáveis do framework não foram inicializadas.");
        return *FCurrent;
    }

    // Publishes AVariables for the calling thread for the scope's lifetime.
    class TScope {
    public:
        explicit TScope(TVariables& AVariables) : FPrevious(FCurrent) { FCurrent = &AVariables; }
        ~TScope() { FCurrent = FPrevious; }
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;

    private:
        TVariables* FPrevious;
    };

private:
    friend class TVarsPYX;
    static void SetCurrent(TVariables* AVariables) { FCurrent = AVariables; }

    TSystemConfig FSystemConfig;
    TUserConfig FUserConfig;
    std::unique_ptr<IXvGatewaySocket> FXvSocket;
    std::map<std::string, std::string> FDictImageResource;
    std::chrono::steady_clock::duration FStopwatchElapsed{};
    std::chrono::steady_clock::time_point FStopwatchStart{};
    bool FStopwatchRunning = false;

    static inline thread_local TVariables* FCurrent = nullptr;
};

// The framework's current variables of the calling thread, or nullptr.
inline TVariables* CurrentVars() { return TVariables::Current(); }
