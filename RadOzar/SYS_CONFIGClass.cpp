/*
 * Reads configuration items through the stored procedure SP_SYS_CONFIG_ITEM and gives the
 * in-memory item lists their search and clean-up by property code and ID. The load overloads with
 * loose arguments pack them into a TRecSysConfigItemParams; BuildSysConfigItemSQL turns that
 * record into one statement, and the two record-based loads run it and fill models row by row.
 * ApplyNoIDRule follows each fill, because the list clean-up relies on -1 as the mark of an item
 * without an ID. The level-word conversions and the item list's lifetime in TSYS_CONFIG stand
 * apart from the reads.
 */
#include "RadOzar/SYS_CONFIGClass.h"

#include "RadOzar/RadOzarStrings.h"
#include "RadOzar/RttiClass.h"
#include "platform/text/BrFormat.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Changes only the bytes a to z, so the bytes of accented letters stay as they are.
std::string UpperAscii(std::string AText) {
    for (char& c : AText)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return AText;
}

std::string Ffs(const std::string& AText, TTypeSTRField AMode) { return TRadOzarStrings::FormatFieldStr(AText, AMode); }

// NULL for zero or below, else the decimal literal.
std::string IntegerArg(int32_t AValue) { return AValue <= 0 ? "NULL" : Ffs(std::to_string(AValue), TTypeSTRField::tsfIntegerSQL); }

std::string TextArg(const std::string& AValue) {
    return AValue.empty() ? "NULL" : Ffs(AValue, TTypeSTRField::tsfStringQuotedSQL);
}

std::string DateArg(TDateTime AValue) {
    return AValue <= 0 ? "NULL" : Ffs(TBrFormat::DateToStr(AValue), TTypeSTRField::tsfDateSQL);
}

// The two results are fixed literals, so they need no formatting through Ffs.
std::string FlagArg(bool AValue) { return AValue ? "'S'" : "'N'"; }

}  // namespace

// ---- TSYS_CONFIG ----

void TSYS_CONFIG::Clear(bool ARecreate) {
    TRadOzarModel::Clear(ARecreate);
    // Assigning the new list frees the previous one with its items, so a pointer taken earlier
    // from SYS_CONFIG_ITEM_List() dangles after Clear.
    FSYS_CONFIG_ITEM_List = std::make_unique<TSYS_CONFIG_ITEM_List>();
}

void TSYS_CONFIG::ClearLists() {
    TRadOzarModel::ClearLists();
    // From here SYS_CONFIG_ITEM_List() answers nullptr until Clear runs again, so callers must
    // test it.
    FSYS_CONFIG_ITEM_List.reset();
}

std::string TSYS_CONFIG::GetNivel(TTypeNivel ANivel) {
    switch (ANivel) {
        case TTypeNivel::ttnAPP: return "APP";
        case TTypeNivel::ttnMODULE: return "MODULE";
        case TTypeNivel::ttnSESSION: return "SESSION";
        case TTypeNivel::ttnUSER: return "USER";
        // ttnSYSTEM leaves the switch to share the final return with values outside the
        // enumeration.
        case TTypeNivel::ttnSYSTEM: break;
    }
    return "SYSTEM";
}

std::string TSYS_CONFIG::GetNivel(int32_t ANivel) {
    // Only the lowest byte counts: 258 (0x102) becomes 2 and gives "MODULE", while -1 becomes 255
    // and 256 becomes 0, both giving "SYSTEM".
    const int32_t ordinal = ANivel & 0xFF;
    if (ordinal < 1 || ordinal > 4) return "SYSTEM";
    return GetNivel(static_cast<TTypeNivel>(ordinal));
}

TTypeNivel TSYS_CONFIG::GetNivel(const std::string& ANivel) {
    if (ANivel == "APP") return TTypeNivel::ttnAPP;
    if (ANivel == "MODULE") return TTypeNivel::ttnMODULE;
    if (ANivel == "SESSION") return TTypeNivel::ttnSESSION;
    if (ANivel == "USER") return TTypeNivel::ttnUSER;
    return TTypeNivel::ttnSYSTEM;
}

// ---- TSYS_CONFIG_ITEM_List ----

int32_t TSYS_CONFIG_ITEM_List::GetIndexByProp(const std::string& AProp) const {
    // Only the searched text is upper-cased: "abc" finds a stored "ABC", but a stored PROP_SIGLA
    // with lower-case letters is never found.
    const std::string prop = UpperAscii(AProp);
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i).PROP_SIGLA == prop) return i;
    return -1;
}

TSYS_CONFIG_ITEM* TSYS_CONFIG_ITEM_List::GetItemByProp(const std::string& AProp) const {
    const int32_t i = GetIndexByProp(AProp);
    // The item still belongs to the list; the caller must not free it or use it after it is
    // deleted there.
    return i < 0 ? nullptr : GetItem(i);
}

bool TSYS_CONFIG_ITEM_List::DeleteByProp(const std::string& AProp) {
    const int32_t i = GetIndexByProp(AProp);
    if (i < 0) return false;
    // Removes the first match only; a further item with the same property code stays.
    Delete(i);
    return true;
}

// IDs 5, -1, 5, 3, -1 sort to -1, -1, 3, 5, 5 and end as -1, -1, 3, 5. An ID of 0 has no exemption
// like that of -1: several items holding 0 shrink to one. Indexes taken before the call no longer
// hold.
void TSYS_CONFIG_ITEM_List::ClearDuplicateListItem() {
    // Sort by ID ascending: an insertion sort by exchanges (stable, and the list keeps owning its items).
    for (int32_t i = 1; i < Count(); ++i)
        for (int32_t j = i; j > 0 && Items(j - 1).ID() > Items(j).ID(); --j) Exchange(j - 1, j);
    // Walk: an item whose ID equals the last kept one is removed where it stands, so the walk always
    // advances or shrinks the list (whatever the letter case of its property code).
    int32_t kept = -1;
    int32_t i = 0;
    while (i < Count()) {
        const int32_t id = Items(i).ID();
        // kept is -1 both before the first item and after an item without an ID, so in either case
        // the next item stays without a comparison.
        if (kept == -1 || id != kept) {
            kept = id;
            ++i;
        } else {
            // i stays put, because the next item has moved into this position.
            Delete(i);
        }
    }
}

// ---- TSYS_CONFIG_ITEM_DAO ----

TRecSysConfigItemParams TSYS_CONFIG_ITEM_DAO::GetRecSysConfigItemParams(
    const std::string& AWhere, const std::string& ASigla, const std::string& AProp, TDateTime ACompetencia,
    int32_t AIDContrato, int32_t AIDUsuario, int32_t AIDEntidade, int32_t AIDMaster, bool AIgnoreEmpty,
    bool ATestStartEndSeparator, bool AGetList) {
    TRecSysConfigItemParams r;
    r.Where = AWhere;
    r.Sigla = ASigla;
    r.Prop = AProp;
    r.Competencia = ACompetencia;
    r.IDContrato = AIDContrato;
    r.IDUsuario = AIDUsuario;
    r.IDEntidade = AIDEntidade;
    r.IDMaster = AIDMaster;
    r.IgnoreEmpty = AIgnoreEmpty;
    r.TestStartEndSeparator = ATestStartEndSeparator;
    r.GetList = AGetList;
    return r;
}

std::string TSYS_CONFIG_ITEM_DAO::BuildSysConfigItemSQL(const TRecSysConfigItemParams& AParams) {
    std::string sql = "SELECT ";
    // The missing space after the 1 is supplied by the leading blanks of the next piece.
    if (!AParams.GetList) sql += "FIRST 1";
    sql += "   SIT.* ";
    // These aliases must match the names of the public fields of TSYS_CONFIG_ITEM, which are
    // filled by them.
    sql += "  , SP.OUT_INDEX AS PROP_ID ";
    sql += "  , SP.OUT_FIELD AS PROP_SIGLA ";
    sql += "  , SP.OUT_VALOR AS PROP_VALOR ";
    sql += "FROM SP_SYS_CONFIG_ITEM( ";
    // The arguments are positional, so this order must follow the procedure's parameters, and an
    // absent value needs its NULL to hold the place.
    sql += TextArg(AParams.Sigla) + ", " + TextArg(AParams.Prop) + ", " + DateArg(AParams.Competencia) + ", " +
           IntegerArg(AParams.IDContrato) + ", " + IntegerArg(AParams.IDUsuario) + ", " + IntegerArg(AParams.IDEntidade);
    // When both flags are true they are left out and the procedure's own defaults apply. Otherwise
    // both are written, since the second cannot be given without the first: IgnoreEmpty false with
    // TestStartEndSeparator true adds ", 'N', 'S'".
    if (!(AParams.IgnoreEmpty && AParams.TestStartEndSeparator))
        sql += ", " + FlagArg(AParams.IgnoreEmpty) + ", " + FlagArg(AParams.TestStartEndSeparator);
    sql += ") SP ";
    // The left join keeps a property the procedure returns without a stored item; its SIT columns
    // are then NULL, the case ApplyNoIDRule handles.
    sql += "LEFT JOIN SYS_CONFIG_ITEM SIT ON (SIT.ID = SP.OUT_ID)";
    // Where is a piece of SQL, not a value: it is appended as written and filters the joined rows,
    // so it may name columns of SIT and SP.
    if (!AParams.Where.empty()) sql += TRadOzarDatabase::SQLAddWhereOrAnd(AParams.Where) + AParams.Where;
    return sql;
}

// ID_SYS_CONFIG, ID_USUARIO and USU_CODIGO are not converted, so a 0 there stays 0.
void TSYS_CONFIG_ITEM_DAO::ApplyNoIDRule(TSYS_CONFIG_ITEM& AItem) {
    if (AItem.FID == 0) AItem.FID = -1;
    if (AItem.PROP_ID == 0) AItem.PROP_ID = -1;
    if (AItem.FID_ENTIDADE == 0) AItem.FID_ENTIDADE = -1;
    if (AItem.FID_CONTRATO == 0) AItem.FID_CONTRATO = -1;
}

// Uses the first row only. The record should have GetList false, so that the statement asks for a
// single row; with true the result is still one model, but the whole set is queried.
std::unique_ptr<TSYS_CONFIG_ITEM> TSYS_CONFIG_ITEM_DAO::LoadByWhere(const TRecSysConfigItemParams& AParams) {
    try {
        TMemDataSet& ds = OpenSQL(BuildSysConfigItemSQL(AParams));
        if (ds.IsEmpty()) return nullptr;
        auto model = std::make_unique<TSYS_CONFIG_ITEM>();
        ds.First();
        FillRecord(*model, ds);
        ApplyNoIDRule(*model);
        return model;
    } catch (const std::exception& e) {
        // Reraise has to throw, since no return follows it; a partly filled model is freed on the
        // way out.
        Reraise(e);
    }
}

// The record must come with GetList true: it is not set here, and with false the statement's FIRST
// 1 cuts the list to one item.
std::unique_ptr<TSYS_CONFIG_ITEM_List> TSYS_CONFIG_ITEM_DAO::LoadListByWhere(const TRecSysConfigItemParams& AParams) {
    try {
        TMemDataSet& ds = OpenSQL(BuildSysConfigItemSQL(AParams));
        if (ds.IsEmpty()) return nullptr;
        auto list = std::make_unique<TSYS_CONFIG_ITEM_List>();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            // The item is created inside the list and filled in place, so the list owns it from
            // the start.
            TSYS_CONFIG_ITEM& model = *list->New();
            FillRecord(model, ds);
            ApplyNoIDRule(model);
        }
        return list;
    } catch (const std::exception& e) {
        Reraise(e);
    }
}

std::unique_ptr<TSYS_CONFIG_ITEM> TSYS_CONFIG_ITEM_DAO::LoadByWhere(const std::string& AWhere, const std::string& ASigla,
                                                                    const std::string& AProp, TDateTime ACompetencia,
                                                                    int32_t AIDContrato, int32_t AIDUsuario,
                                                                    int32_t AIDEntidade) {
    // The two true flags drop the optional procedure arguments, and the final false limits the
    // read to one row.
    return LoadByWhere(GetRecSysConfigItemParams(AWhere, ASigla, AProp, ACompetencia, AIDContrato, AIDUsuario,
                                                 AIDEntidade, -1, true, true, false));
}

std::unique_ptr<TSYS_CONFIG_ITEM> TSYS_CONFIG_ITEM_DAO::LoadBySigla(const std::string& ASigla, const std::string& AProp,
                                                                    TDateTime ACompetencia, int32_t AIDContrato,
                                                                    int32_t AIDUsuario, int32_t AIDEntidade) {
    return LoadByWhere("", ASigla, AProp, ACompetencia, AIDContrato, AIDUsuario, AIDEntidade);
}

std::unique_ptr<TSYS_CONFIG_ITEM_List> TSYS_CONFIG_ITEM_DAO::LoadListByWhere(
    const std::string& AWhere, const std::string& ASigla, const std::string& AProp, TDateTime ACompetencia,
    int32_t AIDContrato, int32_t AIDUsuario, int32_t AIDEntidade) {
    // Same record as the single load except for the last flag, which lifts the one-row limit.
    return LoadListByWhere(GetRecSysConfigItemParams(AWhere, ASigla, AProp, ACompetencia, AIDContrato, AIDUsuario,
                                                     AIDEntidade, -1, true, true, true));
}

std::unique_ptr<TSYS_CONFIG_ITEM_List> TSYS_CONFIG_ITEM_DAO::LoadListBySigla(const TRecSysConfigItemParams& AParams) {
    return LoadListByWhere(AParams);
}

std::unique_ptr<TSYS_CONFIG_ITEM_List> TSYS_CONFIG_ITEM_DAO::LoadListBySigla(const std::string& ASigla,
                                                                             const std::string& AProp,
                                                                             TDateTime ACompetencia, int32_t AIDContrato,
                                                                             int32_t AIDUsuario, int32_t AIDEntidade) {
    return LoadListByWhere("", ASigla, AProp, ACompetencia, AIDContrato, AIDUsuario, AIDEntidade);
}

// Codes A, B and C where B has no rows give A's items followed by C's. A code listed twice brings
// its items twice, as nothing here removes duplicates; an empty vector gives nullptr.
std::unique_ptr<TSYS_CONFIG_ITEM_List> TSYS_CONFIG_ITEM_DAO::LoadListBySigla(TRecSysConfigItemParams AParams,
                                                                             const std::vector<std::string>& ASiglas) {
    try {
        std::unique_ptr<TSYS_CONFIG_ITEM_List> result;
        for (const std::string& sigla : ASiglas) {
            // AParams is a by-value copy, so replacing its code leaves the caller's record
            // unchanged.
            AParams.Sigla = sigla;
            std::unique_ptr<TSYS_CONFIG_ITEM_List> part = LoadListBySigla(AParams);
            if (!part) continue;
            if (!result) result = std::make_unique<TSYS_CONFIG_ITEM_List>();
            // part owns its items and is destroyed at the end of this pass, so the result needs
            // clones of its own.
            for (int32_t i = 0; i < part->Count(); ++i) result->Add(TRTTIUtils::Clone(part->Items(i)));
        }
        return result;
    } catch (const std::exception& e) {
        Reraise(e);
    }
}

std::unique_ptr<TSYS_CONFIG_ITEM_List> TSYS_CONFIG_ITEM_DAO::LoadListBySigla(const std::vector<std::string>& ASiglas,
                                                                             const std::string& AProp,
                                                                             TDateTime ACompetencia, int32_t AIDContrato,
                                                                             int32_t AIDUsuario, int32_t AIDEntidade) {
    // The empty code is a placeholder that the loop overwrites for each entry of ASiglas.
    return LoadListBySigla(GetRecSysConfigItemParams("", "", AProp, ACompetencia, AIDContrato, AIDUsuario, AIDEntidade,
                                                     -1, true, true, true),
                           ASiglas);
}

// With empty texts, a zero date and -1 IDs, all six procedure arguments go as NULL, and the
// condition alone selects: for 7 it is "ID_SYS_CONFIG = 7". Rows without a stored item drop out,
// because their ID_SYS_CONFIG is NULL.
std::unique_ptr<TSYS_CONFIG_ITEM_List> TSYS_CONFIG_ITEM_DAO::LoadListByIDMaster(int32_t AID) {
    return LoadListByWhere(
        GetRecSysConfigItemParams("ID_SYS_CONFIG = " + std::to_string(AID), "", "", 0, -1, -1, -1, -1, true, true, true));
}

// Uses the same condition as LoadListByIDMaster, but through the inherited DeleteByWhere rather
// than the procedure's statement.
bool TSYS_CONFIG_ITEM_DAO::DeleteByIDMaster(int32_t AID) { return DeleteByWhere("ID_SYS_CONFIG = " + std::to_string(AID)); }
