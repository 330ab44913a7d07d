/*
 * Lists the payroll envelopes of a month and fills each with its servant records just before it is
 * posted. GetList keeps the call in FCall and hands the finish body over through FParams;
 * PrepareSend relies on both, so a full GetList has to come first. PrepareSend then takes the
 * records, adds their totals to the finish body and builds the control rows that UpdateIDRemessa
 * later stamps and saves. The queues of reads and idle connections are handled on the calling
 * thread only, while each reading thread works with its own copy of the call.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/FolhaPagamentoServidorEnviarDTOClass.h"

#include "Zedirivez/connections/Transaction.h"
#include "platform/RethrowWithMessage.h"
#include "src/v2/eZavodo/AtosPessoal/LibraryMapClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/FolhaPagamentoServidorDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/LancamentoServidorDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/FolhaPagamentoServidorEnviarDTOClass.h"

#include <stdexcept>

TFolhaPagamentoServidorEnviarDTO_DAO::TFolhaPagamentoServidorEnviarDTO_DAO(const TAtosPessoalFamilyDef& AFamily)
    : TAtosPessoalFamilyDAO(AFamily) {}

// Waits for the reads still running, since they use the connections and envelopes. wait() does not
// raise a read's exception, so a failed read cannot throw out of the destructor; its records are
// simply dropped.
TFolhaPagamentoServidorEnviarDTO_DAO::~TFolhaPagamentoServidorEnviarDTO_DAO() {
    for (auto& ahead : FAhead)
        if (ahead.Records.valid()) ahead.Records.wait();
}

// Static, and working only on its arguments, so that it can run on a reading thread as well as on
// the run's own. The call must name a connection that no other read is using at the time.
TChildItems TFolhaPagamentoServidorEnviarDTO_DAO::ReadRecords(const TAtosPessoalCall& ACall, const TModelBase& AEnvelope) {
    // One transaction for the envelope's reads (its records and each record's entries), not one each.
    TTransaction reads(*ACall.Connection);
    TChildItems records = Read(TFolhaPagamentoServidorDTO_DAO::Query(), ACall, &AEnvelope);
    reads.Commit();
    return records;
}

// Starts reading one envelope's records on another thread. A new connection is opened only when
// none is idle, which with at most kReadAhead reads queued keeps their number within that limit.
// Without a Context nothing is queued, and TakeRecords later reads the envelope on the run's
// connection.
void TFolhaPagamentoServidorEnviarDTO_DAO::ReadAhead(const TModelBase& AEnvelope) {
    if (FIdle.empty()) {
        if (!FParams.Context) return;
        IConnectionPtr connection = TAtosPessoalController::NewConnection(FParams);
        FConnections.push_back(connection);
        FReuse.push_back(std::make_unique<TStatementReuse>(*connection));
        FIdle.push_back(std::move(connection));
    }
    TAtosPessoalCall call = FCall;
    call.Connection = std::move(FIdle.back());
    FIdle.pop_back();
    TAhead ahead{&AEnvelope, call.Connection, {}};
    // The call is captured by value because the local one ends with this method. The envelope is
    // captured by reference, so it must stay alive and unchanged until the read is joined;
    // TakeRecords does that before PrepareSend writes to the envelope.
    ahead.Records = std::async(std::launch::async, [call, &AEnvelope] { return ReadRecords(call, AEnvelope); });
    FAhead.push_back(std::move(ahead));
}

// Returns the envelope's records from the queue, waiting if their read is still running, or reads
// them now when the queue holds none for it. Entries ahead of the wanted one are joined and
// dropped.
TChildItems TFolhaPagamentoServidorEnviarDTO_DAO::TakeRecords(const TModelBase& AEnvelope) {
    // The reads ahead are in the list's order: those before this envelope (none, as the core posts the list
    // in order) are let go.
    while (!FAhead.empty()) {
        TAhead ahead = std::move(FAhead.front());
        FAhead.pop_front();
        // The connection is listed as idle before its read has ended, which works because
        // ReadAhead cannot hand it out until this method returns, and get() below has waited for
        // the thread by then.
        FIdle.push_back(ahead.Connection);
        try {
            TChildItems records = ahead.Records.get();
            if (ahead.Envelope == &AEnvelope) return records;
        } catch (const std::exception& e) {
            // Read again below, where a failure is the run's.
            TAtosPessoalLib::PrintLogEx(std::string(FFamily.ClassName) + ".ReadAhead", e.what(), true);
            // Only a failure of the wanted envelope ends the search and leads to the second read;
            // a failed read of an earlier one is logged and the loop goes on.
            if (ahead.Envelope == &AEnvelope) break;
        }
    }
    return ReadRecords(FCall, AEnvelope);
}

// The object is shared by all callers, so GetList puts the real arguments into a copy, while
// PrepareSend uses it as it stands to build control rows. FOLHA_TIPO and FOLHA_NUMERO are also
// what the servant records' query takes from its parent.
const TAtosPessoalQuery& TFolhaPagamentoServidorEnviarDTO_DAO::Query() {
    // The sequence number and the payroll type are the run's (set per call, as constants of a copy).
    static const TAtosPessoalQuery query{
        .Procedure = "SP_EZAVODO_DTO_FPG_SER_ENV",
        .Model = TFolhaPagamentoServidorEnviarDTO_Model::Meta,
        .Args = {TAtosPessoalArg::Constant(0), TAtosPessoalArg::Constant(0)},
        .Columns = {"FOLHA_SEQUENCIA", "FOLHA_TIPO", "FOLHA_NUMERO", "QTDEREGISTROSDESCONTOS",
                    "QTDEREGISTROSPROVENTOS", "QTDEREGISTROSENVIADOS", "TOTALDESCONTOS", "TOTALPROVENTOS"},
        .OrderBy = "SEL.REFERENCIA, SEL.FOLHA_SEQUENCIA",
        .Control = {{.From = "FOLHA_SEQUENCIA"}, {.From = "FOLHA_TIPO"}, {.From = "FOLHA_NUMERO"}},
        .ControlRequired = 3};
    return query;
}

// MAX over no rows is null, which COALESCE turns into 0, so GetList then passes 1; with a largest
// sequence of 7 it passes 8. BETWEEN includes both ends of the window, and the condition on
// CODIGO_UG drops rows for which the LEFT JOIN found no entity.
int32_t TFolhaPagamentoServidorEnviarDTO_DAO::GetUltimaFolhaSequencia(const TAtosPessoalCall& ACall) {
    auto ds = ACall.Connection->GetDataSet(
        "SELECT COALESCE(MAX(C.FOLHA_SEQUENCIA), 0) AS FOLHA_SEQUENCIA FROM EZAVODO_REMESSA_CTR C "
        "LEFT JOIN PYX_ENTIDADE_SEFIP E ON E.ES_CODIGO = C.ENTIDADE_ID "
        "WHERE C.REMESSA_ORIGEM_SIGLA = :SIGLA AND C.REFERENCIA BETWEEN :INICIO AND :FIM AND E.CODIGO_UG = :CODIGO_UG",
        false);
    ds->addParameter("SIGLA", TValue::Text("FPG.SER.ENV"));
    ds->addParameter("INICIO", TValue::Date(ACall.Inicio));
    ds->addParameter("FIM", TValue::Date(ACall.Fim));
    ds->addParameter("CODIGO_UG", TValue::Text(ACall.CodigoUG));
    ds->open();
    auto& d = ds->DataSet();
    d.First();
    return d.Eof() || d.FieldByName("FOLHA_SEQUENCIA").IsNull() ? 0 : d.FieldByName("FOLHA_SEQUENCIA").AsInteger();
}

std::vector<int32_t> TFolhaPagamentoServidorEnviarDTO_DAO::CountRecords(const TAtosPessoalCall& ACall,
                                                                         const std::vector<const TModelBase*>& AEnvelopes) {
    // GROUP BY returns no row for an envelope without records, so the counts start at 0 and such
    // envelopes keep that value.
    std::vector<int32_t> counts(AEnvelopes.size(), 0);
    if (AEnvelopes.empty()) return counts;
    const TAtosPessoalQuery& records = TFolhaPagamentoServidorDTO_DAO::Query();
    std::vector<TAtosPessoalCall> calls;
    auto ds = OpenBatch(std::string("SELECT B.FAMILIA_PAI, COUNT(*) AS TOTAL FROM (") +
                            BatchSelectText(records, AEnvelopes.size()) + ") B GROUP BY B.FAMILIA_PAI",
                        records, ACall, AEnvelopes, calls);
    auto& d = ds->DataSet();
    for (d.First(); !d.Eof(); d.Next()) {
        const int64_t at = d.FieldByName("FAMILIA_PAI").AsLargeInt();
        // FAMILIA_PAI is the envelope's position in AEnvelopes and is used as an index, so it is
        // checked first. The logic_error passes through GetList unchanged.
        if (at < 0 || static_cast<size_t>(at) >= counts.size()) throw std::logic_error("envelope position out of range");
        counts[static_cast<size_t>(at)] = d.FieldByName("TOTAL").AsInteger();
    }
    return counts;
}

// Builds the run's list: finds the next sequence, reads the envelopes, applies the payroll number,
// counts the records and sets up the finish body. It also writes the totals and the finish pointer
// into FParams, except on the listing pass.
std::unique_ptr<TModelListBase> TFolhaPagamentoServidorEnviarDTO_DAO::GetList() {
    try {
        const TAtosPessoalCall call = RequestCall(FParams, TAtosPessoalWindow::AfterThresholdWholeMonth);
        CheckUnit(FParams, call.CodigoUG);
        const auto& numbers = FParams.Arrays.ArrInteger;
        // The request's integers go by position, payroll type first and payroll number second; a
        // missing one counts as 0.
        const int32_t type = numbers.size() > 0 ? numbers[0] : 0;
        const int32_t number = numbers.size() > 1 ? numbers[1] : 0;
        TAtosPessoalQuery envelopes = Query();
        envelopes.Args = {TAtosPessoalArg::Constant(GetUltimaFolhaSequencia(call) + 1), TAtosPessoalArg::Constant(type)};
        auto list = std::make_unique<TFolhaPagamentoServidorEnviarDTO_List>();
        for (auto& row : Read(envelopes, call)) {
            auto& envelope = static_cast<TFolhaPagamentoServidorEnviarDTO_Model&>(*row);
            if (number <= 0 || envelope.FFOLHA_NUMERO == number) list->ModelList().push_back(std::move(row));
        }
        // Leaves before the counting, so the listing still contains envelopes without records, and
        // FCall is not set for sending.
        if (FParams.Process.Tag == kListRecords) return list;

        // An envelope without records is not posted (it would go out as {}), and does not end the type.
        int32_t records = 0;
        auto& items = list->ModelList();
        // Counts in groups of at most kBatchParents envelopes, the last group taking what is left.
        // Within a group, counts[i] belongs to items[from + i].
        for (size_t from = 0; from < items.size(); from += kBatchParents) {
            std::vector<const TModelBase*> envelopes;
            for (size_t i = from; i < items.size() && i < from + kBatchParents; ++i) envelopes.push_back(items[i].get());
            const std::vector<int32_t> counts = CountRecords(call, envelopes);
            for (size_t i = 0; i < counts.size(); ++i) {
                auto& envelope = static_cast<TFolhaPagamentoServidorEnviarDTO_Model&>(*items[from + i]);
                envelope.Registros = counts[i];
                records += counts[i];
            }
        }
        // Erasing waits until all groups are counted, because removing an item earlier would shift
        // the positions the loop works with.
        std::erase_if(items, [](const std::unique_ptr<TModelBase>& AItem) {
            return static_cast<const TFolhaPagamentoServidorEnviarDTO_Model&>(*AItem).Registros <= 0;
        });
        FCall = call;
        // Gives both sums a formatted zero before any envelope has been added.
        list->Finish.FsomatorioProventos = list->Finish.FsomatorioDescontos = TAtosPessoalAmounts::Format(0);
        // The total is of servant records, not of envelopes: two envelopes with 30 and 12 records
        // give 42.
        FParams.DAO.TotalRegistros = records;
        // The finish body is a member of the list, so this pointer is good only while the list
        // lives. Returning the list moves its owner, not the object, and leaves the address valid.
        FParams.SetObjects.ModelEnd = &list->Finish;
        return list;
    } catch (const std::logic_error&) {
        // This handler has to stand before the one for std::exception, its base class, which would
        // otherwise catch logic errors too and pass on just their message.
        throw;
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}

// Fills the current envelope and adds it to the run's totals. Without both an envelope and a
// finish body of the expected types it does nothing. It must run once per envelope, because the
// finish body accumulates on each call while the envelope's own figures start again from zero.
void TFolhaPagamentoServidorEnviarDTO_DAO::PrepareSend() {
    auto* envelope = dynamic_cast<TFolhaPagamentoServidorEnviarDTO_Model*>(FParams.DAO.Model);
    auto* finish = dynamic_cast<TFolhaPagamentoServidorFinalizarEnvioDTO_Model*>(FParams.SetObjects.ModelEnd);
    if (!envelope || !finish) return;
    try {
        envelope->FFolhaPagamentoServidorDTO_Array = TakeRecords(*envelope);
        // The next envelopes of the list are read while this one is posted.
        if (const TModelListBase* list = FParams.DAO.ModelList) {
            const auto& items = list->ModelList();
            // Reading resumes after the last envelope queued, or after the current one when the
            // queue is empty. With a limit of 2, posting item 0 queues items 1 and 2; posting item
            // 1 takes it from the queue and adds item 3. An envelope not found in the list leaves
            // next at the end, so nothing is queued.
            size_t next = items.size();
            for (size_t i = 0; i < items.size(); ++i)
                if (items[i].get() == (FAhead.empty() ? envelope : FAhead.back().Envelope)) next = i + 1;
            for (; next < items.size() && FAhead.size() < kReadAhead; ++next) ReadAhead(*items[next]);
        }
    } catch (const std::logic_error&) {
        throw;
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
    envelope->FqtdeRegistrosDescontos = envelope->FqtdeRegistrosProventos = envelope->FqtdeRegistrosEnviados = 0;
    envelope->FtotalDescontos = envelope->FtotalProventos = 0;
    envelope->Control.clear();
    // The control rows, the remessa id set when the package is acknowledged.
    auto own = ControlRow(Query(), *envelope, 1);
    // When the envelope gets no row of its own, Control stays empty, and the loop below takes that
    // as the sign to build no rows for its records either.
    if (own) envelope->Control.push_back(std::move(own));
    for (auto& r : envelope->FFolhaPagamentoServidorDTO_Array) {
        auto& record = static_cast<TFolhaPagamentoServidorDTO_Model&>(*r);
        TFolhaPagamentoServidorDTO_DAO::Totalizar(record);
        envelope->FqtdeRegistrosEnviados += record.FqtdeRegistrosEnviados;
        envelope->FqtdeRegistrosDescontos += record.FqtdeRegistrosDescontos;
        envelope->FqtdeRegistrosProventos += record.FqtdeRegistrosProventos;
        envelope->FtotalDescontos += record.FtotalDescontos;
        envelope->FtotalProventos += record.FtotalProventos;
        // Stands after the sums, so records without control rows still count in the totals.
        if (envelope->Control.empty()) continue;
        auto row = ControlRow(TFolhaPagamentoServidorDTO_DAO::Query(), record, 1);
        if (!row) continue;
        // Reached only when the record has a row, so an entry's row never stands without its
        // record's. Three records with entries, all yielding rows, give 1 + 3 + 3 = 7 rows with
        // the envelope's.
        envelope->Control.push_back(std::move(row));
        // One entry row per record: its first entry's.
        if (!record.FLancamentoServidorDTO_Array.empty())
            if (auto entry = ControlRow(TLancamentoServidorDTO_DAO::Query(), *record.FLancamentoServidorDTO_Array.front(), 1))
                envelope->Control.push_back(std::move(entry));
    }
    finish->FquantidadeRegistrosProventos += envelope->FqtdeRegistrosProventos;
    finish->FquantidadeRegistrosDescontos += envelope->FqtdeRegistrosDescontos;
    finish->FquantidadeRegistrosEnviados += envelope->FqtdeRegistrosEnviados;
    finish->FValorTotalProventos += envelope->FtotalProventos;
    finish->FValorTotalDescontos += envelope->FtotalDescontos;
    // The text is made anew from the numeric running sum, so the sum is never read back from
    // formatted text.
    finish->FsomatorioProventos = TAtosPessoalAmounts::Format(finish->FValorTotalProventos);
    finish->FsomatorioDescontos = TAtosPessoalAmounts::Format(finish->FValorTotalDescontos);
}

// Frees the posted envelope's records, so memory does not grow with the list. Control is left
// alone, as UpdateIDRemessa needs those rows and not the records.
void TFolhaPagamentoServidorEnviarDTO_DAO::AfterSend() {
    if (auto* envelope = dynamic_cast<TFolhaPagamentoServidorEnviarDTO_Model*>(FParams.DAO.Model))
        envelope->FFolhaPagamentoServidorDTO_Array.clear();
}

// Puts the submission's id on the rows PrepareSend built and saves them. With an id of 0 or below,
// or a model of another type, nothing is written.
void TFolhaPagamentoServidorEnviarDTO_DAO::UpdateIDRemessa() {
    const int32_t remessa = FParams.DAO.RemessaID;
    auto* envelope = dynamic_cast<TFolhaPagamentoServidorEnviarDTO_Model*>(FParams.DAO.Model);
    if (remessa <= 0 || !envelope) return;
    for (auto& row : envelope->Control) row->FEZAVODO_REMESSA_ID = remessa;
    SaveControlModels(FParams, envelope->Control, FFamily.ClassName, ControlWriter());
}
