// The framework's shared enumerations, sets, records and array types, the product table (TSistemaFn)
// and the two date operations of TDateFn. Other units of the framework build on it; it depends on nothing
// of the framework.
#pragma once

#include "RadOzar/VariantClass.h"
#include "Zedirivez/Constants/NoValue.h"
#include "platform/DateTime.h"

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class TModelMeta;

// The framework-wide "no value" of integers.
constexpr int32_t kRadOzarNoValue = kNoValue;

// Ordinals count from 0 in the order given.

// Referential rule of a foreign key.
enum class TRules { trNone, trCascade, trSetNull, trSetDefault };
// Formatting mode of a field value as text or SQL.
enum class TTypeSTRField {
    tsfNullID, tsfNullString, tsfNullZero, tsfNullNegative, tsfNullIDZeroNegative, tsfString, tsfStringQuoted,
    tsfStringQuotedSQL, tsfInteger, tsfIntegerSQL, tsfInt64, tsfInt64SQL, tsfDouble, tsfDoubleSQL, tsfCurrSQL,
    tsfDateTime, tsfDateSQL, tsfDateNonUSSQL, tsfDateTimeSQL, tsfStringDateTimeSQL, tsfTimeSQL, tsfBlobSQL
};
// State of a framework model.
enum class TModelState { msUnknown, msNew, msChange, msDeleted };
// Kind of an object of the model-view-controller layers.
enum class TMVCType { mvcNone, mvcModel, mvcModelList, mvcView, mvcController, mvcDAO };
// Action of a search-and-select request.
enum class TTypeSearchSelectAction { tssaNone, tssaSearch, tssaSelect, tssaParse };
// The systems of the product family (TSistemaFn converts them).
enum class TTypeSistema { ttsNenhum, ttsTarvesk, ttsPyx, ttsMobrix, ttsDulmaro, ttsBrakmund, ttsHestrun };
// Database engine.
enum class TTypeSGBD {
    tsgbdNone, tsgbdFirebird, tsgbdOracle, tsgbdMSSQL, tsgbdMySQL, tsgbdPostgreSQL, tsgbdMongoDB, tsgbdMariaDB,
    tsgbdSQLite
};
// Sort direction of the dictionaries' sorted copies.
enum class TSortOrder { tsoAscendent, tsoDescendent };
// Sort choice of a key/value list.
enum class TSortConfig {
    tscNone, tscKey, tscValue, tscKeyAscendent, tscValueAscendent, tscKeyDescendent, tscValueDescendent
};
// Part of a telephone number.
enum class TPartPhoneType { pfAll, pfDDD, pfNumber };
// Character classes of a random code.
enum class TTypeRandomCode { trcAlphaUpper, trcAlphaLower, trcNumber };
// Form of an object-to-JSON result.
enum class TRadOzarTypeCastJson { tcjString, tcjJson };
// How a clause is joined to an SQL text.
enum class TTipoAddSQL { tpAddJoin, tpAddWhere, tpAddAnd, tpAddNone };
// Which of two dates to pick.
enum class TTypeComparing { ttcGreater, ttcLess };
// The reckoning of a period: calendar months and years, or months of 30 days and years of 360.
enum class TTypePeriodoCalculo { tpcCivil, tpcComercial };
// Stopwatch command.
enum class TTypeStopwatchAction { tsaStart, tsaStop, tsaReset };
// How a desktop form is shown.
enum class TStyleFormShow { sfsNone, sfsNormal, sfsModal };
// How a desktop module was opened.
enum class TInitializeMode {
    eimLocal, eimModulesMasterView, eimModulesMnLandscapeView, eimChamaFormularioClick, eimOnCreate, eimAction,
    eimUndefined
};
// Report preview style.
enum class TReportPreview { rpReportPreviewTipo01, rpReportPreviewTipo02 };
// User access level.
enum class TAcessoNivel {
    tanNenhum, tanBasico, tanNormal, tanAvancado, tanSuporte, tanTecnico, tanSupervisor, tanGestor, tanAdministrador,
    tanDesenvolvedor, tanFinanceiro
};
// Item of an executable's version information.
enum class TFileInfo {
    fiCompanyName, fiFileDescription, fiFileVersion, fiInternalName, fiLegalCopyright, fiOriginalFilename,
    fiProductName, fiProductVersion, fiComments, fiAttributes, fiPlataform, fiFileType
};
// State of a desktop form.
enum class TViewState {
    vsView, vsInsert, vsChange, vsEdit, vsDelete, vsCancel, vsSave, vsPrint, vsSearch, vsUnknown, vsNone, vsFirst,
    vsLast, vsPrior, vsNext, vsGetting, vsEditing, vsDeleting, vsInserting, vsValidating, vsSaving
};
// An action on an object or form.
enum class TObjectAction {
    oaUnknown, oaBackup, oaRestore, oaLoad, oaReload, oaLoadAndInsert, oaSave, oaCreate, oaRead, oaUpdate, oaDelete,
    oaView, oaInsert, oaOnlyInsert, oaEdit, oaPrint, oaOpen, oaClose, oaCancel, oaFirst, oaLast, oaPrevious, oaNext,
    oaSearch, oaSelect, oaReplace, oaClear, oaAdd, oaDel, oaCount, oaSum, oaGet, oaSet, oaValidate, oaSessionCheck,
    oaMenu, oaShow, oaExecute
};
// The HR field a saved custom filter applies to; the ordinal is what the custom-filter table stores.
enum class TFieldCustomFilter {
    fcfNone, fcfAdiantamento, fcfAfastamento, fcfCargo, fcfCargoPortaria, fcfCategoriaCurso, fcfClasseNivel,
    fcfClassificacao, fcfConfigDotacao, fcfContrato, fcfCurso, fcfDepartamento, fcfDesconto, fcfEspecialidade,
    fcfEstrutura, fcfFolhaLote, fcfFuncionario, fcfGrupo, fcfInstrutor, fcfJustificativa, fcfLei, fcfLote,
    fcfPrevidencia, fcfProvento, fcfRPA, fcfRubrica, fcfSecretaria, fcfSetor, fcfTipoFlpagto, fcfTipoLote,
    fcfUnidadeGestora, fcfAtivos, fcfCRM, fcfBanco, fcfResponsavel, fcfPagamentoFundeb, fcfVersaoCalculoPatronal,
    fcfConvenioBanco, fcfRescisaoOmitida, fcfSexo, fcfCodigoReduzido, fcfTipoEnvioSiope, fcfIdadeDependente,
    fcfESocialEventos, fcfTipoProvimento, fcfFaltasJustificativas
};
// Validation rules: the general rules, then the form-field rules.
enum class TValidType {
    vtNone, vtAll, vtCustom, vtEmail, vtName, vtUnixDateIncYears, vtDate, vtValue, vtLength, vtRangeDate,
    vtRangeValue, vtRangeLength, vtTrue, vtFalse, vtExit, tevCustom1, tevCustom2, tevCustom3, tevCustom4, tevCustom5,
    tevDocumentos, tevCNPJ, tevCPF, tevNome, tevEmail, tevData, tevDataInicial, tevDataFinal, tevDataInicialXFinal,
    tevHora, tevHoraInicial, tevHoraFinal, tevHoraInicialXFinal, tevNaoPodeSerVazio, tevItemGrupo,
    tevTextoObrigatorio, tevRegistrosQuantidadeMaiorZero, tevMinimoUmPreenchido, tevSemRepeticao, tevSelecaoRequerida,
    tevRange, tevRangeLength, tevCIAP, tevCID1, tevCID2, tevCID3, tevSIA1, tevSIA2, tevSIA3, tevEstabelecimentoCNES,
    tevProfissional, tevProfissionalID, tevProfissionalCBO, tevExameID, tevCNESProfissional, tevProfissionalCNS,
    tevProfissionalCNS1, tevProfissionalCNS2, tevProfissionalXLotacao, tevProcedimentoCBOXProfissionalCBO,
    tevProfissionalCNES, tevProfissionalINE, tevCNS, tevProntuario, tevProntuarioXPaciente, tevSexo,
    tevDataNascimento, tevDemandaConsulta, tevLocalAtendimento, tevTipoAtendimento, tevTipoAtividade,
    tevVigilanciaBucal, tevConduta, tevTurno, tevConsultaAgendada, tevADModalidade, tevCNSXPaciente, tevNacionalidade,
    tevPaisNascimento, tevIBGEMunicipio, tevNomeSocial, tevNomeMae, tevRacaCor, tevEtnia, tevProcedimentoXQuantidade,
    tevCondutaEncaminhamento, tevDataLancamento, tevCBO, tevGrauParentesco, tevDataLancamentoFuturo, tevDataCadastro,
    tevDUMGestante, tevMicroArea, tevEqualText
};

// A set of values of an enumeration of N values.
template <class E, std::size_t N>
class TEnumSet {
public:
    TEnumSet() = default;
    TEnumSet(std::initializer_list<E> values) {
        for (E v : values) Include(v);
    }
    void Include(E v) { bits_.set(static_cast<std::size_t>(v)); }
    void Exclude(E v) { bits_.reset(static_cast<std::size_t>(v)); }
    bool Contains(E v) const { return bits_.test(static_cast<std::size_t>(v)); }
    bool Empty() const { return bits_.none(); }
    // Whether the two sets share a value.
    bool Intersects(const TEnumSet& other) const { return (bits_ & other.bits_).any(); }
    bool operator==(const TEnumSet&) const = default;

private:
    std::bitset<N> bits_;
};

using TAcessoNiveis = TEnumSet<TAcessoNivel, 11>;
using TObjectActions = TEnumSet<TObjectAction, 38>;
using TTypeRandomCodes = TEnumSet<TTypeRandomCode, 3>;
using TValidTypes = TEnumSet<TValidType, 94>;
using TViewStates = TEnumSet<TViewState, 21>;

// The framework's variant: unassigned, null, integer, 64-bit integer, floating, currency, text, date-time or
// Boolean (RadOzar/VariantClass.h).
using TVariant = TRadOzarVariant;

using TArrayClass = std::vector<const TModelMeta*>;
using TArrayVariant = std::vector<TVariant>;
using TArrayValue = std::vector<TVariant>;
using TArrayString = std::vector<std::string>;
using TArrayInteger = std::vector<int32_t>;
// An event that receives its sender.
using TExecuteProcedure = std::function<void(void* ASender)>;

// The message boxes' dialog kinds, buttons and results.
enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose };
using TMsgDlgButtons = TEnumSet<TMsgDlgBtn, 12>;
using TModalResult = int32_t;

struct TVersion {
    int32_t Major = 0, Menor = 0, Patch = 0, PreRelease = 0, Build = 0;
    void Clear() { *this = TVersion(); }
};

struct TRecResult {
    std::string ValueString;
    int32_t ValueInteger = 0;
    void Clear() { *this = TRecResult(); }
};

struct TRecSearchSelectParamsInput {
    std::string ID = "-1", Title, Table, Filter, PreFilter, PrefixOrder, Order, SufixOrder, FieldsName, SQLOld,
                FieldsWithAlias, FirstResult;
    TVariant Fields;
    bool FirstEnter = false, FirstSearch = false, UseClauseDistinct = false;
    std::string SQL, Params, Where, GroupBy, FieldsResult;
    int32_t FormWidth = 0;
    TDateTime DateReference = 0;
    std::string Mutation, ListTables, ListValues;
    // The ID becomes "-1", not empty.
    void Clear() { *this = TRecSearchSelectParamsInput(); }
};

struct TRecSearchSelectParamsOutput {
    TRecResult Result;
    std::string SearchSelectResult;
    void Clear() { *this = TRecSearchSelectParamsOutput(); }
};

struct TRecSearchSelectParams {
    TTypeSearchSelectAction Action = TTypeSearchSelectAction::tssaNone;
    TRecSearchSelectParamsInput Input;
    TRecSearchSelectParamsOutput Output;
    void Clear() { *this = TRecSearchSelectParams(); }
};

struct TRecSysConfigItemParams {
    std::string Where, Sigla, Prop;
    TDateTime Competencia = 0;
    int32_t IDContrato = 0, IDUsuario = 0, IDEntidade = 0, IDMaster = 0;
    bool IgnoreEmpty = false, TestStartEndSeparator = false, GetList = false;
};

struct TRecMessageParams {
    std::string PUser, PTitle, PMessage, PMessageAdd, PMessageDebugTrace;
    TMsgDlgType PType = TMsgDlgType::mtInformation;
    TMsgDlgButtons PButtons;
    TModalResult PDefButton = 0;
    int32_t PHelpCtx = 0;
    std::string PLegendButton, PFontMessage;
    int32_t PWidth = 0, PHeight = 0;
};

struct TRecStringGridConfig {
    bool SetDefault = false;
    int32_t RowCount = 0, ColCount = 0;
    bool ColumnSizeStretch = false, AutoNumAlign = false;
    int32_t DefaultColWidth = 0;
    bool ExcelStyleDecimalSeparator = false;
    int32_t FixedCols = 0, FixedRows = 0, FontSize = 0;
    std::string FloatFormat;
    int32_t FormatType = 0;
};

struct TRecGridIOConfig {
    bool SetDefault = false;
    int32_t GridStartRow = 0, GridStartCol = 0, XlsStartCol = 0, XlsStartRow = 0;
    bool ExportCellFormats = false, ExportCellProperties = false, ExportCellSizes = false;
    std::string DateFormat;
};

struct TRecExportGridConfig {
    TRecStringGridConfig StringGrid;
    TRecGridIOConfig GridIO;
};

// A database address taken apart.
struct TRecURISchemaDB {
    std::string URI, SchemaType, Engine, Protocol, Username, Password, Host, Port, Path, Document, Params, Bookmark,
        CharacterSet;
};

// A period split into years, months and days, and its whole days.
struct TRecDateSplit {
    int32_t Years = 0, Months = 0, Days = 0, DaysTotal = 0;
    void Clear() { *this = TRecDateSplit(); }
};

// The product table: systems, their ids in the database and configuration, and their names.
class TSistemaFn {
public:
    // The system of an id (1 and 2 are both ttsTarvesk); ttsNenhum for any other.
    static TTypeSistema Get(int32_t AID);
    // The system whose upper-case name is exactly AName ("PYX"; "Pyx" is none).
    static TTypeSistema Get(const std::string& AName);
    // The display name ("Pyx"); empty for ttsNenhum.
    static std::string Get(TTypeSistema AType);
    // The id (1 for ttsTarvesk); -1 for ttsNenhum.
    static int32_t GetID(TTypeSistema AType);
};

// Operations on dates.
namespace TDateFn {
// 0, or any time of day 0.
bool IsEmpty(TDateTime ADate);
// Empty text for an empty date, else "dd/mm/yyyy".
std::string ToString(TDateTime ADate);
}  // namespace TDateFn
