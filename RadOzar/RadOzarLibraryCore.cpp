// TRadOzarLibrary: null coalescing, object comparison and the signed-in user's support role.
#include "RadOzar/RadOzarLibrary.h"

#include "RadOzar/VariablesClass.h"
#include "platform/text/TextUtil.h"

#include <typeinfo>

namespace {

// A value as Coalesce reads it: the filter placeholder counts as an empty text, and a blank text as Null.
TVariant Normalised(const TVariant& AValue) {
    // The whole text must match: the placeholder with a blank added stays a value.
    if (AValue.AsText() == TRadOzarLibrary::kFilterPlaceholder) return TVariant::Null();
    // Blankness is tested on texts only, so an unassigned value passes through. A text that is
    // kept keeps its outer blanks, since the trimmed copy serves the test alone.
    if (AValue.IsText() && platform::text::Trim(AValue.AsText()).empty()) return TVariant::Null();
    return AValue;
}

}  // namespace

TVariant TRadOzarLibrary::Coalesce(const TVariant& AValue, const TVariant& ADefault) {
    const TVariant value = Normalised(AValue);
    // The default is returned as given, without the same reading: a blank default stays blank.
    if (value.IsNull()) return ADefault;
    // Such a default has no kind to convert to, so this must precede AsType.
    if (ADefault.IsEmpty() || ADefault.IsNull()) return value;
    return value.AsType(ADefault.VarType());
}

TVariant TRadOzarLibrary::Coalesce(std::initializer_list<TVariant> AValues) {
    return Coalesce(std::span<const TVariant>(AValues.begin(), AValues.size()));
}

TVariant TRadOzarLibrary::Coalesce(std::span<const TVariant> AValues) {
    if (AValues.empty()) return TVariant();
    for (const TVariant& v : AValues) {
        // For Null, "  ", 0 and 5 the result is 0: the first two read as Null, and a zero is a
        // value.
        TVariant value = Normalised(v);
        if (!value.IsNull()) return value;
    }
    return TVariant::Null();
}

bool TRadOzarLibrary::ObjectEquals(const TRadOzarObject* Sender, const TRadOzarObject* AComponent) {
    // Also keeps a null Sender from being dereferenced below.
    if (!Sender || !AComponent) return !Sender && !AComponent;
    return Sender->Equals(AComponent);
}

bool TRadOzarLibrary::ObjectEquals(const TRadOzarObject* Sender, std::span<const TRadOzarObject* const> AComponents) {
    if (!Sender) return false;
    // Null entries are skipped, so unlike the two-object form, a null never matches a null here.
    for (const TRadOzarObject* c : AComponents)
        if (c && Sender->Equals(c)) return true;
    return false;
}

bool TRadOzarLibrary::ObjectEquals(const TRadOzarObject* Sender, const TPointerList& AComponents) {
    if (!Sender) return false;
    // The names must be equal, so an object of a descendant class with its own name does not
    // match.
    const std::string name = Sender->ClassName();
    for (const TRadOzarObject* c : AComponents)
        if (c && c->ClassName() == name) return true;
    return false;
}

bool TRadOzarLibrary::IsUserOrvane() {
    const TVariables* vars = TVariables::Current();
    if (!vars) return false;
    // Built once, on the first call that finds variables, then shared by the threads as a
    // constant.
    static const TAcessoNiveis kSupport = {TAcessoNivel::tanSuporte, TAcessoNivel::tanTecnico, TAcessoNivel::tanSupervisor,
                                           TAcessoNivel::tanDesenvolvedor, TAcessoNivel::tanFinanceiro};
    // One role in common is enough.
    return vars->SystemInformation.User.AcessoNiveis.Intersects(kSupport);
}
