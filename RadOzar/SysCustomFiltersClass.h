// Saved filters: per database user, one row of SYS_CUSTOM_FILTERS for each field of each screen or report
// (a tag), holding the text the user typed ("1;3-5;*7") and the SQL condition it translates to.
//
// Every statement runs on the connection of the calling thread's framework state (TVariables), so two
// requests that save filters at once write under their own database users; without a state the operations
// fail before anything runs.
#pragma once

#include "RadOzar/ConstantsClass.h"
#include "RadOzar/ControllerClass.h"
#include "RadOzar/DAOClass.h"
#include "RadOzar/ModelClass.h"

#include <cstdint>
#include <memory>
#include <string>

// The fields are TFieldCustomFilter (the framework constants); fcfNone stands for no particular field.
using enum TFieldCustomFilter;

// A row of SYS_CUSTOM_FILTERS: a user's saved filter of one field (ENUM, the ordinal of TFieldCustomFilter;
// FIELD, its alias) of one screen or report (TAG): the condition (FILTERS) and the text typed (CONTENT).
class TSYS_CUSTOM_FILTERS : public TRadOzarModel {
    NB_MODEL_EXTENDS(TSYS_CUSTOM_FILTERS, TRadOzarModel,
                     NoTable().Unit("RadOzar.Model.SysCustomFiltersClass").Attributes(TAttTable("SYS_CUSTOM_FILTERS"),
                                                                                      TAttPK("ID")))
    NB_FIELD_ATT(int32_t, ID, NoFlags, TAttNullIDZeroNegative())
    NB_FIELD(std::string, CONTENT, NoFlags)
    NB_FIELD(int32_t, ENUM, NoFlags)
    NB_FIELD(std::string, FIELD, NoFlags)
    NB_FIELD(std::string, FILTERS, NoFlags)
    NB_FIELD(int32_t, TAG, NoFlags)
    NB_FIELD(std::string, USER_NAME, NoFlags)

public:
    int32_t ID() const { return FID; }
    void SetID(int32_t AValue) { FID = AValue; }
    const std::string& CONTENT() const { return FCONTENT; }
    void SetCONTENT(const std::string& AValue) { FCONTENT = AValue; }
    int32_t ENUM() const { return FENUM; }
    void SetENUM(int32_t AValue) { FENUM = AValue; }
    const std::string& FIELD() const { return FFIELD; }
    void SetFIELD(const std::string& AValue) { FFIELD = AValue; }
    const std::string& FILTERS() const { return FFILTERS; }
    void SetFILTERS(const std::string& AValue) { FFILTERS = AValue; }
    int32_t TAG() const { return FTAG; }
    void SetTAG(int32_t AValue) { FTAG = AValue; }
    const std::string& USER_NAME() const { return FUSER_NAME; }
    void SetUSER_NAME(const std::string& AValue) { FUSER_NAME = AValue; }
};

class TSYS_CUSTOM_FILTERS_List : public TRadOzarModel_List<TSYS_CUSTOM_FILTERS> {
    NB_CLASS_EXTENDS(TSYS_CUSTOM_FILTERS_List, TRadOzarModel_List<TSYS_CUSTOM_FILTERS>,
                     NoTable().Unit("RadOzar.Model.SysCustomFiltersClass"))
};

// The DAO of the saved filters: the generic operations of the framework DAO on the model, and the
// filter operations of its own as class methods (the server never makes an instance).
using TSYS_CUSTOM_FILTERS_DAOBase = TRadOzarDAO<TSYS_CUSTOM_FILTERS, TSYS_CUSTOM_FILTERS_List>;
class TSYS_CUSTOM_FILTERS_DAO : public TSYS_CUSTOM_FILTERS_DAOBase {
    NB_CLASS_EXTENDS(TSYS_CUSTOM_FILTERS_DAO, TSYS_CUSTOM_FILTERS_DAOBase,
                     NoTable().Unit("RadOzar.DAO.SysCustomFiltersClass"))
public:
    explicit TSYS_CUSTOM_FILTERS_DAO(IConnectionPtr AConnection = nullptr)
        : TSYS_CUSTOM_FILTERS_DAOBase(std::move(AConnection)) {}

    // The condition on `AField` (used as given) for a filter text: values and ranges separated by ";",
    // "*" excluding an item ("*7", "*10-12"), "a-b" an inclusive range in either order, "-5" a negative
    // value. Blanks are ignored; a trailing "*" or "-" is dropped; empty items are skipped. Every value and
    // range bound must be an integer, since the text becomes SQL: anything else raises
    // "'<item>' is not a valid integer value". An empty or blank text gives an empty condition.
    static std::string MakeFilter(const std::string& AField, const std::string& AContent);
    // The same on the field's text "#" + its alias.
    static std::string MakeFilter(TFieldCustomFilter AField, const std::string& AContent);

    // Replaces aUser's filter of the tag and field with the content (nothing for a blank content or
    // fcfNone). aUser "CURRENT_USER" is the connection's user.
    static void AddFilter(int32_t ATag, TFieldCustomFilter AField, const std::string& AContent, const std::string& aUser);
    // Removes aUser's filter of the tag and field (every field of the tag for fcfNone).
    static bool DeleteFilter(int32_t ATag, TFieldCustomFilter AField, const std::string& aUser);
    // Whether aUser has a filter of the tag and field (any field for fcfNone).
    static bool ExistsFilter(int32_t ATag, const std::string& aUser, TFieldCustomFilter AField);
    // The condition SP_GET_FILTER answers for the tag's filter on the field, with the field as AReturnField;
    // with AStartWithAnd " AND " + condition + " " (empty stays empty).
    static std::string GetFilter(int32_t ATag, TFieldCustomFilter AField, const std::string& AReturnField,
                                 bool AStartWithAnd);
    // The text aUser typed for the tag and field, or empty.
    static std::string GetResumeFilter(int32_t ATag, TFieldCustomFilter AField, const std::string& aUser);
    // Replaces aUser's filters of ATo by copies of those of AFrom.
    static void CloneFilter(int32_t AFromTag, int32_t AToTag, const std::string& aUser);

private:
    // The field's alias (SYS_CUSTOM_FILTER_ALIAS.SIGLA), or its ordinal in decimal when it has none.
    static std::string GetFieldAlias(TFieldCustomFilter AField);
    // "CURRENT_USER" as it stands, any other user as a quoted literal in upper case.
    static std::string FormatUserName(const std::string& aUser);
};

// The saved filters of the connection's user; with the developer flag of the framework state, every change
// is made for the user SYSDBA as well.
class TSYS_CUSTOM_FILTERS_Controller : public TRadOzarController {
public:
    static void AddFilter(int32_t ATag, TFieldCustomFilter AField, const std::string& AContent);
    static bool DeleteFilter(int32_t ATag, TFieldCustomFilter AField);
    static void CloneFilter(int32_t AFromTag, int32_t AToTag);
    static bool ExistsFilter(int32_t ATag, TFieldCustomFilter AField);
    static bool ExistsFilter(int32_t ATag);
    static std::string GetFilter(int32_t ATag, TFieldCustomFilter AField, const std::string& AReturnField,
                                 bool AStartWithAnd);
    static std::string GetResumeFilter(int32_t ATag, TFieldCustomFilter AField);
};
