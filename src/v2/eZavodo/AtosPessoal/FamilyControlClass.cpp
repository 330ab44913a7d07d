// The control rows of a family's acknowledged records: each row's as its query maps it, those of its children,
// an envelope's held until the package is acknowledged, and their saving in one transaction.
#include "src/v2/eZavodo/AtosPessoal/FamilyRowsClass.h"

#include "Zedirivez/connections/Transaction.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/EZAVODO_REMESSA_CTRClass.h"
#include "src/v2/eZavodo/AtosPessoal/LibraryMapClass.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The control rows of a row and of its children, as their queries map them.
void FamilyCollect(const TAtosPessoalQuery& AQuery, const TModelBase& ARow, int32_t ARemessa,
             std::vector<std::unique_ptr<TEZAVODO_REMESSA_CTR_Model>>& AOut) {
    // The row's own control row is appended before those of its descendants, so AOut lists parents
    // ahead of their children. Recursion follows the query tree and the row tree together, and
    // every level carries the same ARemessa.
    auto ctr = TAtosPessoalFamilyDAO::ControlRow(AQuery, ARow, ARemessa);
    const bool own = ctr != nullptr;
    if (own) AOut.push_back(std::move(ctr));
    // Returning here drops the whole subtree: grandchildren get no control row either, even when
    // their own ids are above 0. Without the flag, a row that got none still has its children
    // visited.
    if (AQuery.ControlChildrenWithOwn && !own) return;
    for (const auto& link : AQuery.Children) {
        const TAtosPessoalQuery& child = link.Query();
        for (const auto& item : atospessoal_family::ChildOf(ARow.GetMeta(), link.Collection).Of(ARow))
            if (item) FamilyCollect(child, *item, ARemessa, AOut);
    }
}

// The ids a control row carries, for the log of rows that were not written.
std::string FamilyDescribe(const TEZAVODO_REMESSA_CTR_Model& ARow) {
    std::string out = "{";
    for (const auto& f : TEZAVODO_REMESSA_CTR_Model::Meta().Fields) {
        // These two are set by ControlRow to fixed values (-1 and 1), so they would not help to
        // identify a row in the log.
        if (!f.IsInteger() || f.Name == "FID" || f.Name == "FSTATUS") continue;
        const int64_t v = f.Get(ARow).RawInt();
        // Ids left at 0 are skipped, so a row with submission 7 and inscription 42 can read
        // "{EZAVODO_REMESSA_ID=7, CONCURSO_INSCRICAO_ID=42}", plus its other positive integers.
        if (v <= 0) continue;
        if (out.size() > 1) out += ", ";
        out += f.Column() + "=" + std::to_string(v);
    }
    return out + "}";
}

}  // namespace

TEZAVODO_REMESSA_CTR_Writer& TAtosPessoalFamilyDAO::ControlWriter() {
    if (!FControlWriter) FControlWriter = std::make_unique<TEZAVODO_REMESSA_CTR_Writer>();
    return *FControlWriter;
}

void TAtosPessoalFamilyDAO::HoldControlRows(TAtosPessoalEnvelope_Model& AEnvelope) const {
    // The 1 is a provisional submission id: ControlRow returns nothing for an id of 0 or less, and
    // the real one is not needed until UpdateIDRemessa overwrites it.
    for (const auto& item : AEnvelope.Fdados)
        if (item) FamilyCollect(FFamily.Query(), *item, 1, AEnvelope.Control);
    // Emptying the items also makes a second call harmless: it finds nothing to collect, and the
    // rows already in Control stay as they are without duplicates.
    AEnvelope.Fdados.clear();
}

void TAtosPessoalFamilyDAO::AfterSend() {
    // A one-step record is no envelope, so the cast gives null and the record stays whole for
    // UpdateIDRemessa, which reads its ids later.
    if (auto* envelope = dynamic_cast<TAtosPessoalEnvelope_Model*>(FParams.DAO.Model)) HoldControlRows(*envelope);
}

void TAtosPessoalFamilyDAO::UpdateIDRemessa() {
    if (FParams.DAO.RemessaID <= 0 || !FParams.DAO.Model) return;
    if (auto* envelope = dynamic_cast<TAtosPessoalEnvelope_Model*>(FParams.DAO.Model)) {
        HoldControlRows(*envelope);  // its items, when they were not let go after the post
        // Replaces the provisional id in each row, including those collected after earlier posts;
        // this must precede the save.
        for (auto& row : envelope->Control) row->FEZAVODO_REMESSA_ID = FParams.DAO.RemessaID;
        SaveControlModels(FParams, envelope->Control, FFamily.ClassName, ControlWriter());
        return;
    }
    SaveControlRows(FParams, FFamily.Query(), {FParams.DAO.Model}, FFamily.ClassName, ControlWriter());
}

void TAtosPessoalFamilyDAO::UpdateIDRemessaOn(const TRecParamsAtosPessoal& AParams,
                                              TEZAVODO_REMESSA_CTR_Writer& AWriter) const {
    // Works from the caller's parameters and writer instead of FParams and FControlWriter, so
    // records posted at the same time do not share that state of the DAO.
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
        // At least the first id is checked, even with ControlRequired 0, and no more than the ids
        // declared. With ids 42 and 0, ControlRequired 1 gives a row and 2 gives none.
        for (size_t i = 0; i < AQuery.Control.size() && i < std::max<size_t>(AQuery.ControlRequired, 1); ++i)
            if (atospessoal_family::IntOf(ARow, AQuery.Control[i].From) <= 0) return nullptr;
    }
    auto ctr = std::make_unique<TEZAVODO_REMESSA_CTR_Model>();
    const TModelMeta& meta = TEZAVODO_REMESSA_CTR_Model::Meta();
    ctr->FID = -1;
    ctr->FREFERENCIA = atospessoal_family::EndOfMonth(row->FREFERENCIA);
    ctr->FREMESSA_ORIGEM_SIGLA = row->FREMESSA_ORIGEM_SIGLA;
    ctr->FEZAVODO_REMESSA_ID = ARemessa;
    ctr->FENTIDADE_ID = row->FENTIDADE_ID;
    for (const auto& id : AQuery.Control) {
        // Every declared id is copied, including those beyond the required ones, which may be 0.
        // Model fields carry an "F" prefix: From "CI_CODIGO" with To "CONCURSO_INSCRICAO_ID" looks
        // up "FCONCURSO_INSCRICAO_ID".
        const TFieldMeta* to = meta.ByName(std::string("F") + id.Target());
        if (!to) throw std::logic_error(std::string("EZAVODO_REMESSA_CTR has no column ") + id.Target());
        to->Set(*ctr, TValue::Int(atospessoal_family::IntOf(ARow, id.From)));
    }
    ctr->FSTATUS = 1;
    return ctr;
}

void TAtosPessoalFamilyDAO::SaveControlModels(const TRecParamsAtosPessoal& AParams,
                                              const std::vector<std::unique_ptr<TEZAVODO_REMESSA_CTR_Model>>& control,
                                              const std::string& AClassName, TEZAVODO_REMESSA_CTR_Writer& AWriter) {
    const int32_t remessa = AParams.DAO.RemessaID;
    // Nothing to write is a normal outcome, for example when the query maps no control columns,
    // and no transaction is opened for it.
    if (control.empty()) return;
    try {
        TTransaction transaction(*AParams.Connection);
        // Borrowed pointers: the models remain owned by control, which must outlive the Insert and
        // is read again for the log if it fails.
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
        // Raised again after logging so that the caller learns of the failure; whatever the
        // original exception type, it leaves as a runtime_error carrying the original text.
        throw std::runtime_error("Remessa " + std::to_string(remessa) +
                                 " aceita pelo TCE, mas os controles não foram gravados: " + e.what());
    }
}
