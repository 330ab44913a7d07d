// The reading of a family's records: the request's call and window, the SELECT of each query with every
// value bound, the rows, their children (many parents in one statement where their ids decide them), counts
// and files, and the envelopes of a three-step run read from the open cursor.
#include "platform/RethrowWithMessage.h"
#include "src/v2/eZavodo/AtosPessoal/FamilyRowsClass.h"

#include "Zedirivez/Horse/DAO/DAOFunctions.h"
#include "Zedirivez/Horse/ezavodo/EzavodoSettings.h"
#include "Zedirivez/Horse/ezavodo/EzavodoUnits.h"
#include "Zedirivez/connections/Transaction.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/EZAVODO_REMESSA_CTRClass.h"
#include "src/v2/eZavodo/AtosPessoal/LibraryMapClass.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

using json = nlohmann::ordered_json;

namespace atospessoal_family {

int32_t IntOf(const TModelBase& ARow, const char* AColumn) {
    const TFieldMeta* f = ARow.GetMeta().ByName(std::string("F") + AColumn);
    if (!f) throw std::logic_error(ARow.GetMeta().ClassName + " has no field " + AColumn);
    const TValue v = f->Get(ARow);
    return static_cast<int32_t>(v.RawInt());
}

const TChildMeta& ChildOf(const TModelMeta& AModel, const char* AJsonName) {
    for (const auto& c : AModel.Children)
        if (c.JsonName == AJsonName) return c;
    throw std::logic_error(AModel.ClassName + " has no child collection " + AJsonName);
}

TDateTime EndOfMonth(TDateTime ADate) {
    int y, m, d, h, n, s, z;
    TBrFormat::DecodeDateTime(ADate, y, m, d, h, n, s, z);
    if (++m > 12) {
        m = 1;
        ++y;
    }
    return TBrFormat::EncodeDateTime(y, m, 1) - 1;
}

}  // namespace atospessoal_family

namespace {

const char* const kFamilyInvalidParams = "Parâmetros inválidos";
const char* const kFamilyAfterThreshold = "Data de referência deve ser após 31/12/2024";
// 31/12/2024: a reference up to it selects everything up to it.
constexpr double kFamilyThreshold = 45657;

std::vector<int32_t> FamilyArgValues(const TAtosPessoalQuery& AQuery, const TAtosPessoalCall& ACall, const TModelBase* AParent) {
    std::vector<int32_t> values;
    for (const auto& a : AQuery.Args) {
        switch (a.Kind) {
            case TAtosPessoalArg::TKind::RequestId: values.push_back(ACall.ID); break;
            case TAtosPessoalArg::TKind::Parent: values.push_back(AParent ? atospessoal_family::IntOf(*AParent, a.Column) : 0); break;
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

}  // namespace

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

TAtosPessoalCall TAtosPessoalFamilyDAO::RequestCall(const TRecParamsAtosPessoal& AParams, TAtosPessoalWindow AWindow) {
    TAtosPessoalCall call;
    call.Connection = AParams.Connection;
    call.Version = AParams.eZavodoVersion;
    // The unit and the query are the run's context's, read once by the route's guard.
    if (!AParams.Context) throw std::runtime_error(atospessoal_texts::kNoRequest);
    const TEzavodoContext& context = *AParams.Context;
    call.CodigoUG = context.Unit;
    if (!AParams.Arrays.ArrString.empty()) call.Movimento = AParams.Arrays.ArrString.front();
    // An "id" that is no whole number fails the run with the conversion's message.
    if (context.Id) call.ID = TBrFormat::StrToInt(*context.Id);
    const TDateTime reference = TAtosPessoalLib::GetDateFromString(context.Ref.value_or(std::string()));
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
        call.Fim = AWindow == TAtosPessoalWindow::AfterThresholdWholeMonth ? atospessoal_family::EndOfMonth(reference) : reference;
    }
    return call;
}

void TAtosPessoalFamilyDAO::CheckUnit(const TRecParamsAtosPessoal& AParams, const std::string& ACodigoUG) {
    // The route's guard checked the unit of the request once: its verdict stands for the whole run; another unit
    // is checked against the context's entity.
    if (!AParams.Context) throw std::runtime_error(atospessoal_texts::kNoRequest);
    if (AParams.Context->Unit == ACodigoUG) return;
    TEzavodoUnits::CheckUnitOf(AParams.Context->Entity, ACodigoUG, *AParams.Connection);
}

namespace {

// The column expressions a query reads: the base columns its own do not name, its own, one per selected
// payload field that they do not name.
std::vector<std::string> FamilyColumnTexts(const TAtosPessoalQuery& AQuery) {
    std::vector<std::string> read;
    auto add = [&](const std::string& AColumn) {
        if (std::find(read.begin(), read.end(), AColumn) == read.end()) read.push_back(AColumn);
    };
    auto named = [&](const char* ABase) {
        return std::any_of(AQuery.Columns.begin(), AQuery.Columns.end(), [&](const TAtosPessoalColumn& c) {
            return c.Name && TAtosPessoalFamilyDAO::ColumnName(c.Name) == ABase;
        });
    };
    for (const char* base : {"REMESSA_ORIGEM_SIGLA", "ID", "REFERENCIA", "ENTIDADE_ID"})
        if (!named(base)) add(base);
    for (const auto& c : AQuery.Columns)
        if (c.Name) add(c.Name);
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
        platform::RethrowWithMessage(e.what());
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
        const TChildMeta& collection = atospessoal_family::ChildOf(meta, link.Collection);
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
        for (auto& item : atospessoal_family::ChildOf(ARow.GetMeta(), link.Collection).Of(ARow))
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
        platform::RethrowWithMessage(e.what());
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
        platform::RethrowWithMessage(e.what());
    }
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
