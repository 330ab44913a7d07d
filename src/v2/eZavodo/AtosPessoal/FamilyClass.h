// The personnel-acts families as declarations, and the one machinery that runs them.
//
// A family declares, in its three units:
//   - its payload models: one line per field (NB_FIELD_JSON with NotMarshalled, OmitInV1, OmitInV2) and one
//     NB_CHILDREN line per child collection (array, JSON name, count field), in the order of the payload;
//   - one query per level (TAtosPessoalQuery): the SP_EZAVODO_DTO_ procedure and its further arguments
//     (after the unit code and the window), the columns read before the payload's or at a place of the
//     statement's order (those that no field holds declared select-only), the ORDER BY, the children read
//     per row (each by the member of its collection in the model), the control-row mapping of its rows and
//     an optional step after the fill;
//   - its record (TAtosPessoalFamilyDef, the Family() of its controller): resource, eZavodo path, event, one
//     or three steps, background; the classes the API document names follow from its model.
// The family's name is written once; its classes and its record's name follow from it (NB_ATOSPESSOAL_DAO
// and NB_ATOSPESSOAL_FAMILY, at the end of this file). Every record, query and child is written with named
// members (.Args = {TAtosPessoalArg::Id()}, ...): a member left out takes the default written beside it below.
// TAtosPessoalFamilyDAO turns these into the request checks (unit of the token's entity, "ref", "id"), the
// window, the SELECT with every value bound, the row fill, the children, the counts (Totalizar), the
// envelopes of a three-step family, the files read per post, the version removal and the control rows.
// A three-step run reads its items while it sends them: one envelope's rows (with their children) from the
// open cursor at a time, let go once posted, their control rows kept for the package's acknowledgement, the
// finish's count the rows read. TAtosPessoalFamilies is the registry from which the routes, the API document
// and start-up come; at start-up it checks every family's names against its models (Check).
// The units: the record, the registry and the amounts (FamilyClass.cpp), the reading (FamilyReadClass.cpp),
// the control rows (FamilyControlClass.cpp), the start-up check (FamilyCheckClass.cpp), the routes and their
// handler (FamilyRouteClass.cpp); the product's list (FamiliesClass.cpp).
#pragma once

#include "src/v2/eZavodo/AtosPessoal/ControllerClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/EZAVODO_REMESSA_CTRClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/FinalizarEnvioDTOClass.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

// A further argument of a procedure, after the unit code, the window start and the window end.
struct TAtosPessoalCall;
struct TAtosPessoalArg {
    enum class TKind { RequestId, Parent, Constant, Version, Text, Computed, Movement };
    TKind Kind = TKind::Constant;
    const char* Column = nullptr;  // Parent: the parent row's column ("EZAVODO_PENSAO_ID")
    int32_t Value = 0;             // Constant
    const char* TextValue = nullptr;  // Text: bound as a text (a flag such as "S")
    // Computed: a value of any type from the call and the rows above (ACall.Ancestors, the parent last).
    TValue (*Compute)(const TAtosPessoalCall& ACall) = nullptr;

    static TAtosPessoalArg Id() { return {.Kind = TKind::RequestId}; }  // the query key "id", 0 without it
    static TAtosPessoalArg Parent(const char* AColumn) { return {.Kind = TKind::Parent, .Column = AColumn}; }
    static TAtosPessoalArg Constant(int32_t AValue) { return {.Kind = TKind::Constant, .Value = AValue}; }
    static TAtosPessoalArg Version() { return {.Kind = TKind::Version}; }  // the eZavodo version, 1 or 2
    static TAtosPessoalArg Text(const char* AValue) { return {.Kind = TKind::Text, .TextValue = AValue}; }
    static TAtosPessoalArg Computed(TValue (*ACompute)(const TAtosPessoalCall&)) {
        return {.Kind = TKind::Computed, .Compute = ACompute};
    }
    // The run's movement type (the first text of its Arrays.ArrString), bound as text.
    static TAtosPessoalArg Movement() { return {.Kind = TKind::Movement}; }
};

// One procedure call of a run: what every call shares and the further argument values of this one.
struct TAtosPessoalCall {
    IConnectionPtr Connection;
    TeZavodoVersion Version = TeZavodoVersion::tevV1;
    std::string CodigoUG;
    TDateTime Inicio = 0;
    TDateTime Fim = 0;
    int32_t ID = 0;               // the request's "id"
    std::vector<int32_t> Args;    // the values of the query's further arguments (0 for a text, computed or movement one)
    std::vector<const TModelBase*> Ancestors;  // the rows above the query's, the root first, the parent last
    std::string Movimento;        // the run's movement type (Arrays.ArrString), empty without one
};

struct TAtosPessoalQuery;

// A child collection read per row: the parent's collection (its JSON name in the parent's model, NB_CHILDREN)
// and the child's query, whose rows are of the collection's item class (checked at start-up).
struct TAtosPessoalChild {
    // The eZavodo versions for which the collection is not read (it stays empty).
    enum : unsigned { AllVersions = 0, NotInV1 = 1u, OnlyInV1 = 2u };
    const char* Collection = nullptr;  // "documentos"
    const TAtosPessoalQuery& (*Query)() = nullptr;
    unsigned SkipVersions = AllVersions;  // bit 0: eZavodo version 1, bit 1: any other version

    // The child of a collection named by its member (&TPensaoDTO_Model::FBeneficiarioDTO_Array): its JSON name
    // is the model's own (NB_CHILDREN).
    template <class TModel>
    static TAtosPessoalChild Of(TChildItems TModel::*AMember, const TAtosPessoalQuery& (*AQuery)(),
                                unsigned ASkipVersions = AllVersions) {
        return {.Collection = CollectionOf(TModel::Meta(), static_cast<TChildItems TMetaObject::*>(AMember)),
                .Query = AQuery,
                .SkipVersions = ASkipVersions};
    }
    // The JSON name of the model's collection of that member; none when the model has no such collection.
    static const char* CollectionOf(const TModelMeta& AModel, TChildItems TMetaObject::*AMember);
};

// A column of a control row: the value of the row's field (column name) goes to the control column, of the
// same name unless To names another.
struct TAtosPessoalControlId {
    const char* From = nullptr;  // the row's column ("CI_CODIGO")
    const char* To = nullptr;    // the control row's column ("CONCURSO_INSCRICAO_ID"); none: From
    const char* Target() const { return To ? To : From; }
};

using TAtosPessoalAfterFill = void (*)(const TAtosPessoalCall& ACall, TChildItems& ARows);
using TAtosPessoalTotals = void (*)(TModelBase& ARow);
using TAtosPessoalRowStep = void (*)(TModelBase& ARow);

// A column a query names (Columns): "CONCURSO_ID", or "CODIGO AS RUBRICAS_COD" for an output read under another
// name. A field of the row's model of that name holds it, unless the column is declared SelectOnly: one that the
// statement selects and no field holds (an id that only orders the rows, a count column named apart from its
// count field). The start-up check refuses a column that no field holds and is not declared so (a typing
// error), and a column declared so that a field holds.
struct TAtosPessoalColumn {
    const char* Name = nullptr;
    bool Held = true;
    TAtosPessoalColumn(const char* AName) : Name(AName) {}  // implicit: a declaration writes the name alone
    static TAtosPessoalColumn SelectOnly(const char* AName) {
        TAtosPessoalColumn column(AName);
        column.Held = false;
        return column;
    }
};

struct TAtosPessoalQuery {
    const char* Procedure = nullptr;               // "SP_EZAVODO_DTO_APO"
    const TModelMeta& (*Model)() = nullptr;        // the class of its rows
    std::vector<TAtosPessoalArg> Args = {};        // after the unit code, the window start and end
    // The statement's columns in its order: the base columns (REMESSA_ORIGEM_SIGLA, ID, REFERENCIA, ENTIDADE_ID)
    // that these do not name, these, then the payload's columns that these do not name, in the model's order.
    // A base or payload column named here is read at its place here.
    std::vector<TAtosPessoalColumn> Columns = {};
    const char* OrderBy = nullptr;                 // "SEL.NUMEROMATRICULA"; none: the procedure's order
    std::vector<TAtosPessoalChild> Children = {};  // read per row, in this order
    // Control rows of its acknowledged rows: none when empty (unless ControlAlways); a row gets one only when
    // its first id is > 0.
    std::vector<TAtosPessoalControlId> Control = {};
    TAtosPessoalAfterFill AfterFill = nullptr;  // the family's own step after the fill (documents)
    // The family's own counts of a row, after its children are attached and the count fields set (sums of
    // its items).
    TAtosPessoalTotals Totals = nullptr;
    bool ControlChildrenWithOwn = false;        // its children get theirs only when the row got its own
    int32_t First = 0;                          // > 0: only the first rows in that order ("SELECT FIRST n")
    bool ControlAlways = false;                 // its rows get a control row without a source id (entity only)
    size_t ControlRequired = 1;  // how many of the first Control ids must be > 0 for a row to get one
    // Rows whose payload holds a file that is read only for the post of their record, so that a run holds
    // the files of one post at a time (the repository PDFs of documents): LoadFile just before the post
    // (raising as the read would), ReleaseFile right after it.
    TAtosPessoalRowStep LoadFile = nullptr;
    TAtosPessoalRowStep ReleaseFile = nullptr;
};

// The window of "ref": the frame's (on or before 31/12/2024 everything up to it, later the first of its month
// to "ref"), or, for the families that refuse a reference up to 31/12/2024, the first of its month to "ref"
// or to the last day of its month.
enum class TAtosPessoalWindow { UpToReference, AfterThreshold, AfterThresholdWholeMonth };

class TAtosPessoalFamilyDAO;
struct TAtosPessoalFamilyDef;
using TAtosPessoalFamilyDAOMaker = std::unique_ptr<TAtosPessoalDAOBase> (*)(const TAtosPessoalFamilyDef& AFamily);
using TAtosPessoalFamilyJob = void (*)(TRecParamsAtosPessoal AParams, const TAtosPessoalDAOFactory& AFactory);

// The maker of a family whose DAO is a class of its own: .DAO = FamilyDAOOf<TServidorEnviarDTO_DAO>.
template <class TDAO>
std::unique_ptr<TAtosPessoalDAOBase> FamilyDAOOf(const TAtosPessoalFamilyDef& AFamily) {
    return std::make_unique<TDAO>(AFamily);
}

struct TAtosPessoalFamilyDef {
    const char* ClassName = nullptr;  // "TAposentadoriaDTO_Controller", the title of its log lines
    const char* Resource = nullptr;   // "concessaoaposentadoria"
    // The eZavodo path: one step the post's ("/atosdepessoal/x/enviar"), three steps the base of the three.
    const char* Path = nullptr;
    const char* Evento = nullptr;     // "CONCESSAO APOSENTADORIA"
    bool ThreeStep = false;           // a package of envelopes (iniciarEnvio, enviarParcial, finalizarEnvio)
    bool Background = false;          // answers at once and sends on the worker pool, progress on the hub
    const TAtosPessoalQuery& (*Query)() = nullptr;  // the records (three steps: the items of the envelopes)
    // The classes the API document names, where they are not those of the query's model (Documents()).
    std::vector<const TModelMeta& (*)()> Documented = {};
    // The runs of a request and the keys of its answer (none: one run, its envelope as the answer).
    std::vector<TAtosPessoalPass> Passes = {};
    // Optional:
    TAtosPessoalWindow Window = TAtosPessoalWindow::UpToReference;
    // Background: the job's first and last progress points; the answer is Evento + ": Processo iniciado."
    // and the run's hub messages carry "armazena".
    const char* FirstMessage = nullptr;
    const char* LastMessage = nullptr;
    TAtosPessoalFamilyDAOMaker DAO = nullptr;  // a DAO of its own in place of TAtosPessoalFamilyDAO
    TAtosPessoalFamilyJob Job = nullptr;       // background: a job of its own in place of the one run

    // The record of a family named once (NB_ATOSPESSOAL_FAMILY): AClassName its controller's name; unless the
    // record names them, its query is TDAO::Query, or, when TDAO is a family DAO (an envelope DAO), TDAO runs it.
    template <class TDAO>
    static TAtosPessoalFamilyDef Named(const char* AClassName, TAtosPessoalFamilyDef ARecord);

    // The core's record of the family: a three-step family appends "/iniciarEnvio", "/enviarParcial" and
    // "/finalizarEnvio" to its path and cancels through "/servicosGerais/cancelarEnvioParcial".
    TAtosPessoalFamily Record() const;
    // The classes the API document names: Documented, or else the query's model and, depth first, the item
    // class of each of its child collections (each class once).
    std::vector<const TModelMeta*> Documents() const;
};

// A family's controller: a class of the family's own name (TAposentadoriaDTO_Controller) whose Family() is
// the family's record, so that the registry's list names a family by its name alone (FamiliesClass.cpp).
// NB_ATOSPESSOAL_FAMILY (below) defines both.
template <class TController>
class TAtosPessoalFamilyController {
public:
    static const TAtosPessoalFamilyDef& Family();
};

// An envelope of a three-step family: {"dados": [items]}, of which only the array is posted. Once posted,
// its items go and their control rows (Control) wait for the package's acknowledgement.
class TAtosPessoalEnvelope_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TAtosPessoalEnvelope_Model, TAtosPessoalModelEx, NoTable())
    NB_CHILDREN(TAtosPessoalModelEx, dados, NoFlags, "dados", nullptr)
public:
    std::vector<std::unique_ptr<TEZAVODO_REMESSA_CTR_Model>> Control;
};
class TAtosPessoalEnvelope_List : public TAtosPessoalModelList<TAtosPessoalEnvelope_Model> {
public:
    TFinalizarEnvioDTO_Model Finish;  // {"chavePacote", "quantidadeRegistros": the items of the run}
};

class TEZAVODO_REMESSA_CTR_Writer;

class TAtosPessoalFamilyDAO : public TAtosPessoalDAOBase {
public:
    explicit TAtosPessoalFamilyDAO(const TAtosPessoalFamilyDef& AFamily);
    ~TAtosPessoalFamilyDAO() override;

    // Three steps: the list holds the first envelope; ReadNext reads each next one, AfterSend lets a posted
    // one's items go (keeping their control rows). The run's total (DAO.TotalRegistros) is counted apart only
    // when a progress listener shows it.
    std::unique_ptr<TModelListBase> GetList() override;
    bool ReadNext(TModelListBase& AList) override;
    void AfterSend() override;
    nlohmann::ordered_json UpdateJSONByVersion(nlohmann::ordered_json AJSON, TeZavodoVersion AVersion) override;
    void UpdateIDRemessa() override;
    // The files of a record's rows (an envelope's items), read for its post and let go after it.
    void BeforeSend(TModelBase& ARecord) override;
    void ReleaseSend(TModelBase& ARecord) noexcept override;
    // A one-step family's records are posted up to TEzavodoSettings::PostsAtOnce at a time (each is a
    // submission of its own).
    size_t PostsAtOnce() const override;
    void UpdateIDRemessaOn(const TRecParamsAtosPessoal& AParams, TEZAVODO_REMESSA_CTR_Writer& AWriter) const override;

    // The run's call, from its context: "codigo_ug", "id" (an integer, 0 when absent) and the window of "ref"
    // (on or before 31/12/2024: 30/12/1899 to 31/12/2024; later: the first of its month to "ref"). "Parâmetros
    // inválidos" for a missing or malformed "ref"; the conversion's "'x' is not a valid integer value" for an
    // "id" that is no integer.
    // Families that refuse a reference up to 31/12/2024: "Data de referência deve ser após 31/12/2024".
    static TAtosPessoalCall RequestCall(const TRecParamsAtosPessoal& AParams,
                                        TAtosPessoalWindow AWindow = TAtosPessoalWindow::UpToReference);
    // Raises unless the unit is one of the token's entity's (PYX_ENTIDADE_SEFIP): the verdict of the run's
    // context on its unit, another unit checked against the context's entity on the run's connection.
    static void CheckUnit(const TRecParamsAtosPessoal& AParams, const std::string& ACodigoUG);
    // The SELECT of a query: the columns in the order Columns gives (the base columns it does not name, its
    // columns, the payload's others: one per payload field, the count fields included; a field flagged NotSelect
    // is filled by the family, never read); ":CODIGO_UG, :INICIO, :FIM" and ":A1".. as markers ("?" each when
    // positional, bound by the values of BoundValues in that order).
    static std::string SelectText(const TAtosPessoalQuery& AQuery, bool APositional = false);
    // The columns that SelectText reads, in its order ("CODIGO AS RUBRICAS_COD" as a Columns entry has it), and
    // the name of the column one of them gives (RUBRICAS_COD), which fills the model's field of that column.
    static std::vector<std::string> ColumnsRead(const TAtosPessoalQuery& AQuery);
    static std::string ColumnName(const std::string& AColumn);
    // The values of a query's markers for a call whose Args are the query's: unit, window start and end, then
    // each further argument.
    static std::vector<TValue> BoundValues(const TAtosPessoalQuery& AQuery, const TAtosPessoalCall& ACall);
    // The rows of a query for a call (every value bound), each with its children attached and counted.
    static TChildItems Read(const TAtosPessoalQuery& AQuery, const TAtosPessoalCall& ACall,
                            const TModelBase* AParent = nullptr);
    // The children of rows read by a query in ACall, attached to each row. A child query that a parent's ids
    // decide (no FIRST, no computed argument) is read for up to kBatchParents parents in one statement that
    // calls its procedure once per parent, in the parents' order; each parent gets the rows its own call gives.
    static void ReadChildren(const TAtosPessoalQuery& AQuery, const TAtosPessoalCall& ACall, TChildItems& ARows);
    static constexpr size_t kBatchParents = 50;
    // The SELECT of a child query for AParents parents at once: a table of the parents' argument values
    // (FAMILIA_PAI, the parent's position, and ":P<position>_<argument>" markers), the procedure called with
    // them, and ORDER BY FAMILIA_PAI first when the query orders its rows.
    static std::string BatchSelectText(const TAtosPessoalQuery& AQuery, size_t AParents);
    // Runs a statement over BatchSelectText(AChild, parents) (that text, or one around it) with every marker
    // bound for the parents; ACalls receives each parent's call.
    static IDataSetPtr OpenBatch(const std::string& ASql, const TAtosPessoalQuery& AChild, const TAtosPessoalCall& ACall,
                                 const std::vector<const TModelBase*>& AParents, std::vector<TAtosPessoalCall>& ACalls);
    // LoadFile (ReleaseFile) of the row and of its children, at every level whose query declares it.
    static void LoadFiles(const TAtosPessoalQuery& AQuery, TModelBase& ARow);
    static void ReleaseFiles(const TAtosPessoalQuery& AQuery, TModelBase& ARow) noexcept;
    // Each count field := the length of its child collection.
    static void Totalizar(TModelBase& ARow);
    // The keys (at any depth of the model's children) that the version leaves out, removed in place.
    static void RemoveKeys(nlohmann::ordered_json& AJSON, const TModelMeta& AModel, TeZavodoVersion AVersion);
    // The control rows of an acknowledged row and of its children whose queries map them, saved in one
    // transaction through the writer's prepared statements; a failure is logged naming the submission and the
    // rows, and raised again.
    static void SaveControlRows(const TRecParamsAtosPessoal& AParams, const TAtosPessoalQuery& AQuery,
                                const std::vector<const TModelBase*>& ARows, const std::string& AClassName,
                                TEZAVODO_REMESSA_CTR_Writer& AWriter);
    // The control row of one row as its query maps it (none when the query maps none or an id required is
    // not above 0); and the saving of rows collected so, in one transaction, as SaveControlRows does.
    static std::unique_ptr<TEZAVODO_REMESSA_CTR_Model> ControlRow(const TAtosPessoalQuery& AQuery,
                                                                  const TModelBase& ARow, int32_t ARemessa);
    static void SaveControlModels(const TRecParamsAtosPessoal& AParams,
                                  const std::vector<std::unique_ptr<TEZAVODO_REMESSA_CTR_Model>>& ARows,
                                  const std::string& AClassName, TEZAVODO_REMESSA_CTR_Writer& AWriter);

protected:
    // The open cursor of a three-step run and what its envelopes need.
    struct TStream;
    std::unique_ptr<TStream> FStream;
    const TAtosPessoalFamilyDef& FFamily;
    std::unique_ptr<TEZAVODO_REMESSA_CTR_Writer> FControlWriter;  // the run's control-row statements, on first use
    TEZAVODO_REMESSA_CTR_Writer& ControlWriter();
    // Moves the control rows of an envelope's items into its Control (the remessa id set when acknowledged)
    // and lets the items go.
    void HoldControlRows(TAtosPessoalEnvelope_Model& AEnvelope) const;
};

// The registry of the families: their routes, API document entries and handler.
class TAtosPessoalFamilies {
public:
    // The product's families (one list, FamiliesClass.cpp), then those added (tests).
    static const std::vector<const TAtosPessoalFamilyDef*>& Product();
    static std::vector<const TAtosPessoalFamilyDef*> All();
    // Adds a family (checked first) after the product's.
    static void Add(const TAtosPessoalFamilyDef& AFamily);
    static const TAtosPessoalFamilyDef* ByResource(const std::string& AResource);
    // What a family names by text, against its models, at every level of its queries: its record's texts and
    // query; each query's procedure and model; each child's collection (one of the model's child collections,
    // named once, whose item class is the child query's), and every child collection of the model read by a
    // child; each of the query's Columns (a field of the model reads it, or none when it is declared
    // SelectOnly); the count field of each collection (an integer field); the parent columns of a child's arguments
    // (integer fields of the parent's model); the control columns (integer fields of the row's model and
    // columns of EZAVODO_REMESSA_CTR). Raises std::logic_error naming every mismatch.
    static void Check(const TAtosPessoalFamilyDef& AFamily);
    // Check of each family and no resource of two: raises EStartupError naming every mismatch.
    static void CheckAll(const std::vector<const TAtosPessoalFamilyDef*>& AFamilies);
    // Checks the product's families (CheckAll, which ends the start when one fails) and routes each (start-up).
    static void RegisterHorse();
    // Hands the family's handler to the route table (TAtosPessoalLib::RegisterFamilies adds its two routes) and
    // documents them.
    static void Route(const TAtosPessoalFamilyDef& AFamily);
    // The handler of a family's routes: the family run by the core.
    static THorseCallbackEx Handler(const TAtosPessoalFamilyDef& AFamily);
};

// Amounts of the payroll families: of "." and ",", the rightmost is the decimal point (a lone one too);
// a marker, an empty or an unparseable text counts as 0. Sums are written "#0.00" with ".".
struct TAtosPessoalAmounts {
    static double Parse(const std::string& AText);
    static std::string Format(double AValue);
};

template <class TDAO>
TAtosPessoalFamilyDef TAtosPessoalFamilyDef::Named(const char* AClassName, TAtosPessoalFamilyDef ARecord) {
    ARecord.ClassName = AClassName;
    if constexpr (std::is_base_of_v<TAtosPessoalFamilyDAO, TDAO>) {
        if (!ARecord.DAO) ARecord.DAO = FamilyDAOOf<TDAO>;
    } else if (!ARecord.Query) {
        ARecord.Query = TDAO::Query;
    }
    return ARecord;
}

// ---- a family declared once ----------------------------------------------------------------------------
// A family's units spell its name once ("AposentadoriaDTO"); its classes follow from it:
//   - Model/<X>Class.h: class T<X>_Model, the payload;
//   - DAO/<X>Class.h: NB_ATOSPESSOAL_DAO(<X>, "SP_...", members...) is the class T<X>_DAO whose Query() reads rows
//     of T<X>_Model (TModel) from that procedure, the query's further members after .Model (.Args, .Columns,
//     .OrderBy, ...). A child NB_CHILD(<Y>) is the collection of the model's member F<Y>_Array read by
//     T<Y>_DAO::Query (NB_CHILD(<Y>, NotInV1) not read under a version; TAtosPessoalChild::Of for another query);
//     a control column of the same name in the row and in the control row is {.From = "X"}. A DAO with code of
//     its own declares its class and defines its query with NB_ATOSPESSOAL_QUERY(<X>, "SP_...", members...);
//   - Controller/<X>Class.cpp: NB_ATOSPESSOAL_FAMILY(<X>, .Resource = ..., .Path = ..., .Evento = ..., ...) is
//     the class T<X>_Controller and its record, named "T<X>_Controller", whose query is T<X>_DAO's or which
//     T<X>_DAO runs when it is a family DAO (Named); NB_ATOSPESSOAL_RECORD the record of a controller class
//     declared apart;
//   - its line FAMILY(<X>) in FamiliesClass.cpp.
#define NB_ATOSPESSOAL_QUERY_OF_(name, procedure, ...)                                                \
    static const TAtosPessoalQuery query{.Procedure = procedure,                                       \
                                         .Model = T##name##_Model::Meta __VA_OPT__(, ) __VA_ARGS__}; \
    return query;
#define NB_ATOSPESSOAL_DAO(name, procedure, ...)                                 \
    class T##name##_DAO {                                                        \
    public:                                                                      \
        using TModel = T##name##_Model;                                          \
        static const TAtosPessoalQuery& Query() {                                \
            NB_ATOSPESSOAL_QUERY_OF_(name, procedure __VA_OPT__(, ) __VA_ARGS__) \
        }                                                                        \
    };
#define NB_ATOSPESSOAL_QUERY(name, procedure, ...)                           \
    const TAtosPessoalQuery& T##name##_DAO::Query() {                        \
        using TModel [[maybe_unused]] = T##name##_Model;                     \
        NB_ATOSPESSOAL_QUERY_OF_(name, procedure __VA_OPT__(, ) __VA_ARGS__) \
    }
#define NB_CHILD(item, ...) \
    TAtosPessoalChild::Of(&TModel::F##item##_Array, T##item##_DAO::Query __VA_OPT__(, TAtosPessoalChild::__VA_ARGS__))
// The DAO of a three-step family that is the family DAO under the family's name.
#define NB_ATOSPESSOAL_ENVELOPE_DAO(name)                      \
    class T##name##_DAO final : public TAtosPessoalFamilyDAO { \
    public:                                                    \
        using TAtosPessoalFamilyDAO::TAtosPessoalFamilyDAO;    \
    };
#define NB_ATOSPESSOAL_RECORD(name, ...)                                                        \
    template <>                                                                                 \
    const TAtosPessoalFamilyDef& TAtosPessoalFamilyController<T##name##_Controller>::Family() { \
        static const TAtosPessoalFamilyDef family =                                             \
            TAtosPessoalFamilyDef::Named<T##name##_DAO>("T" #name "_Controller", {__VA_ARGS__}); \
        return family;                                                                          \
    }
#define NB_ATOSPESSOAL_FAMILY(name, ...)                                                       \
    class T##name##_Controller : public TAtosPessoalFamilyController<T##name##_Controller> {}; \
    NB_ATOSPESSOAL_RECORD(name, __VA_ARGS__)
// The declaration of a family's record, for the units that name the family without its controller's unit
// (the registry's list).
#define NB_ATOSPESSOAL_DECLARE(name)  \
    class T##name##_Controller;       \
    template <>                       \
    const TAtosPessoalFamilyDef& TAtosPessoalFamilyController<T##name##_Controller>::Family();
