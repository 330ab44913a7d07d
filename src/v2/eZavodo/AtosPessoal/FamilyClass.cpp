// The record of a family and the registry of the families; the amounts of the payroll families.
#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

#include "platform/text/TextUtil.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>

namespace {

// Guards the list below; whoever calls FamiliesAdded must hold it for as long as the list is used.
std::mutex gFamiliesAddedMutex;
// Holds addresses only, so a family added here must outlive its use. As a function's static, the
// list exists by the first call, even one made while other units are still being initialized.
std::vector<const TAtosPessoalFamilyDef*>& FamiliesAdded() {
    static std::vector<const TAtosPessoalFamilyDef*> added;
    return added;
}

}  // namespace

// Builds the record from the descriptor's texts. Path must not be null for a three-step family,
// nor Evento for a background one, since both are joined as std::string.
TAtosPessoalFamily TAtosPessoalFamilyDef::Record() const {
    TAtosPessoalFamily r;
    r.ClassName = ClassName;
    r.Resource = Resource;
    r.Evento = Evento;
    r.Background = Background;
    r.Passes = Passes;
    // The start message, the storing flag, the first and last messages and the job are set only
    // for a background family; otherwise they stay as the record was built.
    if (Background) {
        r.Started = std::string(Evento) + ": Processo iniciado.";
        r.Armazena = true;
        r.FirstMessage = FirstMessage ? FirstMessage : "";
        r.LastMessage = LastMessage ? LastMessage : "";
        r.Job = Job;
    }
    // A Path of "/x" gives /x/iniciarEnvio, /x/enviarParcial and /x/finalizarEnvio. The cancel
    // route is the same for all three-step families and does not use Path; a family without steps
    // has just its send route.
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

// Finds the collection by comparing member pointers, so a child link can name a member instead of
// repeating its JSON name. The returned text belongs to AModel and lasts only as long as that
// entry; null means that no collection uses the member.
const char* TAtosPessoalChild::CollectionOf(const TModelMeta& AModel, TChildItems TMetaObject::*AMember) {
    for (const auto& c : AModel.Children)
        if (c.Items == AMember) return c.JsonName.c_str();
    return nullptr;
}

// An explicit Documented list is returned as it stands, without adding the classes nested in its
// entries; only without one are they derived from the query's model.
std::vector<const TModelMeta*> TAtosPessoalFamilyDef::Documents() const {
    std::vector<const TModelMeta*> classes;
    if (!Documented.empty()) {
        for (auto meta : Documented) classes.push_back(&meta());
        return classes;
    }
    if (!Query || !Query().Model) return classes;
    // Depth first, in the order of the models' collections; a class met again is named once.
    auto add = [&classes](auto&& self, const TModelMeta& AModel) -> void {
        // Classes are told apart by the address of their metadata. The test also ends the
        // recursion for a model that contains itself. If A holds B and C, and B holds C, the
        // result is A, B, C.
        if (std::find(classes.begin(), classes.end(), &AModel) != classes.end()) return;
        classes.push_back(&AModel);
        for (const auto& c : AModel.Children)
            if (c.ItemMeta) self(self, c.ItemMeta());
    };
    add(add, Query().Model());
    return classes;
}

// Returns a copy, the product's families first, so callers can walk it without the lock while
// others are added.
std::vector<const TAtosPessoalFamilyDef*> TAtosPessoalFamilies::All() {
    std::vector<const TAtosPessoalFamilyDef*> all = Product();
    std::lock_guard lock(gFamiliesAddedMutex);
    all.insert(all.end(), FamiliesAdded().begin(), FamiliesAdded().end());
    return all;
}

// Checks before it takes the lock, so a faulty family throws and never enters the list. Adding the
// same object again does nothing.
void TAtosPessoalFamilies::Add(const TAtosPessoalFamilyDef& AFamily) {
    Check(AFamily);
    std::lock_guard lock(gFamiliesAddedMutex);
    for (const auto* f : FamiliesAdded())
        if (f == &AFamily) return;
    FamiliesAdded().push_back(&AFamily);
}

// The first match wins, and a product family comes before an added one. Resource must not be null
// here, which Check ensures for added families.
const TAtosPessoalFamilyDef* TAtosPessoalFamilies::ByResource(const std::string& AResource) {
    for (const auto* f : All())
        if (AResource == f->Resource) return f;
    return nullptr;
}

// Reads an amount with either decimal sign: the last point or comma is the decimal one and the
// earlier ones are dropped, so "1.234,56" becomes 1234.56. A lone separator is therefore decimal:
// "1.234" is 1.234. Text that is no number gives 0, not an error.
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
    // The whole text must be consumed, so "12abc" gives 0 and not 12; from_chars also accepts inf
    // and nan, which the last test turns into 0.
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return 0;
    // An amount equal to the no-value marker counts as no amount.
    if (value == kNoValue) return 0;
    // Keeps four decimal places: 1.23456 becomes 1.2346.
    return std::round(value * 10000.0) / 10000.0;
}

// Rounds to whole cents first and then works on integers, so the fraction cannot round up to 100.
// 1234.5 gives 123450 cents and "1234.50".
std::string TAtosPessoalAmounts::Format(double AValue) {
    const long long cents = std::llround(AValue * 100.0);
    // The sign is taken off and written separately, because -0.05 has a whole part of 0 that would
    // lose it: -5 cents give "-0.05". A value that rounds to 0 cents gets no minus.
    const unsigned long long magnitude = cents < 0 ? static_cast<unsigned long long>(-cents) : cents;
    std::string fraction = std::to_string(magnitude % 100);
    // Pads to two digits, so 5 cents are written as .05 and not as .5.
    if (fraction.size() < 2) fraction = "0" + fraction;
    return (cents < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." + fraction;
}

