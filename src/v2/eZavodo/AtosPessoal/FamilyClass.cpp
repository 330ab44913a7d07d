#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

#include "Zedirivez/Horse/DAO/DAOFunctions.h"
#include "Zedirivez/Horse/horseclass.h"
#include "Zedirivez/Horse/ezavodo/EzavodoSettings.h"
#include "Zedirivez/Horse/ezavodo/EzavodoUnits.h"
#include "Zedirivez/connections/Transaction.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/EZAVODO_REMESSA_CTRClass.h"
#include "src/v2/eZavodo/AtosPessoal/LibraryMapClass.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>

using json = nlohmann::ordered_json;

namespace {

const char* const kFamilyInvalidParams = "Parâmetros inválidos";
const char* const kFamilyAfterThreshold = "Data de referência deve ser após 31/12/2024";
// 31/12/2024: a reference up to it selects everything up to it.
constexpr double kFamilyThreshold = 45657;

int32_t FamilyIntOf(const TModelBase& ARow, const char* AColumn) {
    const TFieldMeta* f = ARow.GetMeta().ByName(std::string("F") + AColumn);
    if (!f) throw std::logic_error(ARow.GetMeta().ClassName + " has no field " + AColumn);
    const TValue v = f->Get(ARow);
    return static_cast<int32_t>(v.RawInt());
}

const TChildMeta& FamilyChildOf(const TModelMeta& AModel, const char* AJsonName) {
    for (const auto& c : AModel.Children)
        if (c.JsonName == AJsonName) return c;
    throw std::logic_error(AModel.ClassName + " has no child collection " + AJsonName);
}

std::vector<int32_t> FamilyArgValues(const TAtosPessoalQuery& AQuery, const TAtosPessoalCall& ACall, const TModelBase* AParent) {
    std::vector<int32_t> values;
    for (const auto& a : AQuery.Args) {
        switch (a.Kind) {
            case TAtosPessoalArg::TKind::RequestId: values.push_back(ACall.ID); break;
            case TAtosPessoalArg::TKind::Parent: values.push_back(AParent ? FamilyIntOf(*AParent, a.Column) : 0); break;
            case TAtosPessoalArg::TKind::Constant: values.push_back(a.Value); break;
            case TAtosPessoalArg::TKind::Version:
                values.push_back(ACall.Version == TeZavodoVersion::tevV1 ? 1 : 2);
                break;
            case TAtosPessoalArg::TKind::Text:
            case TAtosPessoalArg::TKind::Computed:
            case TAtosPessoalArg::TKind::Movement: values.push_back(0); break;  // not an integer: FamilyBound
        }
    }
    return values;
}

// The value bound for an argument: its integer from FamilyArgValues, or what a text, computed or movement
// argument gives.
TValue FamilyBound(const TAtosPessoalArg& AArg, const TAtosPessoalCall& ACall, int32_t AValue) {
    switch (AArg.Kind) {
        case TAtosPessoalArg::TKind::Text: return TValue::Text(AArg.TextValue ? AArg.TextValue : "");
        case TAtosPessoalArg::TKind::Computed: return AArg.Compute(ACall);
        case TAtosPessoalArg::TKind::Movement: return TValue::Text(ACall.Movimento);
        default: return TValue::Int(AValue);
    }
}

TDateTime FamilyEndOfMonth(TDateTime ADate) {
    int y, m, d, h, n, s, z;
    TBrFormat::DecodeDateTime(ADate, y, m, d, h, n, s, z);
    if (++m > 12) {
        m = 1;
        ++y;
    }
    return TBrFormat::EncodeDateTime(y, m, 1) - 1;
}

// The control rows of a row and of its children, as their queries map them.
void FamilyCollect(const TAtosPessoalQuery& AQuery, const TModelBase& ARow, int32_t ARemessa,
             std::vector<std::unique_ptr<TEZAVODO_REMESSA_CTR_Model>>& AOut) {
    auto ctr = TAtosPessoalFamilyDAO::ControlRow(AQuery, ARow, ARemessa);
    const bool own = ctr != nullptr;
    if (own) AOut.push_back(std::move(ctr));
    if (AQuery.ControlChildrenWithOwn && !own) return;
    for (const auto& link : AQuery.Children) {
        const TAtosPessoalQuery& child = link.Query();
        for (const auto& item : FamilyChildOf(ARow.GetMeta(), link.Collection).Of(ARow))
            if (item) FamilyCollect(child, *item, ARemessa, AOut);
    }
}

// The ids a control row carries, for the log of rows that were not written.
std::string FamilyDescribe(const TEZAVODO_REMESSA_CTR_Model& ARow) {
    std::string out = "{";
    for (const auto& f : TEZAVODO_REMESSA_CTR_Model::Meta().Fields) {
        if (!f.IsInteger() || f.Name == "FID" || f.Name == "FSTATUS") continue;
        const int64_t v = f.Get(ARow).RawInt();
        if (v <= 0) continue;
        if (out.size() > 1) out += ", ";
        out += f.Column() + "=" + std::to_string(v);
    }
    return out + "}";
}

std::mutex gFamiliesAddedMutex;
std::vector<const TAtosPessoalFamilyDef*>& FamiliesAdded() {
    static std::vector<const TAtosPessoalFamilyDef*> added;
    return added;
}

}  // namespace

// ---- record ----------------------------------------------------------------------------------------

TAtosPessoalFamily TAtosPessoalFamilyDef::Record() const {
    TAtosPessoalFamily r;
    r.ClassName = ClassName;
    r.Resource = Resource;
    r.Evento = Evento;
    r.Background = Background;
    r.Passes = Passes;
    if (Background) {
        r.Started = std::string(Evento) + ": Processo iniciado.";
        r.Armazena = true;
        r.FirstMessage = FirstMessage ? FirstMessage : "";
        r.LastMessage = LastMessage ? LastMessage : "";
        r.Job = Job;
    }
    if (ThreeStep) {
        r.Start = std::string(Path) + "/iniciarEnvio";
        r.Send = std::string(Path) + "/enviarParcial";
        r.End = std::string(Path) + "/finalizarEnvio";
        r.Cancel = "/servicosGerais/cancelarEnvioParcial";
    } else {
        r.Send = Path;
    }
    return r;
}

std::vector<const TModelMeta*> TAtosPessoalFamilyDef::Documents() const {
    std::vector<const TModelMeta*> classes;
    if (!Documented.empty()) {
        for (auto meta : Documented) classes.push_back(&meta());
        return classes;
    }
    if (!Query || !Query().Model) return classes;
    // Depth first, in the order of the models' collections; a class met again is named once.
    auto add = [&classes](auto&& self, const TModelMeta& AModel) -> void {
        if (std::find(classes.begin(), classes.end(), &AModel) != classes.end()) return;
        classes.push_back(&AModel);
        for (const auto& c : AModel.Children)
            if (c.ItemMeta) self(self, c.ItemMeta());
    };
    add(add, Query().Model());
    return classes;
}

// ---- DAO ---------------------------------------------------------------------------------------------

struct TAtosPessoalFamilyDAO::TStream {
    TAtosPessoalCall Call;          // the items' call
    IConnection::TRowsFetch Fetch;  // the open cursor; none once read whole
    TMemDataSet Rows;               // the batch in hand
    int32_t PerEnvelope = 0;        // rows per envelope; every row in one when 0
    TFinalizarEnvioDTO_Model* Finish = nullptr;  // counts the rows read
};

TAtosPessoalFamilyDAO::TAtosPessoalFamilyDAO(const TAtosPessoalFamilyDef& AFamily)
    : TAtosPessoalDAOBase(AFamily.ThreeStep ? TAtosPessoalEnvelope_Model::Meta() : AFamily.Query().Model()),
      FFamily(AFamily) {}

TAtosPessoalFamilyDAO::~TAtosPessoalFamilyDAO() = default;

TEZAVODO_REMESSA_CTR_Writer& TAtosPessoalFamilyDAO::ControlWriter() {
    if (!FControlWriter) FControlWriter = std::make_unique<TEZAVODO_REMESSA_CTR_Writer>();
    return *FControlWriter;
}

TAtosPessoalCall TAtosPessoalFamilyDAO::RequestCall(const TRecParamsAtosPessoal& AParams, TAtosPessoalWindow AWindow) {
    TAtosPessoalCall call;
    call.Connection = AParams.Connection;
    call.Version = AParams.eZavodoVersion;
    TAtosPessoalLib::GetRequestValue(AParams.Request, TRequestProperty::trpParams, "codigo_ug", call.CodigoUG);
    if (!AParams.Arrays.ArrString.empty()) call.Movimento = AParams.Arrays.ArrString.front();
    std::string id;
    if (TAtosPessoalLib::GetRequestValue(AParams.Request, TRequestProperty::trpQuery, "id", id)) {
        const char* end = id.data() + id.size();
        auto [ptr, ec] = std::from_chars(id.data(), end, call.ID);
        if (ec != std::errc() || ptr != end) throw std::runtime_error(kFamilyInvalidParams);
    }
    std::string ref;
    TAtosPessoalLib::GetRequestValue(AParams.Request, TRequestProperty::trpQuery, "ref", ref);
    const TDateTime reference = TAtosPessoalLib::GetDateFromString(ref);
    if (reference == 0) throw std::runtime_error(kFamilyInvalidParams);
    if (AWindow != TAtosPessoalWindow::UpToReference && reference <= kFamilyThreshold)
        throw std::runtime_error(kFamilyAfterThreshold);
    if (reference <= kFamilyThreshold) {
        call.Inicio = 0;
        call.Fim = kFamilyThreshold;
    } else {
        int y, m, d, h, n, s, z;
        TBrFormat::DecodeDateTime(reference, y, m, d, h, n, s, z);
        call.Inicio = TBrFormat::EncodeDateTime(y, m, 1);
        call.Fim = AWindow == TAtosPessoalWindow::AfterThresholdWholeMonth ? FamilyEndOfMonth(reference) : reference;
    }
    return call;
}

void TAtosPessoalFamilyDAO::CheckUnit(const TRecParamsAtosPessoal& AParams, const std::string& ACodigoUG) {
    TEzavodoUnits::CheckUnit(AParams.Request, ACodigoUG, AParams.Connection);
}

namespace {

// The column expressions a query reads: the base columns, its own, one per selected payload field.
std::vector<std::string> FamilyColumnTexts(const TAtosPessoalQuery& AQuery) {
    std::vector<std::string> read = {"REMESSA_ORIGEM_SIGLA", "ID", "REFERENCIA", "ENTIDADE_ID"};
    auto add = [&](const std::string& AColumn) {
        if (std::find(read.begin(), read.end(), AColumn) == read.end()) read.push_back(AColumn);
    };
    for (const char* c : AQuery.Columns) add(c);
    for (const auto& f : AQuery.Model().Fields)
        if (f.Marshalled && (!f.Props || f.Props->SelectField)) add(platform::text::Upper(f.Column()));
    return read;
}

std::string FamilyColumns(const TAtosPessoalQuery& AQuery) {
    std::string sql;
    for (const auto& c : FamilyColumnTexts(AQuery)) sql += (sql.empty() ? "SEL." : ", SEL.") + c;
    return sql;
}

// Whether a child query's rows are decided by its parent's ids alone, so that one statement can read them
// for many parents.
bool FamilyBatchable(const TAtosPessoalQuery& AQuery) {
    if (AQuery.First > 0) return false;
    bool byParent = false;
    for (const auto& a : AQuery.Args) {
        if (a.Kind == TAtosPessoalArg::TKind::Computed) return false;
        byParent |= a.Kind == TAtosPessoalArg::TKind::Parent;
    }
    return byParent;
}

const char* const kFamilyParentColumn = "FAMILIA_PAI";

}  // namespace

std::string TAtosPessoalFamilyDAO::SelectText(const TAtosPessoalQuery& AQuery, bool APositional) {
    std::string sql = "SELECT ";
    if (AQuery.First > 0) sql += "FIRST " + std::to_string(AQuery.First) + " ";
    sql += FamilyColumns(AQuery);
    sql += " FROM " + std::string(AQuery.Procedure) + (APositional ? "(?, ?, ?" : "(:CODIGO_UG, :INICIO, :FIM");
    for (size_t i = 0; i < AQuery.Args.size(); ++i) sql += APositional ? ", ?" : ", :A" + std::to_string(i + 1);
    sql += ") SEL";
    if (AQuery.OrderBy && *AQuery.OrderBy) sql += " ORDER BY " + std::string(AQuery.OrderBy);
    return sql;
}

std::vector<std::string> TAtosPessoalFamilyDAO::ColumnsRead(const TAtosPessoalQuery& AQuery) {
    return FamilyColumnTexts(AQuery);
}

std::string TAtosPessoalFamilyDAO::ColumnName(const std::string& AColumn) {
    const std::string upper = platform::text::Upper(AColumn);
    const size_t as = upper.rfind(" AS ");
    return platform::text::Trim(as == std::string::npos ? upper : upper.substr(as + 4));
}

std::string TAtosPessoalFamilyDAO::BatchSelectText(const TAtosPessoalQuery& AQuery, size_t AParents) {
    std::string parents;
    for (size_t p = 0; p < AParents; ++p) {
        parents += p == 0 ? "SELECT " : " UNION ALL SELECT ";
        parents += std::to_string(p);
        if (p == 0) parents += std::string(" AS ") + kFamilyParentColumn;
        for (size_t i = 0; i < AQuery.Args.size(); ++i) {
            if (AQuery.Args[i].Kind != TAtosPessoalArg::TKind::Parent) continue;
            parents += ", CAST(:P" + std::to_string(p) + "_" + std::to_string(i + 1) + " AS INTEGER)";
            if (p == 0) parents += " AS A" + std::to_string(i + 1);
        }
        parents += " FROM RDB$DATABASE";
    }
    std::string sql = "SELECT " + FamilyColumns(AQuery) + ", P." + kFamilyParentColumn + " FROM (" + parents +
                      ") P CROSS JOIN " + AQuery.Procedure + "(:CODIGO_UG, :INICIO, :FIM";
    for (size_t i = 0; i < AQuery.Args.size(); ++i)
        sql += (AQuery.Args[i].Kind == TAtosPessoalArg::TKind::Parent ? ", P.A" : ", :A") + std::to_string(i + 1);
    sql += ") SEL";
    // Without an ORDER BY the rows come parent by parent (the procedure is called once per row of P, in
    // order), each parent's in its procedure's order; a sort by the parent alone could mix that order.
    if (AQuery.OrderBy && *AQuery.OrderBy)
        sql += std::string(" ORDER BY P.") + kFamilyParentColumn + ", " + AQuery.OrderBy;
    return sql;
}

std::vector<TValue> TAtosPessoalFamilyDAO::BoundValues(const TAtosPessoalQuery& AQuery, const TAtosPessoalCall& ACall) {
    std::vector<TValue> values = {TValue::Text(ACall.CodigoUG), TValue::Date(ACall.Inicio), TValue::Date(ACall.Fim)};
    for (size_t i = 0; i < ACall.Args.size() && i < AQuery.Args.size(); ++i)
        values.push_back(FamilyBound(AQuery.Args[i], ACall, ACall.Args[i]));
    return values;
}

namespace {

// The call of a query: the rows above it and the values of its further arguments.
TAtosPessoalCall FamilyCallOf(const TAtosPessoalQuery& AQuery, const TAtosPessoalCall& ACall, const TModelBase* AParent) {
    TAtosPessoalCall call = ACall;
    if (AParent) call.Ancestors.push_back(AParent);
    call.Args = FamilyArgValues(AQuery, ACall, AParent);
    return call;
}

// The values of a call bound to a statement's ":CODIGO_UG", ":INICIO", ":FIM" and ":A<n>" markers (a marker
// the statement lacks is not bound).
IDataSetPtr FamilyBind(const std::string& ASql, const TAtosPessoalQuery& AQuery, const TAtosPessoalCall& ACall) {
    auto ds = ACall.Connection->GetDataSet(ASql, false);
    const std::vector<TValue> values = TAtosPessoalFamilyDAO::BoundValues(AQuery, ACall);
    for (size_t i = 0; i < values.size(); ++i) {
        static const char* const kBase[] = {"CODIGO_UG", "INICIO", "FIM"};
        ds->addParameter(i < 3 ? std::string(kBase[i]) : "A" + std::to_string(i - 2), values[i]);
    }
    return ds;
}

// A statement over a query's procedure (its SELECT, or one around it) run with every marker bound.
IDataSetPtr FamilyOpen(const std::string& ASql, const TAtosPessoalQuery& AQuery, const TAtosPessoalCall& ACall) {
    auto ds = FamilyBind(ASql, AQuery, ACall);
    ds->open();
    return ds;
}

// The rows of a query's dataset as models, then the query's own step, each row's children and its counts.
TChildItems FamilyRows(const TAtosPessoalQuery& AQuery, const TAtosPessoalCall& ACall, TMemDataSet& AData) {
    const TModelMeta& meta = AQuery.Model();
    const std::vector<int> columns = TDAOFunctions::Columns(meta, AData);
    TChildItems rows;
    rows.reserve(static_cast<size_t>(AData.RecordCount()));
    for (AData.First(); !AData.Eof(); AData.Next()) {
        auto row = meta.Create();
        TDAOFunctions::FillRecord(*row, AData, columns);
        rows.push_back(std::move(row));
    }
    if (AQuery.AfterFill) AQuery.AfterFill(ACall, rows);
    TAtosPessoalFamilyDAO::ReadChildren(AQuery, ACall, rows);
    return rows;
}

}  // namespace

TChildItems TAtosPessoalFamilyDAO::Read(const TAtosPessoalQuery& AQuery, const TAtosPessoalCall& ACall,
                                        const TModelBase* AParent) {
    try {
        const TAtosPessoalCall call = FamilyCallOf(AQuery, ACall, AParent);
        return FamilyRows(AQuery, call, FamilyOpen(SelectText(AQuery), AQuery, call)->DataSet());
    } catch (const std::logic_error&) {
        throw;
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what());
    }
}

IDataSetPtr TAtosPessoalFamilyDAO::OpenBatch(const std::string& ASql, const TAtosPessoalQuery& AChild,
                                             const TAtosPessoalCall& ACall, const std::vector<const TModelBase*>& AParents,
                                             std::vector<TAtosPessoalCall>& ACalls) {
    // Each parent's call, as Read makes it.
    ACalls.clear();
    ACalls.reserve(AParents.size());
    for (const TModelBase* parent : AParents) ACalls.push_back(FamilyCallOf(AChild, ACall, parent));
    if (ACalls.empty() || !FamilyBatchable(AChild))
        throw std::logic_error(std::string(AChild.Procedure) + " is not read for several parents at once");
    // The arguments that are not the parent's are the same for every parent (the batch text has no ":A<n>"
    // of a parent's argument); a parent's go to its own ":P<position>_<n>".
    auto ds = FamilyBind(ASql, AChild, ACalls[0]);
    for (size_t i = 0; i < AChild.Args.size(); ++i) {
        if (AChild.Args[i].Kind != TAtosPessoalArg::TKind::Parent) continue;
        for (size_t p = 0; p < ACalls.size(); ++p)
            ds->addParameter("P" + std::to_string(p) + "_" + std::to_string(i + 1), TValue::Int(ACalls[p].Args[i]));
    }
    ds->open();
    return ds;
}

void TAtosPessoalFamilyDAO::ReadChildren(const TAtosPessoalQuery& AQuery, const TAtosPessoalCall& ACall,
                                         TChildItems& ARows) {
    const TModelMeta& meta = AQuery.Model();
    const unsigned version = ACall.Version == TeZavodoVersion::tevV1 ? 1u : 2u;
    for (const auto& link : AQuery.Children) {
        if (link.SkipVersions & version) continue;
        const TAtosPessoalQuery& child = link.Query();
        const TChildMeta& collection = FamilyChildOf(meta, link.Collection);
        if (!FamilyBatchable(child)) {
            for (auto& row : ARows)
                if (row) collection.Of(*row) = Read(child, ACall, row.get());
            continue;
        }
        const TModelMeta& childMeta = child.Model();
        for (size_t from = 0; from < ARows.size(); from += kBatchParents) {
            const size_t count = std::min(kBatchParents, ARows.size() - from);
            std::vector<const TModelBase*> parents;
            for (size_t p = 0; p < count; ++p) parents.push_back(ARows[from + p].get());
            std::vector<TAtosPessoalCall> calls;
            auto ds = OpenBatch(BatchSelectText(child, count), child, ACall, parents, calls);
            auto& d = ds->DataSet();
            const std::vector<int> columns = TDAOFunctions::Columns(childMeta, d);
            const int parentColumn = d.FindField(kFamilyParentColumn);
            if (parentColumn < 0) throw std::logic_error(std::string(child.Procedure) + ": no parent column");
            std::vector<TChildItems> items(count);
            for (d.First(); !d.Eof(); d.Next()) {
                const int64_t p = d.Fields(parentColumn).AsLargeInt();
                if (p < 0 || static_cast<size_t>(p) >= count) throw std::logic_error("parent position out of range");
                auto item = childMeta.Create();
                TDAOFunctions::FillRecord(*item, d, columns);
                items[static_cast<size_t>(p)].push_back(std::move(item));
            }
            for (size_t p = 0; p < count; ++p) {
                if (child.AfterFill) child.AfterFill(calls[p], items[p]);
                ReadChildren(child, calls[p], items[p]);
                if (ARows[from + p]) collection.Of(*ARows[from + p]) = std::move(items[p]);
            }
        }
    }
    for (auto& row : ARows) {
        if (!row) continue;
        Totalizar(*row);
        if (AQuery.Totals) AQuery.Totals(*row);
    }
}

void TAtosPessoalFamilyDAO::LoadFiles(const TAtosPessoalQuery& AQuery, TModelBase& ARow) {
    if (AQuery.LoadFile) AQuery.LoadFile(ARow);
    for (const auto& link : AQuery.Children) {
        const TAtosPessoalQuery& child = link.Query();
        for (auto& item : FamilyChildOf(ARow.GetMeta(), link.Collection).Of(ARow))
            if (item) LoadFiles(child, *item);
    }
}

void TAtosPessoalFamilyDAO::ReleaseFiles(const TAtosPessoalQuery& AQuery, TModelBase& ARow) noexcept {
    if (AQuery.ReleaseFile) AQuery.ReleaseFile(ARow);
    for (const auto& link : AQuery.Children) {
        const TAtosPessoalQuery& child = link.Query();
        for (const auto& c : ARow.GetMeta().Children)
            if (c.JsonName == link.Collection)
                for (auto& item : c.Of(ARow))
                    if (item) ReleaseFiles(child, *item);
    }
}

namespace {

// Whether a query or one of its children reads files only for the post.
bool FamilyDeclaresFiles(const TAtosPessoalQuery& AQuery) {
    if (AQuery.LoadFile) return true;
    for (const auto& link : AQuery.Children)
        if (FamilyDeclaresFiles(link.Query())) return true;
    return false;
}

// A posted record that is a row of the family's query (not an envelope of the family's own).
bool FamilyRowOf(const TAtosPessoalQuery& AQuery, const TModelBase& ARecord) {
    return ARecord.GetMeta().ClassName == AQuery.Model().ClassName;
}

}  // namespace

void TAtosPessoalFamilyDAO::BeforeSend(TModelBase& ARecord) {
    if (!FamilyDeclaresFiles(FFamily.Query())) return;
    if (auto* envelope = dynamic_cast<TAtosPessoalEnvelope_Model*>(&ARecord)) {
        for (auto& item : envelope->Fdados)
            if (item) LoadFiles(FFamily.Query(), *item);
    } else if (FamilyRowOf(FFamily.Query(), ARecord)) {
        LoadFiles(FFamily.Query(), ARecord);
    }
}

void TAtosPessoalFamilyDAO::ReleaseSend(TModelBase& ARecord) noexcept {
    if (!FamilyDeclaresFiles(FFamily.Query())) return;
    if (auto* envelope = dynamic_cast<TAtosPessoalEnvelope_Model*>(&ARecord)) {
        for (auto& item : envelope->Fdados)
            if (item) ReleaseFiles(FFamily.Query(), *item);
    } else if (FamilyRowOf(FFamily.Query(), ARecord)) {
        ReleaseFiles(FFamily.Query(), ARecord);
    }
}

size_t TAtosPessoalFamilyDAO::PostsAtOnce() const {
    return FFamily.ThreeStep ? 1 : static_cast<size_t>(std::max(1, TEzavodoSettings::PostsAtOnce));
}

void TAtosPessoalFamilyDAO::Totalizar(TModelBase& ARow) {
    const TModelMeta& meta = ARow.GetMeta();
    for (const auto& c : meta.Children) {
        if (c.CountField.empty()) continue;
        const TFieldMeta* count = meta.ByName(c.CountField);
        if (!count) throw std::logic_error(meta.ClassName + " has no count field " + c.CountField);
        count->Set(ARow, TValue::Int(static_cast<int64_t>(c.Of(ARow).size())));
    }
}

void TAtosPessoalFamilyDAO::RemoveKeys(json& AJSON, const TModelMeta& AModel, TeZavodoVersion AVersion) {
    if (!AJSON.is_object()) return;
    const unsigned bit = AVersion == TeZavodoVersion::tevV1 ? 1u : 2u;
    for (const auto& f : AModel.Fields)
        if (f.OmitVersions & bit) AJSON.erase(f.JsonName);
    for (const auto& c : AModel.Children) {
        if (c.OmitVersions & bit) {
            AJSON.erase(c.JsonName);
            continue;
        }
        auto it = AJSON.find(c.JsonName);
        if (it == AJSON.end() || !it->is_array() || !c.ItemMeta) continue;
        for (auto& item : *it) RemoveKeys(item, c.ItemMeta(), AVersion);
    }
}

std::unique_ptr<TModelListBase> TAtosPessoalFamilyDAO::GetList() {
    try {
        TAtosPessoalCall call = RequestCall(FParams, FFamily.Window);
        CheckUnit(FParams, call.CodigoUG);
        const TAtosPessoalQuery& items = FFamily.Query();
        if (!FFamily.ThreeStep) {
            // One transaction for the whole read: no transaction per statement.
            TTransaction reading(*call.Connection);
            TChildItems rows = Read(items, call);
            reading.Commit();
            auto list = std::make_unique<TModelListBase>();
            for (auto& row : rows) list->Add(std::move(row));
            return list;
        }
        // The items are read from the open cursor an envelope at a time (ReadNext), the first one now: a run
        // without items has nothing to send.
        auto list = std::make_unique<TAtosPessoalEnvelope_List>();
        FStream = std::make_unique<TStream>();
        TStream& s = *FStream;
        s.Call = FamilyCallOf(items, call, nullptr);
        s.PerEnvelope = FParams.DAO.RegistrosPorEnvio;
        s.Finish = &list->Finish;
        s.Fetch = call.Connection->OpenRows(SelectText(items, true), BoundValues(items, s.Call));
        ReadNext(*list);
        // The total goes only into a progress point: counted apart only when a listener shows it.
        if (FParams.Events.OnThreadCallback && list->Count() > 0) {
            auto ds = FamilyOpen("SELECT COUNT(*) AS TOTAL FROM (" + SelectText(items) + ") T", items, s.Call);
            auto& d = ds->DataSet();
            d.First();
            FParams.DAO.TotalRegistros = d.Eof() ? 0 : d.FieldByName("TOTAL").AsInteger();
        }
        FParams.SetObjects.ModelEnd = &list->Finish;
        return list;
    } catch (const std::logic_error&) {
        throw;
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what());
    }
}

bool TAtosPessoalFamilyDAO::ReadNext(TModelListBase& AList) {
    if (!FStream || !FStream->Fetch) return false;
    TStream& s = *FStream;
    try {
        const int most = s.PerEnvelope > 0 ? s.PerEnvelope : std::numeric_limits<int>::max();
        if (!s.Fetch(s.Rows, most)) s.Fetch = nullptr;  // read whole: the cursor and its transaction ended
        if (s.Rows.IsEmpty()) return false;
        const TAtosPessoalQuery& items = FFamily.Query();
        auto envelope = std::make_unique<TAtosPessoalEnvelope_Model>();
        if (items.Children.empty() && !items.AfterFill) {
            envelope->Fdados = FamilyRows(items, s.Call, s.Rows);
        } else {
            // One transaction for the envelope's further reads (its items' children), not one each.
            TTransaction reading(*s.Call.Connection);
            envelope->Fdados = FamilyRows(items, s.Call, s.Rows);
            reading.Commit();
        }
        s.Rows.Clear();
        s.Finish->FquantidadeRegistros += static_cast<int32_t>(envelope->Fdados.size());
        AList.Add(std::move(envelope));
        return true;
    } catch (const std::logic_error&) {
        throw;
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what());
    }
}

void TAtosPessoalFamilyDAO::HoldControlRows(TAtosPessoalEnvelope_Model& AEnvelope) const {
    for (const auto& item : AEnvelope.Fdados)
        if (item) FamilyCollect(FFamily.Query(), *item, 1, AEnvelope.Control);
    AEnvelope.Fdados.clear();
}

void TAtosPessoalFamilyDAO::AfterSend() {
    if (auto* envelope = dynamic_cast<TAtosPessoalEnvelope_Model*>(FParams.DAO.Model)) HoldControlRows(*envelope);
}

json TAtosPessoalFamilyDAO::UpdateJSONByVersion(json AJSON, TeZavodoVersion AVersion) {
    const TModelMeta& items = FFamily.Query().Model();
    if (!FFamily.ThreeStep) {
        RemoveKeys(AJSON, items, AVersion);
    } else if (auto it = AJSON.find("dados"); it != AJSON.end() && it->is_array()) {
        for (auto& item : *it) RemoveKeys(item, items, AVersion);
    }
    return AJSON;
}

void TAtosPessoalFamilyDAO::UpdateIDRemessa() {
    if (FParams.DAO.RemessaID <= 0 || !FParams.DAO.Model) return;
    if (auto* envelope = dynamic_cast<TAtosPessoalEnvelope_Model*>(FParams.DAO.Model)) {
        HoldControlRows(*envelope);  // its items, when they were not let go after the post
        for (auto& row : envelope->Control) row->FEZAVODO_REMESSA_ID = FParams.DAO.RemessaID;
        SaveControlModels(FParams, envelope->Control, FFamily.ClassName, ControlWriter());
        return;
    }
    SaveControlRows(FParams, FFamily.Query(), {FParams.DAO.Model}, FFamily.ClassName, ControlWriter());
}

void TAtosPessoalFamilyDAO::UpdateIDRemessaOn(const TRecParamsAtosPessoal& AParams,
                                              TEZAVODO_REMESSA_CTR_Writer& AWriter) const {
    if (AParams.DAO.RemessaID <= 0 || !AParams.DAO.Model) return;
    // Envelopes are posted one at a time (three steps), marked by UpdateIDRemessa.
    if (dynamic_cast<const TAtosPessoalEnvelope_Model*>(AParams.DAO.Model))
        throw std::logic_error("UpdateIDRemessaOn: an envelope");
    SaveControlRows(AParams, FFamily.Query(), {AParams.DAO.Model}, FFamily.ClassName, AWriter);
}

void TAtosPessoalFamilyDAO::SaveControlRows(const TRecParamsAtosPessoal& AParams, const TAtosPessoalQuery& AQuery,
                                            const std::vector<const TModelBase*>& ARows, const std::string& AClassName,
                                            TEZAVODO_REMESSA_CTR_Writer& AWriter) {
    const int32_t remessa = AParams.DAO.RemessaID;
    if (remessa <= 0) return;
    std::vector<std::unique_ptr<TEZAVODO_REMESSA_CTR_Model>> control;
    for (const TModelBase* row : ARows)
        if (row) FamilyCollect(AQuery, *row, remessa, control);
    SaveControlModels(AParams, control, AClassName, AWriter);
}

std::unique_ptr<TEZAVODO_REMESSA_CTR_Model> TAtosPessoalFamilyDAO::ControlRow(const TAtosPessoalQuery& AQuery,
                                                                              const TModelBase& ARow, int32_t ARemessa) {
    const auto* row = dynamic_cast<const TAtosPessoalModelEx*>(&ARow);
    if (!row || ARemessa <= 0) return nullptr;
    if (!AQuery.ControlAlways) {
        if (AQuery.Control.empty()) return nullptr;
        for (size_t i = 0; i < AQuery.Control.size() && i < std::max<size_t>(AQuery.ControlRequired, 1); ++i)
            if (FamilyIntOf(ARow, AQuery.Control[i].From) <= 0) return nullptr;
    }
    auto ctr = std::make_unique<TEZAVODO_REMESSA_CTR_Model>();
    const TModelMeta& meta = TEZAVODO_REMESSA_CTR_Model::Meta();
    ctr->FID = -1;
    ctr->FREFERENCIA = FamilyEndOfMonth(row->FREFERENCIA);
    ctr->FREMESSA_ORIGEM_SIGLA = row->FREMESSA_ORIGEM_SIGLA;
    ctr->FEZAVODO_REMESSA_ID = ARemessa;
    ctr->FENTIDADE_ID = row->FENTIDADE_ID;
    for (const auto& id : AQuery.Control) {
        const TFieldMeta* to = meta.ByName(std::string("F") + id.To);
        if (!to) throw std::logic_error(std::string("EZAVODO_REMESSA_CTR has no column ") + id.To);
        to->Set(*ctr, TValue::Int(FamilyIntOf(ARow, id.From)));
    }
    ctr->FSTATUS = 1;
    return ctr;
}

void TAtosPessoalFamilyDAO::SaveControlModels(const TRecParamsAtosPessoal& AParams,
                                              const std::vector<std::unique_ptr<TEZAVODO_REMESSA_CTR_Model>>& control,
                                              const std::string& AClassName, TEZAVODO_REMESSA_CTR_Writer& AWriter) {
    const int32_t remessa = AParams.DAO.RemessaID;
    if (control.empty()) return;
    try {
        TTransaction transaction(*AParams.Connection);
        std::vector<const TEZAVODO_REMESSA_CTR_Model*> rows;
        rows.reserve(control.size());
        for (const auto& row : control) rows.push_back(row.get());
        AWriter.Insert(AParams.Connection, rows);
        transaction.Commit();
    } catch (const std::exception& e) {
        // eZavodo holds the submission: the log names it and every row it lacks here.
        std::string rows;
        for (const auto& row : control) rows += (rows.empty() ? "" : ", ") + FamilyDescribe(*row);
        TAtosPessoalLib::PrintLogEx(AClassName + ".UpdateIDRemessa",
                                    "ERRO: remessa " + std::to_string(remessa) + " (" + AParams.Constants.TXT_EVENTO +
                                        ") aceita pelo TCE sem os controles " + rows + ": " + e.what(),
                                    true);
        throw std::runtime_error("Remessa " + std::to_string(remessa) +
                                 " aceita pelo TCE, mas os controles não foram gravados: " + e.what());
    }
}

// ---- registry ------------------------------------------------------------------------------------------

std::vector<const TAtosPessoalFamilyDef*> TAtosPessoalFamilies::All() {
    std::vector<const TAtosPessoalFamilyDef*> all = Product();
    std::lock_guard lock(gFamiliesAddedMutex);
    all.insert(all.end(), FamiliesAdded().begin(), FamiliesAdded().end());
    return all;
}

void TAtosPessoalFamilies::Add(const TAtosPessoalFamilyDef& AFamily) {
    Check(AFamily);
    std::lock_guard lock(gFamiliesAddedMutex);
    for (const auto* f : FamiliesAdded())
        if (f == &AFamily) return;
    FamiliesAdded().push_back(&AFamily);
}

const TAtosPessoalFamilyDef* TAtosPessoalFamilies::ByResource(const std::string& AResource) {
    for (const auto* f : All())
        if (AResource == f->Resource) return f;
    return nullptr;
}

namespace {

bool FamilyIntegerField(const TModelMeta& AModel, const std::string& AName) {
    const TFieldMeta* f = AModel.ByName(AName);
    return f && f->IsInteger();
}

// Whether a field of the model reads the column (the name a dataset's column fills it by).
bool FamilyHolds(const TModelMeta& AModel, const std::string& AColumn) {
    for (const auto& f : AModel.Fields)
        if (platform::text::Upper(f.Column()) == AColumn) return true;
    return false;
}

std::string FamilyText(const char* AText) { return AText ? std::string("\"") + AText + "\"" : "(none)"; }

// Children deeper than this are taken for a query that reads itself.
constexpr int kFamilyDepth = 16;

// The mismatches of a query (at APath, the procedures and collections above it) and of its children's queries
// against their models; AParent is the model of the rows above it (none at the root).
void FamilyCheckQuery(const TAtosPessoalQuery& AQuery, const TModelMeta* AParent, const std::string& APath, int ADepth,
                      std::vector<std::string>& AOut) {
    const std::string at = APath + (AQuery.Procedure && *AQuery.Procedure ? AQuery.Procedure : "(no procedure)");
    if (!AQuery.Procedure || !*AQuery.Procedure) AOut.push_back(at + ": no procedure");
    if (!AQuery.Model) {
        AOut.push_back(at + ": no model");
        return;
    }
    const TModelMeta& model = AQuery.Model();
    for (const auto& a : AQuery.Args) {
        if (a.Kind == TAtosPessoalArg::TKind::Computed && !a.Compute)
            AOut.push_back(at + ": a computed argument without its function");
        // A root's parent is the family's own (its envelope), filled by its DAO.
        if (a.Kind != TAtosPessoalArg::TKind::Parent || !AParent) continue;
        if (!a.Column || !FamilyIntegerField(*AParent, std::string("F") + a.Column))
            AOut.push_back(at + ": the argument's parent column " + FamilyText(a.Column) + " is no integer field of " +
                           AParent->ClassName);
    }
    for (const char* c : AQuery.Columns)
        if (!c || !FamilyHolds(model, TAtosPessoalFamilyDAO::ColumnName(c)))
            AOut.push_back(at + ": the column " + FamilyText(c) + " is read into no field of " + model.ClassName);
    for (const auto& id : AQuery.Control) {
        if (!id.From || !FamilyIntegerField(model, std::string("F") + id.From))
            AOut.push_back(at + ": the control column " + FamilyText(id.From) + " is no integer field of " +
                           model.ClassName);
        if (!id.To || !FamilyIntegerField(TEZAVODO_REMESSA_CTR_Model::Meta(), std::string("F") + id.To))
            AOut.push_back(at + ": " + FamilyText(id.To) + " is no column of EZAVODO_REMESSA_CTR");
    }
    for (const auto& c : model.Children)
        if (!c.CountField.empty() && !FamilyIntegerField(model, c.CountField))
            AOut.push_back(at + ": the count field " + c.CountField + " of \"" + c.JsonName +
                           "\" is no integer field of " + model.ClassName);
    std::vector<std::string> read;
    for (const auto& link : AQuery.Children) {
        const std::string name = link.Collection ? link.Collection : "";
        const std::string below = at + " > " + FamilyText(link.Collection);
        const TChildMeta* collection = nullptr;
        for (const auto& c : model.Children)
            if (c.JsonName == name) collection = &c;
        if (!collection) AOut.push_back(below + ": " + model.ClassName + " has no child collection of that name");
        else if (std::find(read.begin(), read.end(), name) != read.end()) AOut.push_back(below + ": read twice");
        read.push_back(name);
        if (!link.Query) {
            AOut.push_back(below + ": no query");
            continue;
        }
        const TAtosPessoalQuery& child = link.Query();
        if (collection && collection->ItemMeta && child.Model &&
            child.Model().ClassName != collection->ItemMeta().ClassName)
            AOut.push_back(below + ": its query reads " + child.Model().ClassName + " into a collection of " +
                           collection->ItemMeta().ClassName);
        if (ADepth >= kFamilyDepth) {
            AOut.push_back(below + ": children nested deeper than " + std::to_string(kFamilyDepth) + " levels");
            continue;
        }
        FamilyCheckQuery(child, &model, below + " ", ADepth + 1, AOut);
    }
    for (const auto& c : model.Children)
        if (std::find(read.begin(), read.end(), c.JsonName) == read.end())
            AOut.push_back(at + ": no child reads the collection \"" + c.JsonName + "\" of " + model.ClassName);
}

std::vector<std::string> FamilyProblems(const TAtosPessoalFamilyDef& AFamily) {
    std::vector<std::string> problems;
    const struct {
        const char* Member;
        const char* Value;
    } texts[] = {{"ClassName", AFamily.ClassName}, {"Resource", AFamily.Resource}, {"Path", AFamily.Path},
                 {"Evento", AFamily.Evento}};
    for (const auto& t : texts)
        if (!t.Value || !*t.Value) problems.push_back(std::string("no ") + t.Member);
    for (auto meta : AFamily.Documented)
        if (!meta) problems.push_back("a documented class without its metadata");
    if (!AFamily.Query) problems.push_back("no query");
    else FamilyCheckQuery(AFamily.Query(), nullptr, "", 0, problems);
    return problems;
}

std::string FamilyJoin(const std::vector<std::string>& AItems) {
    std::string out;
    for (const auto& item : AItems) out += (out.empty() ? "" : "; ") + item;
    return out;
}

}  // namespace

void TAtosPessoalFamilies::Check(const TAtosPessoalFamilyDef& AFamily) {
    const std::vector<std::string> problems = FamilyProblems(AFamily);
    if (!problems.empty())
        throw std::logic_error((AFamily.ClassName ? AFamily.ClassName : "a personnel-acts family") + std::string(": ") +
                               FamilyJoin(problems));
}

void TAtosPessoalFamilies::CheckAll(const std::vector<const TAtosPessoalFamilyDef*>& AFamilies) {
    std::vector<std::string> problems;
    std::vector<std::string> resources;
    for (const auto* f : AFamilies) {
        try {
            Check(*f);
        } catch (const std::logic_error& e) {
            problems.push_back(e.what());
        }
        if (!f->Resource) continue;
        if (std::find(resources.begin(), resources.end(), f->Resource) != resources.end())
            problems.push_back(std::string("the resource \"") + f->Resource + "\" belongs to two families");
        resources.push_back(f->Resource);
    }
    if (!problems.empty()) throw EStartupError("famílias de atos de pessoal: " + FamilyJoin(problems));
}

void TAtosPessoalFamilies::RegisterHorse() {
    CheckAll(Product());
    for (const auto* f : Product()) {
        TAtosPessoalLib::Provide(f->Resource, ExecuteRequestGET);
        TAtosPessoalLib::TSwaggerAnswer answer;
        for (const auto& pass : f->Passes) answer.Keys.push_back(pass.Key);
        if (f->Background) {
            answer.Background = true;
            answer.Text = atospessoal_texts::Started(f->Record().Started);
        }
        TAtosPessoalLib::RegisterSwagger(f->Documents(), "atospessoal", f->Resource, "enviar", ":codigo_ug",
                                         TTipoRequisicao::trGet, answer);
    }
}

void TAtosPessoalFamilies::ExecuteRequestGET(THorseRequest& ARequest, THorseResponse& AResponse) {
    std::string path;
    TAtosPessoalLib::GetRequestValue(TRequestRef(ARequest), TRequestProperty::trpProperty, "PathInfo", path);
    std::string resource;
    const std::string marker = "/atospessoal/";
    if (size_t at = path.find(marker); at != std::string::npos) {
        const size_t start = at + marker.size();
        resource = path.substr(start, path.find('/', start) - start);
    }
    const TAtosPessoalFamilyDef* family = ByResource(resource);
    if (!family) {
        AResponse.Send(TReturnDefault::getReturn(false, "Recurso não encontrado.", "")).Status(404);
        return;
    }
    TAtosPessoalController::Route(ARequest, AResponse, family->Record(), [family]() -> std::unique_ptr<TAtosPessoalDAOBase> {
        if (family->DAO) return family->DAO(*family);
        return std::make_unique<TAtosPessoalFamilyDAO>(*family);
    });
}

// ---- amounts -------------------------------------------------------------------------------------------

double TAtosPessoalAmounts::Parse(const std::string& AText) {
    std::string text = platform::text::Trim(AText);
    const size_t point = text.find_last_of(".,");
    std::string digits;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' || c == ',') {
            if (i == point) digits += '.';
        } else {
            digits += c;
        }
    }
    if (digits.empty()) return 0;
    double value = 0;
    const char* end = digits.data() + digits.size();
    auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return 0;
    if (value == kNoValue) return 0;
    return std::round(value * 10000.0) / 10000.0;
}

std::string TAtosPessoalAmounts::Format(double AValue) {
    const long long cents = std::llround(AValue * 100.0);
    const unsigned long long magnitude = cents < 0 ? static_cast<unsigned long long>(-cents) : cents;
    std::string fraction = std::to_string(magnitude % 100);
    if (fraction.size() < 2) fraction = "0" + fraction;
    return (cents < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." + fraction;
}
