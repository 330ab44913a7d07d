// The start-up check of the families: what each one names by text, against its models.
#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

#include "Zedirivez/Horse/horseclass.h"
#include "platform/text/TextUtil.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Looks up the field by its member name, prefix F included; an unknown name counts as a mismatch,
// the same as a field of another type.
bool FamilyIntegerField(const TModelMeta& AModel, const std::string& AName) {
    const TFieldMeta* f = AModel.ByName(AName);
    return f && f->IsInteger();
}

// Whether a field of the model reads the column (the name a dataset's column fills it by).
bool FamilyHolds(const TModelMeta& AModel, const std::string& AColumn) {
    // Only the field's side is put in upper case here, so AColumn must already be in upper case.
    for (const auto& f : AModel.Fields)
        if (platform::text::Upper(f.Column()) == AColumn) return true;
    return false;
}

// Makes a null text printable, since building a std::string from a null pointer is undefined.
std::string FamilyText(const char* AText) { return AText ? std::string("\"") + AText + "\"" : "(none)"; }

// Children deeper than this are taken for a query that reads itself.
constexpr int kFamilyDepth = 16;

// The mismatches of a query (at APath, the procedures and collections above it) and of its children's queries
// against their models; AParent is the model of the rows above it (none at the root).
void FamilyCheckQuery(const TAtosPessoalQuery& AQuery, const TModelMeta* AParent, const std::string& APath, int ADepth,
                      std::vector<std::string>& AOut) {
    // The path grows with each level: a child SP_B read into "x" of SP_A is reported as SP_A > "x"
    // SP_B.
    const std::string at = APath + (AQuery.Procedure && *AQuery.Procedure ? AQuery.Procedure : "(no procedure)");
    if (!AQuery.Procedure || !*AQuery.Procedure) AOut.push_back(at + ": no procedure");
    // Everything below compares names with the model, so without one the check of this query and
    // its children ends here.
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
        // The argument CONCURSO_ID, for example, needs an integer field FCONCURSO_ID in the model
        // of the rows above.
        if (!a.Column || !FamilyIntegerField(*AParent, std::string("F") + a.Column))
            AOut.push_back(at + ": the argument's parent column " + FamilyText(a.Column) + " is no integer field of " +
                           AParent->ClassName);
    }
    for (const auto& c : AQuery.Columns) {
        // Checked in both directions: a column must have a field that reads it unless it is
        // declared select-only, and a select-only column must have none. A null name is never
        // looked up.
        const bool held = c.Name && FamilyHolds(model, TAtosPessoalFamilyDAO::ColumnName(c.Name));
        if (!c.Name) AOut.push_back(at + ": a column without its name");
        else if (c.Held && !held)
            AOut.push_back(at + ": the column " + FamilyText(c.Name) + " is read into no field of " + model.ClassName +
                           " and is not declared select-only");
        else if (!c.Held && held)
            AOut.push_back(at + ": the select-only column " + FamilyText(c.Name) + " is read into a field of " +
                           model.ClassName);
    }
    for (const auto& id : AQuery.Control) {
        // The source column must be an integer field of this query's model, and its target one of
        // the control table's model.
        if (!id.From || !FamilyIntegerField(model, std::string("F") + id.From))
            AOut.push_back(at + ": the control column " + FamilyText(id.From) + " is no integer field of " +
                           model.ClassName);
        if (!id.Target() || !FamilyIntegerField(TEZAVODO_REMESSA_CTR_Model::Meta(), std::string("F") + id.Target()))
            AOut.push_back(at + ": " + FamilyText(id.Target()) + " is no column of EZAVODO_REMESSA_CTR");
    }
    // A count field is optional; only a collection that names one is checked.
    for (const auto& c : model.Children)
        if (!c.CountField.empty() && !FamilyIntegerField(model, c.CountField))
            AOut.push_back(at + ": the count field " + c.CountField + " of \"" + c.JsonName +
                           "\" is no integer field of " + model.ClassName);
    // The collections named so far, used to find one that is read twice and, after the loop, those
    // that no child reads.
    std::vector<std::string> read;
    for (const auto& link : AQuery.Children) {
        // A missing collection name becomes an empty text so that it can be compared; the message
        // still shows it as (none).
        const std::string name = link.Collection ? link.Collection : "";
        const std::string below = at + " > " + FamilyText(link.Collection);
        const TChildMeta* collection = nullptr;
        for (const auto& c : model.Children)
            if (c.JsonName == name) collection = &c;
        if (!collection) AOut.push_back(below + ": " + model.ClassName + " has no child collection of that name");
        else if (std::find(read.begin(), read.end(), name) != read.end()) AOut.push_back(below + ": read twice");
        read.push_back(name);
        // A problem with one child does not stop the loop, so a single run reports the others too.
        if (!link.Query) {
            AOut.push_back(below + ": no query");
            continue;
        }
        const TAtosPessoalQuery& child = link.Query();
        // Compares the item classes by name, and only when both are known; an unknown collection
        // is reported above, and a child without a model when that child is checked.
        if (collection && collection->ItemMeta && child.Model &&
            child.Model().ClassName != collection->ItemMeta().ClassName)
            AOut.push_back(below + ": its query reads " + child.Model().ClassName + " into a collection of " +
                           collection->ItemMeta().ClassName);
        // The root is at depth 0, so queries down to depth 16 are checked and a child of one at
        // depth 16 is reported instead. Without this limit a query that reads itself would recurse
        // without end.
        if (ADepth >= kFamilyDepth) {
            AOut.push_back(below + ": children nested deeper than " + std::to_string(kFamilyDepth) + " levels");
            continue;
        }
        FamilyCheckQuery(child, &model, below + " ", ADepth + 1, AOut);
    }
    // The reverse of the loop above: a collection added to a model also needs a child query that
    // reads it.
    for (const auto& c : model.Children)
        if (std::find(read.begin(), read.end(), c.JsonName) == read.end())
            AOut.push_back(at + ": no child reads the collection \"" + c.JsonName + "\" of " + model.ClassName);
}

// Gathers every mismatch of a family instead of stopping at the first. The query is walked from
// its root with no parent model, an empty path and depth 0.
std::vector<std::string> FamilyProblems(const TAtosPessoalFamilyDef& AFamily) {
    std::vector<std::string> problems;
    const struct {
        const char* Member;
        const char* Value;
    } texts[] = {{"ClassName", AFamily.ClassName}, {"Resource", AFamily.Resource}, {"Path", AFamily.Path},
                 {"Evento", AFamily.Evento}};
    // An empty text counts as missing, the same as a null one.
    for (const auto& t : texts)
        if (!t.Value || !*t.Value) problems.push_back(std::string("no ") + t.Member);
    // The list of documented classes may be empty; only a null entry in it is a problem.
    for (auto meta : AFamily.Documented)
        if (!meta) problems.push_back("a documented class without its metadata");
    if (!AFamily.Query) problems.push_back("no query");
    else FamilyCheckQuery(AFamily.Query(), nullptr, "", 0, problems);
    return problems;
}

// Puts "; " between items only: a and b give "a; b", and an empty list gives an empty text.
std::string FamilyJoin(const std::vector<std::string>& AItems) {
    std::string out;
    for (const auto& item : AItems) out += (out.empty() ? "" : "; ") + item;
    return out;
}

}  // namespace

// Throws one std::logic_error that names the family and all its problems, or returns if there are
// none.
void TAtosPessoalFamilies::Check(const TAtosPessoalFamilyDef& AFamily) {
    const std::vector<std::string> problems = FamilyProblems(AFamily);
    if (!problems.empty())
        throw std::logic_error((AFamily.ClassName ? AFamily.ClassName : "a personnel-acts family") + std::string(": ") +
                               FamilyJoin(problems));
}

// Checks each family on its own and then the resources across families, and raises one start-up
// error for all of them. The pointers in the list must not be null.
void TAtosPessoalFamilies::CheckAll(const std::vector<const TAtosPessoalFamilyDef*>& AFamilies) {
    std::vector<std::string> problems;
    std::vector<std::string> resources;
    for (const auto* f : AFamilies) {
        try {
            Check(*f);
        } catch (const std::logic_error& e) {
            // Keeps the family's message and goes on to the next; an exception other than
            // std::logic_error leaves the function.
            problems.push_back(e.what());
        }
        // A null resource was already reported by Check and cannot be compared as text.
        if (!f->Resource) continue;
        if (std::find(resources.begin(), resources.end(), f->Resource) != resources.end())
            problems.push_back(std::string("the resource \"") + f->Resource + "\" belongs to two families");
        // Added even when it is a repeat, so a resource shared by three families is reported
        // twice.
        resources.push_back(f->Resource);
    }
    if (!problems.empty()) throw EStartupError("famílias de atos de pessoal: " + FamilyJoin(problems));
}
