/*
 * Keeps time entries in step with the rows derived from them: types 0 to 2 each link to an absence
 * row, the others to the month's overtime row of their contract. An import completes each entry,
 * writes the derived row first and then the entry that stores its id, one transaction per
 * movement. A delete works the other way: the hook adjusts the derived rows while the entries are
 * still stored. Saves and deletes are refused for a month whose payroll is already generated. The
 * rest registers and documents the routes for listing, lookups, allowances, import and delete.
 */
#include "src/v2/Lancamentos/Apontamento/Controller/tbl_apontamentosClass.h"

#include "Zedirivez/Horse/DAO/EntityDAO.h"
#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/connections/Transaction.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibFunctionsSql.h"
#include "Zedirivez/lib/LibRtti.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/PeerWorkers.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"
#include "platform/web/Horse.h"
#include "src/controller/BaseController.h"
#include "src/v2/Controller/tbl_contr_hextraClass.h"
#include "src/v2/Controller/tbl_contratoClass.h"
#include "src/v2/Controller/tbl_faltasClass.h"
#include "src/v2/Lancamentos/Apontamento/DAO/DiariasClass.h"
#include "src/v2/Lancamentos/Apontamento/DAO/LookupsClass.h"
#include "src/v2/Lancamentos/Apontamento/DAO/tbl_apontamentosClass.h"

#include <cfenv>
#include <cstdio>
#include <cmath>
#include <optional>
#include <stdexcept>

using json = nlohmann::ordered_json;
using platform::text::Trim;

namespace {

using TEntry = TTblApontamentosModelClass;
using TEntries = TTblApontamentosArrayListClass;
using TEntryController = TBaseController<TEntry>;

constexpr const char* kClass = "TTblApontamentosControllerV2Class";

// A connection the caller owns, where the family's operations take a shared one.
IConnectionPtr Borrow(IConnection& AConnection) { return IConnectionPtr(IConnectionPtr(), &AConnection); }

// A request that carries only the given query keys: it filters by exactly those and never pages.
std::unique_ptr<TRequestContent> Keys(std::initializer_list<std::pair<std::string, std::string>> keys) {
    // A fresh request without any paging key, so internal searches do not inherit filters or
    // paging from the client's request.
    auto r = std::make_unique<TRequestContent>();
    for (auto& [k, v] : keys) r->query[k] = v;
    return r;
}

// Blank text fails here as well, so callers that accept a missing date test for it before calling.
// The error quotes the text as it was received, before trimming.
TDateTime ParseDateTime(const std::string& text) {
    TDateTime v = 0;
    if (!TBrFormat::TryStrToDateTime(Trim(text), v)) throw std::runtime_error("Data inválida " + TLibFunctions::QuotedStr(text));
    return v;
}

// The text holds whole seconds: the milliseconds of an instant such as 23:59:59.999 are not part
// of it.
std::string DateTimeText(TDateTime v) { return TBrFormat::FormatDateTime("dd/mm/yyyy hh:nn:ss", v); }

void Decode(TDateTime v, int& y, int& m, int& d) {
    int h, n, s, z;
    TBrFormat::DecodeDateTime(v, y, m, d, h, n, s, z);
}

// Counts the days between the first of this month and the first of the next, which takes care of
// leap years: for February 2024, 1 March minus 1 February gives 29. December needs the January of
// the following year, as month 13 does not exist.
int DaysInMonth(int y, int m) {
    const TDateTime first = TBrFormat::EncodeDateTime(y, m, 1);
    const TDateTime next = m == 12 ? TBrFormat::EncodeDateTime(y + 1, 1, 1) : TBrFormat::EncodeDateTime(y, m + 1, 1);
    return static_cast<int>(std::lround(next - first));
}

TDateTime FirstInstant(int y, int m) { return TBrFormat::EncodeDateTime(y, m, 1); }
// One millisecond before midnight, so that an inclusive range ending here covers the whole last
// day without touching the next month.
TDateTime LastInstant(int y, int m) { return TBrFormat::EncodeDateTime(y, m, DaysInMonth(y, m), 23, 59, 59, 999); }

// The month of a date-time as the filter language's inclusive range of its first and last instants.
std::string MonthRange(int y, int m) {
    // For 2024 and 3 the range runs from 01/03/2024 00:00:00 to 31/03/2024 23:59:59.999, both ends
    // written as date literals and joined by a hyphen.
    return TLibFunctions::DateToFBDate(FirstInstant(y, m), true) + "-" + TLibFunctions::DateToFBDate(LastInstant(y, m), true);
}

// Whole minutes between two date-times (truncated).
long long Minutes(TDateTime a, TDateTime b) { return std::llround(std::fabs(b - a) * 86400.0) / 60; }

// Hours.minutes (8.30) of a number of minutes.
double HoursMinutes(long long minutes) { return static_cast<double>(minutes / 60) + static_cast<double>(minutes % 60) / 100.0; }

// The entries the request's query keys select (no paging); none when the keys select nothing at all.
std::unique_ptr<TEntries> Selected(TRequestRef req, IConnectionPtr AConnection) {
    // A request without a condition deletes nothing (the family refuses it): there is nothing to check.
    if (TLibFunctionsDatabase::getFilter(TEntry::Meta(), TEntityDAO::QueryKeysOf(req), false).empty()) return nullptr;
    return TEntryController::listNoPaginate(req, std::move(AConnection));
}

// Turns a refused result into an exception, so that a failed inner save or delete stops the whole
// operation instead of leaving the entry and its derived row out of step.
void Fail(const TReturnError& result) {
    TReturnError copy = result;
    throw std::runtime_error(copy.error());
}

// The absence row of a deleted absence entry goes, by its whole key, once no other entry uses it.
void DeleteFaltas(IConnection& AConnection, const TEntry& AModel, const std::set<int>& AExcluidos) {
    // An entry without a positive link has no absence row to remove.
    if (AModel.FTBL_FALTAS_ID <= 0) return;
    const std::string codigo = std::to_string(AModel.FTBL_FALTAS_ID);
    const std::string contrato = std::to_string(AModel.FMATRICULA);
    auto users = Keys({{"tblFaltasId", codigo}, {"matricula", contrato}});
    if (auto entries = TEntryController::listNoPaginate(*users, Borrow(AConnection)))
        for (int i = 0; i < entries->Count(); ++i) {
            // The entries being deleted are still in the table at this point, so they must not
            // count as users. If entries 7 and 8 share a row and only 7 is deleted, 8 keeps the
            // row alive; if both are deleted, 8 is in the set and does not hold it.
            const int id = entries->model(i).FID;
            if (id != AModel.FID && !AExcluidos.count(id)) return;
        }
    auto row = Keys({{"codigoContrato", contrato}, {"codigo", codigo}});
    TReturnError result = TTblFaltasControllerV2Class::DeleteRegister(*row, nullptr, Borrow(AConnection), false);
    if (!result.status) Fail(result);
}

// ---- movement import ------------------------------------------------------------------------------

// Writes the absence row of an absence entry (types 0, 1, 2) and links the entry to it.
void SaveFaltas(TRequestRef req, IConnection& AConnection, TEntry& E, int M) {
    try {
        const TDateTime start = ParseDateTime(E.FINICIO), end = ParseDateTime(E.FFIM);
        int y, m, d;
        Decode(start, y, m, d);
        // Absence rows number their kinds differently from the entries: entry type 2, an absence
        // of hours, is stored as kind 4, while 0 and 1 stay as they are.
        const int kind = E.FTIPO == 2 ? 4 : E.FTIPO;

        // The row of the same absence: same month, contract, kind and days; an hour absence also by its
        // start and end times, so that two of one day are two rows.
        auto same = Keys({{"ano", std::to_string(y)},
                          {"mes", std::to_string(m)},
                          {"codigoContrato", std::to_string(M)},
                          {"inicioTpFalta", std::to_string(kind)},
                          {"dataInicio", "DATE(" + E.FINICIO + ")"},
                          {"dataFim", "DATE(" + E.FFIM + ")"}});
        // Times are compared as whole minutes of the day, because fractions of a day are not
        // exact: 08:30 is about 0.354167, which gives 510. The remainder brings a time that rounds
        // up to 1440, such as 23:59:59, back to 0.
        const auto minuteOfDay = [](TDateTime t) { return std::llround((t - std::floor(t)) * 1440.0) % 1440; };
        const TTblFaltasModelClass* stored = nullptr;
        auto found = TTblFaltasControllerV2Class::listNoPaginate(*same, Borrow(AConnection));
        for (int i = 0; found && i < found->Count() && !stored; ++i) {
            const TTblFaltasModelClass& row = found->model(i);
            // The search matched days only, so an hour absence must also agree on both times; for
            // types 0 and 1 the first row found is taken.
            if (E.FTIPO != 2 || (minuteOfDay(row.Fhora_inicio) == minuteOfDay(start) &&
                                 minuteOfDay(row.Fhora_fim) == minuteOfDay(end)))
                stored = &row;
        }

        // A row found keeps what the import does not set (justification, note, user, certificate, ...).
        TTblFaltasModelClass falta;
        // Copied while the list that owns the row is still alive; the changes below are made on
        // the copy.
        if (stored) falta = *stored;
        falta.Fcodigo_contrato = M;
        // A new row starts without a key; a row found keeps its own, so the save updates it.
        if (!stored) {
            falta.Fcodigo = kNoValue;
            falta.Fcod_atestado = kNoValue;
        }
        falta.Fano = y;
        falta.Fmes = m;
        falta.Ftp_lancamento = "D";
        falta.Finicio_tp_falta = kind;
        falta.Fdata_inicio = E.FINICIO;
        falta.Fdata_fim = E.FFIM;
        // A full absence takes the given quantity when it is positive, otherwise it counts
        // calendar days: 04/03 08:00 to 06/03 17:00 gives 2 + 1 = 3. Type 1 is half a day, and
        // type 2 counts no days because its length goes into the hours below.
        if (E.FTIPO == 0)
            falta.Fdias_faltas = E.FQUANTIDADE > 0 ? E.FQUANTIDADE
                                                   : std::floor(end) - std::floor(start) + 1;  // calendar days, both ends
        else if (E.FTIPO == 1) falta.Fdias_faltas = 0.5;
        else falta.Fdias_faltas = 0;
        if (E.FTIPO == 2) {
            falta.Fhora_inicio = start - std::floor(start);
            falta.Fhora_fim = end - std::floor(end);
            // These are decimal hours to two places, unlike the hours.minutes used for overtime:
            // 08:00 to 09:40 is 100 minutes and is stored as 1.67, not 1.40.
            falta.Fhoras_faltas = std::round(static_cast<double>(Minutes(start, end)) / 60.0 * 100.0) / 100.0;
        }
        falta.Fapontamento = 1;

        TReturnError result = TTblFaltasControllerV2Class::save(req, falta, Borrow(AConnection));
        if (!result.status) Fail(result);
        // Read after the save, since a new row has no key before it. The caller then saves the
        // entry with this link.
        E.FTBL_FALTAS_ID = falta.Fcodigo;
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"[ TApontamentoControllerClass.SaveFaltas]", e.what()}, TServerSettings::ShowLogs);
        // Logged here and thrown on, so that the import leaves the movement without committing it.
        throw;
    }
}

// Completes, checks and saves the entries of one movement.
void SaveApontamentos(TRequestRef req, IConnection& AConnection, TEntries& AList, int M, TDateTime ADataEncerramento,
                      const std::string& ACompetencia) {
    for (int i = 0; i < AList.Count(); ++i) {
        TEntry& E = AList.model(i);
        // Links sent by the client are discarded; the entry gets its link from the absence or
        // overtime row written below.
        E.FTBL_CONTR_HEXTRA_ID = kNoValue;
        E.FTBL_FALTAS_ID = kNoValue;
        // Without a start the period is worked out from the quantity, and an end that was sent is
        // replaced. The negated comparison also refuses a quantity that is not a number.
        if (Trim(E.FINICIO).empty()) {
            if (!(E.FQUANTIDADE > 0)) throw std::runtime_error("Período obrigatório quando não houver quantidade");
            // The period ends at the last instant of the competence month and lasts the quantity.
            int y, m, d;
            // The competence comes as month/year, so "03/2024" becomes 01/03/2024 23:59:59; only
            // its year and month are used, and a malformed competence fails here.
            Decode(ParseDateTime("01/" + ACompetencia + " 23:59:59"), y, m, d);
            const TDateTime end = LastInstant(y, m);
            const double hours = std::trunc(E.FQUANTIDADE);
            std::fesetround(FE_TONEAREST);
            // The quantity is hours.minutes, so 8.30 means 8 hours and 30 minutes. The fraction
            // times 100 may come out slightly off 30, and nearbyint follows the current rounding
            // mode, which is why that mode is set to nearest first.
            const double minutes = std::nearbyint((E.FQUANTIDADE - hours) * 100.0);
            // Seconds are divided by 86400 because a date-time counts in days. For 03/2024 and
            // 8.30 the end is 31/03/2024 23:59:59.999 and the start is 8.5 hours earlier,
            // 15:29:59.999 of the same day.
            const TDateTime start = end - (hours * 3600.0 + minutes * 60.0) / 86400.0;
            E.FFIM = DateTimeText(end);
            E.FINICIO = DateTimeText(start);
        }
        // Read back from the text even when the period was just calculated, so that the checks and
        // the search below use the values the entry will be saved with.
        const TDateTime start = ParseDateTime(E.FINICIO), end = ParseDateTime(E.FFIM);
        // Zero stands for a contract without a termination date and turns the check off. Otherwise
        // neither end of the entry may lie after that date.
        if (ADataEncerramento > 0 && (ADataEncerramento < start || ADataEncerramento < end))
            throw std::runtime_error("A matricula " + std::to_string(M) + " foi rescindida em " +
                                     TBrFormat::DateToStr(ADataEncerramento) + ", não poderá ser inserida para " +
                                     E.FINICIO + " - " + E.FFIM);

        // The stored entry of the same contract, type, start and end is updated instead of adding one.
        E.FID = kNoValue;
        const std::string startLit = TLibFunctions::DateToFBDate(start, true);
        const std::string endLit = TLibFunctions::DateToFBDate(end, true);
        // Equality is asked of the filter language as a range whose two ends are the same instant.
        auto same = Keys({{"matricula", std::to_string(M)},
                          {"tipoApontamento", std::to_string(E.FTIPO)},
                          {"periodoInicial", startLit + "-" + startLit},
                          {"periodoFinal", endLit + "-" + endLit}});
        // Row 0 is read without a count check: the code relies on a non-null list holding at least
        // one row. This has to come before the overtime total, which uses the id to leave the
        // entry's stored version out.
        if (auto stored = TEntryController::listNoPaginate(*same, Borrow(AConnection))) E.FID = stored->model(0).FID;

        E.FMATRICULA = M;
        E.FDATACAD = DateTimeText(TBrFormat::Now());
        E.FUSUARIO = kNoValue;
        // The derived row is written before the entry, as the entry stores its id. Every type
        // outside 0 to 2 takes the overtime path.
        if (E.FTIPO >= 0 && E.FTIPO <= 2) SaveFaltas(req, AConnection, E, M);
        else TTblApontamentosControllerV2Class::SaveHoraExtra(req, AConnection, E, M, true);
        // Rebuilt once the last field is set, so that the entry's JSON holds the completed period,
        // contract and links and not just what the client sent. A field changed after this line
        // would be missing from it.
        E.SetJson(TLibRtti::castObjectToJsonString(E, TTypeCastJson::tcjJson));

        TReturnError result = TEntryController::save(req, E, Borrow(AConnection));
        if (!result.status) Fail(result);
    }
}

// ---- lookups ----------------------------------------------------------------------------------------

template <class Run>
void AnswerLookup(horse::THorseRequest& req, horse::THorseResponse& res, const char* failure, Run run) {
    try {
        // The request's specific connection is tried first; when there is none, the family's usual
        // one is used. Failures in either step, or in the lookup itself, give the 400 below.
        IConnectionPtr connection = TLibFunctionsDatabase::newConnection(req);
        if (!connection) connection = TEntityController::makeConnection(req);
        run(connection);
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{std::string("[") + kClass + ".doList]", e.what()}, TServerSettings::ShowLogs);
        res.Send(TReturnDefault::getReturn(false, failure, e.what())).Status(400);
    }
}

// A long list is written while it is sent: rows the database gives are read from the open cursor a piece
// at a time, and models already made (another server's rows) are let go as they are written.
void SendList(horse::THorseRequest& req, horse::THorseResponse& res, TEntityDAO& dao) {
    TModelListBase rows;
    // Has to be allowed before the list is run, as it lets rows stay in the open cursor. The DAO
    // and its connection must therefore live until SendEnvelope returns, which the callers ensure
    // by holding both through this call.
    rows.AllowPendingRows(true);
    if (dao.doList(rows)) rows.SendEnvelope(req, res, true);
    else res.Send(TReturnDefault::getReturn(req, true, static_cast<const TJsonSerializable*>(nullptr), "")).Status(200);
}

}  // namespace

// ---- hooks --------------------------------------------------------------------------------------------

const TTblApontamentosControllerV2Class& TTblApontamentosControllerV2Class::Hooks() {
    // One shared instance, created on the first call; C++ guarantees that concurrent first calls
    // create it once.
    static const TTblApontamentosControllerV2Class hooks;
    return hooks;
}

TReturnError TTblApontamentosControllerV2Class::ValidateFolhaGerada(const TTblApontamentosModelClass& AModel,
                                                                    IConnection& AConnection) {
    TReturnError result;
    result.New();
    // The result stays successful unless the payroll exists for the entry's contract and starting
    // month; the month is worked out again only for the message, for example "03/2024".
    if (TTblApontamentosDAOClass::GetFolhaGerada(AModel, AConnection)) {
        int y, m;
        TTblApontamentosDAOClass::StartMonth(AModel, y, m);
        char month[16];
        std::snprintf(month, sizeof month, "%02d/%04d", m, y);
        result.status = false;
        result.add(nullptr, "validation",
                   "A matrícula " + std::to_string(AModel.FMATRICULA) + " já possui folha gerada para a compêtencia \"" +
                       month + "\"");
    }
    return result;
}

TReturnError TTblApontamentosControllerV2Class::ValidateSave(TRequestRef, TModelBase& AModel, IConnection& AConnection) const {
    // The cast is unchecked: this hook must be called with an entry model and no other kind.
    auto& entry = static_cast<TTblApontamentosModelClass&>(AModel);
    // The month being written is checked first, then the month the entry is stored in. An entry
    // stored in a closed February and sent with a March date passes the first check and is refused
    // by the second.
    TReturnError result = ValidateFolhaGerada(entry, AConnection);
    // A stored entry of a closed month is not moved out of it either.
    if (result.status && entry.FID != kNoValue) {
        auto stored = Keys({{"id", std::to_string(entry.FID)}});
        // When no row has this id there is no old month to protect, and the first result stands.
        if (auto rows = TEntryController::listNoPaginate(*stored, Borrow(AConnection)))
            result = ValidateFolhaGerada(rows->model(0), AConnection);
    }
    return result;
}

TReturnError TTblApontamentosControllerV2Class::ValidateDelete(TRequestRef req) const {
    TReturnError result;
    result.New();
    // Every selected entry is checked: one in a closed month refuses the whole delete.
    // On a connection of its own, as the request's user.
    IConnectionPtr connection = TEntityController::makeConnection(req);
    // No list means that the keys select nothing, and the result stays successful. The check stops
    // at the first refused entry and returns its message.
    if (auto entries = Selected(req, connection)) {
        for (int i = 0; i < entries->Count(); ++i) {
            result = ValidateFolhaGerada(entries->model(i), *connection);
            if (!result.status) return result;
        }
    }
    return result;
}

// Must run before the entries leave the table, because it finds them there with the same keys as
// the delete. It works on the connection it is given, so its changes belong with the delete's own.
void TTblApontamentosControllerV2Class::BeforeDelete(TRequestRef req, IConnection& AConnection) const {
    auto entries = Selected(req, Borrow(AConnection));
    if (!entries) return;
    // The complete set of ids is gathered before any derived row is touched, as each step must
    // already disregard all the entries that are going. With 60 and 30 minutes deleted and 120
    // staying in one month and type, both recalculations give 2.00 hours.
    std::set<int> deleted;
    for (int i = 0; i < entries->Count(); ++i) deleted.insert(entries->model(i).FID);
    for (int i = 0; i < entries->Count(); ++i) {
        TEntry& entry = entries->model(i);
        if (entry.FTIPO >= 3) {
            // Without a period there is no month to recalculate and no time to take away.
            if (Trim(entry.FINICIO).empty() || Trim(entry.FFIM).empty()) continue;
            // False leaves this entry's own time out, and the set leaves out the others being
            // deleted, so the overtime row gets the total of what remains.
            SaveHoraExtra(req, AConnection, entry, entry.FMATRICULA, false, deleted);
        } else {
            DeleteFaltas(AConnection, entry, deleted);
        }
    }
}

// ---- overtime row ------------------------------------------------------------------------------------

long long TTblApontamentosControllerV2Class::GetMinutosApontados(IConnection& AConnection,
                                                                 const TTblApontamentosModelClass& AModel, int AMatricula,
                                                                 const std::set<int>& AExcluidos) {
    // Adds up the other entries of the same contract and type that start in this entry's month.
    // One that runs past the end of the month counts in full in the month it starts.
    int y, m, d;
    Decode(ParseDateTime(AModel.FINICIO), y, m, d);
    auto month = Keys({{"matricula", std::to_string(AMatricula)},
                       {"tipoApontamento", std::to_string(AModel.FTIPO)},
                       {"periodoInicial", MonthRange(y, m)}});
    long long minutes = 0;
    if (auto entries = TEntryController::listNoPaginate(*month, Borrow(AConnection)))
        for (int i = 0; i < entries->Count(); ++i) {
            const TEntry& other = entries->model(i);
            // The entry itself is left out because its stored period may be outdated; the caller
            // adds the current one when it is to count.
            if (other.FID == AModel.FID || AExcluidos.count(other.FID)) continue;
            if (Trim(other.FINICIO).empty() || Trim(other.FFIM).empty()) continue;
            // Each entry is cut to whole minutes before it is added: two entries of 30 minutes and
            // 40 seconds give 60, not 61.
            minutes += Minutes(ParseDateTime(other.FINICIO), ParseDateTime(other.FFIM));
        }
    return minutes;
}

void TTblApontamentosControllerV2Class::SaveHoraExtra(TRequestRef req, IConnection& AConnection,
                                                      TTblApontamentosModelClass& AModel, int AMatricula, bool AIncluir,
                                                      const std::set<int>& AExcluidos) {
    try {
        int y, m, d;
        // The start alone decides which month's overtime row is written.
        Decode(ParseDateTime(AModel.FINICIO), y, m, d);
        // The month's row of type 1: rows of other types are never taken over.
        auto keys = Keys({{"ano", std::to_string(y)},
                          {"mes", std::to_string(m)},
                          {"codContr", std::to_string(AMatricula)},
                          {"tipo", "1"}});
        // The first matching row is released from the list into this pointer, so it outlives the
        // list; the cast relies on the list holding overtime models.
        std::unique_ptr<TTblContrHextraModelClass> row;
        if (auto rows = TTblContrHextraControllerV2Class::listNoPaginate(*keys, Borrow(AConnection)))
            row.reset(static_cast<TTblContrHextraModelClass*>(rows->ModelList()[0].release()));
        // The month has no row yet, so one is created without a key for the save to insert.
        if (!row) {
            row = std::make_unique<TTblContrHextraModelClass>();
            row->Fid = kNoValue;
            row->Ftbl_flpagto_id = kNoValue;
        }
        // These fields are set on new and found rows alike. On a found row the columns of the
        // other rates are kept, so entries of different types share one row without overwriting
        // each other's totals.
        row->Fcod_contr = AMatricula;
        row->Fano = y;
        row->Fmes = m;
        row->Ftipo = 1;
        row->Fqtdhoras = 0;
        row->Ffixa = 0;
        row->Fapontamento = 1;
        row->Fcompetencia_geradora = TBrFormat::DateToStr(FirstInstant(y, m));
        row->Fdatacadastro = TBrFormat::DateToStr(TBrFormat::Now());

        // The total is recalculated from the entries rather than added to the stored figure, so
        // saving the same entry again does not count it twice.
        long long minutes = GetMinutosApontados(AConnection, AModel, AMatricula, AExcluidos);
        if (AIncluir) minutes += Minutes(ParseDateTime(AModel.FINICIO), ParseDateTime(AModel.FFIM));
        static const char* const kRates[] = {"50", "60", "70", "75", "80", "85", "90", "95", "100", "not"};
        // Types 3 to 12 pick the rate by position: 3 gives "50", 5 gives "70", 11 gives "100" and
        // 12 gives "not". The bounds protect the array, and a type outside them changes no rate
        // column.
        if (AModel.FTIPO >= 3 && AModel.FTIPO <= 12) {
            const std::string rate = kRates[AModel.FTIPO - 3];
            // Written as hours.minutes: 130 minutes become 2.10. The same value goes into both
            // columns of the rate, for example qtdhoras70 and pgthoras70 for type 5.
            const double value = HoursMinutes(minutes);
            row->SetFieldValue("qtdhoras" + rate, TValue::Float(value));
            row->SetFieldValue("pgthoras" + rate, TValue::Float(value));
        }
        TReturnError result = TTblContrHextraControllerV2Class::save(req, *row, Borrow(AConnection));
        if (!result.status) Fail(result);
        // Taken after the save so that a newly inserted row already has its id; during an import
        // the entry is saved with it next.
        AModel.FTBL_CONTR_HEXTRA_ID = row->Fid;
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"[ TApontamentoControllerClass.SaveHoraExtra]", e.what()}, TServerSettings::ShowLogs);
        throw;
    }
}

// ---- import -----------------------------------------------------------------------------------------

void TTblApontamentosControllerV2Class::doImport(horse::THorseRequest& req, horse::THorseResponse& res) {
    const json* body = req.JsonBody();
    auto fail = [&res](const std::string& message) {
        TLibFunctions::PrintLogs(Tlogs{"[TApontamentoControllerClass.doSave]", message}, TServerSettings::ShowLogs);
        res.Send(TReturnDefault::getReturn(false, message, "Falha ao processar a requisição.")).Status(400);
    };
    // The order of the tests matters: a missing body must be ruled out before it is read, and the
    // key must be known to exist before it is looked up in a constant object.
    if (!body || !body->is_object() || !body->contains("movimentos") || !(*body)["movimentos"].is_array()) {
        fail("Informe os movimentos em {\"movimentos\": [...]}.");
        return;
    }
    std::optional<std::string> answer;
    try {
        IConnectionPtr connection = TEntityController::makeConnection(req);
        // A failure stops the loop but does not undo earlier movements: if the second of three
        // fails, the first stays committed, the third is not started and the answer is a 400.
        for (const json& movimento : (*body)["movimentos"]) {
            if (!movimento.is_object()) continue;
            auto matricula = movimento.find("matricula");
            // Elements that are not objects, or that have no integer contract number, are skipped
            // without an error.
            if (matricula == movimento.end() || !matricula->is_number_integer()) continue;
            const int M = matricula->get<int>();
            // Each movement is a transaction of its own, committed before the next begins.
            TTransaction transaction(*connection);
            auto competencia = movimento.find("competencia");
            if (competencia == movimento.end() || !competencia->is_string())
                throw std::runtime_error("Competêcia não informado para a  matricula " + std::to_string(M));
            // The entries are read first: a value that no column holds fails the movement before any statement.
            std::unique_ptr<TEntries> entries;
            auto apontamentos = movimento.find("apontamentos");
            // The bare array is wrapped in the envelope key that the list reader expects. A
            // movement may lack entries altogether, which leaves the pointer null.
            if (apontamentos != movimento.end()) entries = TEntries::FromJson(json{{"modelArray", *apontamentos}});
            // The contract must exist even when the movement has no entries; its first row also
            // supplies the termination date.
            auto contractKeys = Keys({{"contCodigo", std::to_string(M)}});
            auto contracts = TTblContratoControllerV2Class::listNoPaginate(*contractKeys, connection);
            if (!contracts || contracts->Count() == 0)
                throw std::runtime_error("A matricula " + std::to_string(M) + " n o foi encontrada");
            if (entries && entries->Count() > 0) {
                TDateTime encerramento = 0;
                // A termination date that is blank or cannot be read counts as none, and 0 turns
                // off the check in SaveApontamentos.
                if (!TBrFormat::TryStrToDateTime(Trim(contracts->model(0).Fdata_encerramento), encerramento))
                    encerramento = 0;
                SaveApontamentos(req, *connection, *entries, M, encerramento, competencia->get<std::string>());
            }
            transaction.Commit();
            // The answer is the last movement's: its entries as saved, or {} when it had none.
            answer = entries && entries->Count() > 0 ? entries->EnvelopeText(req, true) : std::string();
        }
    } catch (const std::exception& e) {
        fail(e.what());
        return;
    }
    // Both an unset answer, when no movement was processed, and an empty one lead to the reply
    // without data.
    if (answer && !answer->empty()) res.SendJsonText(*answer).Status(200);
    else res.Send(TReturnDefault::getReturn(req, true, static_cast<const TJsonSerializable*>(nullptr), "")).Status(200);
}

// ---- routes -------------------------------------------------------------------------------------------

void TTblApontamentosControllerV2Class::RegisterMoreRoutes(const TEntity& AEntity) const {
    // The route handlers keep this pointer, so the entity must live as long as the routes do.
    const TEntity* entity = &AEntity;
    horse::THorseGroup group(GetBasePath() + "/apontamentos");
    group.Get("/:ano/:mes", [entity](horse::THorseRequest& req, horse::THorseResponse& res) {
        int ano = 0, mes = 0;
        // The limits are checked before MonthRange, which builds dates from these numbers and
        // needs a month that exists.
        if (!TBrFormat::TryStrToInt(req.Params().Get("ano"), ano) || !TBrFormat::TryStrToInt(req.Params().Get("mes"), mes) ||
            mes < 1 || mes > 12 || ano < 1 || ano > 9999) {
            // The client's mistake: a bad request, before anything runs.
            const std::string message = "Competência inválida: " + req.Params().Get("mes") + "/" + req.Params().Get("ano") +
                                        " (o mês é um número de 1 a 12 e o ano um número de 1 a 9999)";
            TLibFunctions::PrintLogs(Tlogs{std::string("[") + kClass + ".doList]", message}, TServerSettings::ShowLogs);
            res.Send(TReturnDefault::getReturn(false, "Falha ao requisitar o Banco", message)).Status(400);
            return;
        }
        const std::string period = MonthRange(ano, mes);
        // The month in the path becomes a filter on the start of the period and replaces a value
        // the client sent under that key; the other query keys still filter the list.
        req.Query().AddOrSetValue("periodoInicial", period);
        TLibFunctions::PrintLogs(Tlogs{"periodoInicial", period}, TServerSettings::ShowLogs);
        TEntityController::doList(*entity, req, res);
    });
    for (const TApontamentoLookup& lookup : ApontamentoLookups()) {
        // The handler captures a pointer to the lookup, so the collection behind
        // ApontamentoLookups must stay in place while the server runs.
        const TApontamentoLookup* l = &lookup;
        group.Get(l->Route, [l](horse::THorseRequest& req, horse::THorseResponse& res) {
            AnswerLookup(req, res, l->Failure, [&](IConnectionPtr connection) {
                TApontamentoLookupDAO dao(*l);
                dao.setObjectcs(nullptr, connection, req);
                SendList(req, res, dao);
            });
        });
    }
    auto diarias = [](horse::THorseRequest& req, horse::THorseResponse& res) {
        AnswerLookup(req, res, "Falha ao requisitar o Banco", [&](IConnectionPtr connection) {
            TApontamentoDiariasDAOClass dao;
            dao.setObjectcs(nullptr, connection, req);
            SendList(req, res, dao);
        });
    };
    // Read from the accounting server: the request holds a slot of its workers.
    group.Get("/diarias", TPeerWorkers::Bound(kAccountingPeer, diarias));
    group.Get("/diarias/complementar/:ano", [](horse::THorseRequest& req, horse::THorseResponse& res) {
        AnswerLookup(req, res, "Falha ao requisitar o Banco", [&](IConnectionPtr connection) {
            TApontamentoDiariasDAOClass dao;
            dao.setObjectcs(nullptr, connection, req);
            // This variant comes back as ready JSON rather than model rows, so it is answered
            // whole instead of through SendList. An absent value is passed on as a null pointer.
            std::optional<json> rows = dao.doListComplementar();
            res.Send(TReturnDefault::getReturn(req, true, rows ? &*rows : nullptr, "")).Status(200);
        });
    });
    group.Post("/", [](horse::THorseRequest& req, horse::THorseResponse& res) { doImport(req, res); });
    group.Delete("/:id", [entity](horse::THorseRequest& req, horse::THorseResponse& res) {
        int id = 0;
        if (!TBrFormat::TryStrToInt(Trim(req.Params().Get("id")), id)) {
            const std::string message = "Identificador inválido: \"" + req.Params().Get("id") + "\" não é um número inteiro";
            TLibFunctions::PrintLogs(Tlogs{std::string("[") + kClass + ".doDelete]", message}, TServerSettings::ShowLogs);
            res.Send(TReturnDefault::getReturn(false, message, "Falha ao excluir o registro.")).Status(400);
            return;
        }
        // The filter gets the parsed number and not the path's own text, and it replaces an id
        // given in the query.
        req.Query().AddOrSetValue("id", std::to_string(id));
        TEntityController::doDelete(*entity, req, res);
    });
    RegisterSwagger(AEntity);
}

void TTblApontamentosControllerV2Class::RegisterSwagger(const TEntity& AEntity) {
    const std::string base = GetBasePath() + "/apontamentos";
    // The name of the list schema is made once and shared by the month listing and the import,
    // which answer with the same entries.
    const std::string entries = TSwaggerDoc::ListDefinition(AEntity.Model());
    const char* filters = " As chaves da consulta com os nomes dos campos filtram a listagem.";
    TRouteDoc month;
    month.Summary = "Lançamentos do mês";
    month.Description = std::string("Os lançamentos de ponto da competência mes/ano.") + filters;
    month.Paged = true;
    month.Data = TSwaggerDoc::Ref(entries);
    month.Examples = {{"ano", "2024"}, {"mes", "3"}};
    // The same limits as the month route's handler checks, so a change to one has to be made to
    // the other.
    month.PathTypes = {{"ano", TSwaggerDoc::IntegerParameter(1, 9999)}, {"mes", TSwaggerDoc::IntegerParameter(1, 12)}};
    TSwaggerDoc::DescribeRoute("get", base + "/:ano/:mes", std::move(month));
    for (const TApontamentoLookup& lookup : ApontamentoLookups()) {
        TRouteDoc doc;
        // The added 1 skips the leading slash of the route, so "/nome" would read "nome" in the
        // text; the full route is still used for the path below.
        doc.Summary = std::string("Consulta ") + (lookup.Route + 1);
        doc.Description = std::string("A consulta ") + (lookup.Route + 1) + " dos lançamentos de ponto." + filters;
        doc.Paged = true;
        doc.Data = TSwaggerDoc::Ref(TSwaggerDoc::ListDefinition(lookup.Model()));
        TSwaggerDoc::DescribeRoute("get", base + lookup.Route, std::move(doc));
    }
    const json server = TSwaggerDoc::HeaderParameter(
        "server", "qual servidor de contabilidade lê as diárias (um dos seus códigos), quando há mais de um", "1");
    TRouteDoc allowances;
    allowances.Summary = "Diárias";
    allowances.Description = std::string("As diárias, lidas do servidor de contabilidade.") + filters;
    allowances.Paged = true;
    allowances.Parameters = json::array({server});
    // Read from the accounting server.
    allowances.SideEffects = {TSwaggerDoc::kExternalRead};
    allowances.Data = TSwaggerDoc::Ref(TSwaggerDoc::ListDefinition(TApontamentoDiariasModelClass::Meta()));
    TSwaggerDoc::DescribeRoute("get", base + "/diarias", std::move(allowances));
    // Whole-number columns may be null in the answer, while the amounts declared next are plain
    // numbers.
    const json integer = {{"type", "integer"}, {"x-nullable", true}};
    const json number = {{"type", "number"}};
    TRouteDoc complement;
    complement.Summary = "Diárias complementares";
    complement.Description = "As diárias complementares do ano, uma linha por provento; {} quando não há.";
    // An array of lines, or {} when there is none: the lines' schema applies to an array alone.
    complement.Data = {{"description", "as linhas (ano, mes, matricula, funcionario, nome, codigo, provento, base, ref, "
                                       "valor) ou {} quando não há"},
                       {"items", {{"type", "object"},
                                    {"required", {"ano", "mes", "matricula", "funcionario", "nome", "codigo", "provento",
                                                  "base", "ref", "valor"}},
                                    {"properties", {{"ano", integer}, {"mes", integer}, {"matricula", integer},
                                                    {"funcionario", integer}, {"nome", {{"type", "string"}}},
                                                    {"codigo", integer}, {"provento", {{"type", "string"}}},
                                                    {"base", number}, {"ref", number}, {"valor", number}}}}}};
    complement.Examples = {{"ano", "2024"}};
    complement.PathTypes = {{"ano", TSwaggerDoc::IntegerParameter()}};
    TSwaggerDoc::DescribeRoute("get", base + "/diarias/complementar/:ano", std::move(complement));
    TRouteDoc import;
    import.Summary = "Importa movimentos de ponto";
    import.Description = "Grava os lançamentos de cada movimento (o contrato matricula, a competência e seus "
                         "apontamentos), cada um numa transação; responde os lançamentos do último movimento.";
    import.Body = {{"type", "object"},
                   {"required", {"movimentos"}},
                   {"properties",
                    {{"movimentos",
                      {{"type", "array"},
                       {"items", {{"type", "object"},
                                  {"properties", {{"matricula", {{"type", "integer"}}},
                                                  {"competencia", TSwaggerDoc::DateSchema(TDateShape::Month, "03/2024")},
                                                  {"apontamentos", TSwaggerDoc::ArrayOf(AEntity.Model().ClassName)}}}}}}}}}};
    import.Data = TSwaggerDoc::Ref(entries);
    import.SideEffects = {TSwaggerDoc::kWrite};
    // The path must match the registered one, including the final slash of the group's "/" route.
    TSwaggerDoc::DescribeRoute("post", base + "/", std::move(import));
    TRouteDoc remove;
    remove.Summary = "Exclui um lançamento";
    remove.Description = "Exclui o lançamento id.";
    remove.Data = {{"type", "string"}};
    remove.Examples = {{"id", "1"}};
    remove.PathTypes = {{"id", TSwaggerDoc::IntegerParameter()}};
    remove.SideEffects = {TSwaggerDoc::kWrite};
    TSwaggerDoc::DescribeRoute("delete", base + "/:id", std::move(remove));
}
