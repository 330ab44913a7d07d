// The judge of a read inside a TWithheldColumnsScope, once Firebird prepared it: what the plan reads, where
// the answer's columns come from, and what the catalogue records of the views, routines, packages and
// computed columns it uses (RDB$DEPENDENCIES, read in the statement's own transaction, the names passed as
// parameters). The rules themselves are WithheldReadRefusal's.
#include "platform/db/SqlScan.h"
#include "platform/db/WithheldColumns.h"
#include "platform/db/firebird/Attachment.h"

#include <functional>
#include <map>
#include <set>

using namespace Firebird;

namespace platform::db {

namespace readjudge_detail {

std::string TrimmedRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Whether a routine's source builds a statement as it runs (EXECUTE STATEMENT), or holds text that the
// server's versions may read differently: what it reads is then not in the catalogue.
bool BuildsStatements(const std::string& source) {
    const std::vector<TSqlToken> tokens = SqlTokens(source);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TSqlToken& t = tokens[i];
        if (t.kind == TSqlToken::Ambiguous) return true;
        if (t.kind != TSqlToken::Word) continue;
        if (t.text.find_first_of("{}") != std::string::npos) return true;
        if (t.text == "EXECUTE" && i + 1 < tokens.size() && tokens[i + 1].kind == TSqlToken::Word &&
            tokens[i + 1].text == "STATEMENT")
            return true;
    }
    return false;
}

// One dependency of an object, as RDB$DEPENDENCIES records it.
struct TDependency {
    std::string name;
    int type = 0;  // 0 relation, 1 view, 5 procedure, 15 function, 18 package header, 19 package body, ...
    std::string field;
};

// What the catalogue says of one name.
struct TNode {
    bool table = false;
    bool view = false;
    bool routine = false;  // a procedure, function or package
    bool opaque = false;   // builds statements, runs outside the engine or keeps no source
    std::vector<std::string> packages;          // the packages of routines of this name
    std::vector<TDependency> dependencies;      // as a dependent object (views, routines, computed fields)
    std::map<std::string, std::string> computed;  // a table's computed columns: column -> its field source
};

constexpr size_t kChunk = 50;

}  // namespace readjudge_detail

using namespace readjudge_detail;

std::vector<std::vector<TValue>> TFbAttachment::TImpl::CatalogueRows(ThrowStatusWrapper* st, ITransaction* t,
                                                                     const std::string& sql,
                                                                     const std::vector<TValue>& params) {
    IStatement* stmt = nullptr;
    IMessageMetadata* inMeta = nullptr;
    IMessageMetadata* outMeta = nullptr;
    IResultSet* cursor = nullptr;
    auto release = [&] {
        if (cursor) cursor->release();
        if (outMeta) outMeta->release();
        if (inMeta) inMeta->release();
        if (stmt) stmt->release();
    };
    try {
        std::vector<std::vector<TValue>> rows;
        stmt = att->prepare(st, t, static_cast<unsigned>(sql.size()), sql.c_str(), SQL_DIALECT_V6,
                            IStatement::PREPARE_PREFETCH_METADATA);
        std::vector<unsigned char> inBuf;
        inMeta = BuildInput(st, stmt, t, params, inBuf);
        outMeta = stmt->getOutputMetadata(st);
        const std::vector<fb::TColumn> cols = fb::Columns(st, outMeta);
        std::vector<unsigned char> outBuf(outMeta->getMessageLength(st));
        cursor = stmt->openCursor(st, t, inMeta, inMeta ? inBuf.data() : nullptr, outMeta, 0);
        while (cursor->fetchNext(st, outBuf.data()) == IStatus::RESULT_OK) rows.push_back(ReadRow(st, t, cols, outBuf.data()));
        cursor->close(st);
        cursor = nullptr;
        release();
        return rows;
    } catch (...) {
        release();
        throw;
    }
}

void TFbAttachment::TImpl::JudgeRead(ThrowStatusWrapper* st, IStatement* stmt, ITransaction* t, IMessageMetadata* meta,
                                     const std::string& sql) {
    const TWithheldValues* withheld = TWithheldColumnsScope::Active();
    if (!withheld || (withheld->Columns.empty() && withheld->Relations.empty())) return;
    TReadFacts facts;
    facts.Sql = sql;
    const char* plan = stmt->getPlan(st, true);
    facts.Plan = PlanReads(plan ? FromWire(plan) : std::string());
    const unsigned count = meta->getCount(st);
    for (unsigned i = 0; i < count; ++i) {
        const char* relation = meta->getRelation(st, i);
        const char* field = meta->getField(st, i);
        facts.Outputs.emplace_back(relation ? relation : "", field ? field : "");
    }

    // The catalogue, from the names of the code and the plan, through what each object uses in turn.
    std::map<std::string, TNode> nodes;
    std::set<std::string> asked;
    std::set<std::string> pending;
    const std::vector<std::string> codeNames = SqlCodeNames(sql);
    pending.insert(codeNames.begin(), codeNames.end());
    pending.insert(facts.Plan.Relations.begin(), facts.Plan.Relations.end());
    pending.insert(facts.Plan.Procedures.begin(), facts.Plan.Procedures.end());
    auto inList = [](size_t n) {
        std::string s = "(";
        for (size_t i = 0; i < n; ++i) s += i ? ",?" : "?";
        return s + ")";
    };
    auto each = [&](const std::vector<std::string>& names, const std::string& head,
                    const std::function<void(const std::vector<TValue>&)>& row) {
        for (size_t from = 0; from < names.size(); from += kChunk) {
            std::vector<TValue> params;
            for (size_t i = from; i < names.size() && i < from + kChunk; ++i) params.push_back(TValue::Text(names[i]));
            for (const auto& r : CatalogueRows(st, t, head + inList(params.size()), params)) row(r);
        }
    };
    auto text = [](const TValue& v) { return v.IsNull() ? std::string() : TrimmedRight(v.AsText()); };
    while (!pending.empty()) {
        std::vector<std::string> names;
        for (const std::string& name : pending)
            if (!name.empty() && name.size() <= 63 && asked.insert(name).second) names.push_back(name);
        pending.clear();
        if (names.empty()) break;
        std::vector<std::string> dependents, tables;
        // What each name is: a table, a view, a procedure, a function or a package (routines of a package
        // are judged with its body). A function of a module (a UDF) sees only its arguments.
        auto classify = [&](const std::vector<TValue>& r) {
            const std::string kind = text(r[0]), name = text(r[1]), package = text(r[2]);
            TNode& node = nodes[name];
            if (kind == "T") {
                node.table = true;
                tables.push_back(name);
                return;
            }
            if (kind == "V") node.view = true;
            else node.routine = true;
            const bool external = !text(r[3]).empty(), module = !text(r[4]).empty();
            if (kind != "V")
                node.opaque = node.opaque || external ||
                              (package.empty() && !module && (r[5].IsNull() || BuildsStatements(r[5].AsText())));
            if (!package.empty()) {
                node.packages.push_back(package);
                pending.insert(package);
            }
            dependents.push_back(name);
        };
        for (size_t from = 0; from < names.size(); from += kChunk) {
            std::vector<TValue> chunk;
            for (size_t i = from; i < names.size() && i < from + kChunk; ++i) chunk.push_back(TValue::Text(names[i]));
            const std::string list = "IN " + inList(chunk.size());
            std::vector<TValue> params;
            for (int k = 0; k < 4; ++k) params.insert(params.end(), chunk.begin(), chunk.end());
            for (const auto& r : CatalogueRows(
                     st, t,
                     "SELECT IIF(RDB$VIEW_BLR IS NULL, 'T', 'V'), RDB$RELATION_NAME, CAST(NULL AS CHAR(63)), "
                     "CAST(NULL AS CHAR(63)), CAST(NULL AS CHAR(255)), CAST(NULL AS BLOB SUB_TYPE TEXT) FROM RDB$RELATIONS "
                     "WHERE RDB$RELATION_NAME " + list +
                     " UNION ALL SELECT 'P', RDB$PROCEDURE_NAME, RDB$PACKAGE_NAME, RDB$ENGINE_NAME, NULL, "
                     "RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME " + list +
                     " UNION ALL SELECT 'F', RDB$FUNCTION_NAME, RDB$PACKAGE_NAME, RDB$ENGINE_NAME, RDB$MODULE_NAME, "
                     "RDB$FUNCTION_SOURCE FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME " + list +
                     " UNION ALL SELECT 'K', RDB$PACKAGE_NAME, NULL, NULL, NULL, RDB$PACKAGE_BODY_SOURCE "
                     "FROM RDB$PACKAGES WHERE RDB$PACKAGE_NAME " + list,
                     params))
                classify(r);
        }
        // The computed columns of the tables: each one's definition is an object of its own.
        each(tables,
             "SELECT RF.RDB$RELATION_NAME, RF.RDB$FIELD_NAME, RF.RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS RF JOIN "
             "RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE F.RDB$COMPUTED_BLR IS NOT NULL AND "
             "RF.RDB$RELATION_NAME IN ",
             [&](const std::vector<TValue>& r) {
                 nodes[text(r[0])].computed[text(r[1])] = text(r[2]);
                 asked.insert(text(r[2]));
                 nodes[text(r[2])];
                 dependents.push_back(text(r[2]));
             });
        each(dependents,
             "SELECT RDB$DEPENDENT_NAME, RDB$DEPENDED_ON_NAME, RDB$DEPENDED_ON_TYPE, RDB$FIELD_NAME FROM "
             "RDB$DEPENDENCIES WHERE RDB$DEPENDENT_TYPE IN (1, 3, 5, 15, 18, 19) AND RDB$DEPENDENT_NAME IN ",
             [&](const std::vector<TValue>& r) {
                 TDependency d{text(r[1]), static_cast<int>(r[2].ToInt64()), text(r[3])};
                 if (d.type == 0 || d.type == 1 || d.type == 5 || d.type == 15 || d.type == 18 || d.type == 19)
                     pending.insert(d.name);
                 nodes[text(r[0])].dependencies.push_back(std::move(d));
             });
    }

    // Which objects read a withheld value, directly or through what they use (to a fixed point, so that
    // routines that call each other are judged whole), with the column a refusal names.
    const std::string anyColumn = !withheld->Columns.empty()     ? withheld->Columns.front().Field
                                  : !withheld->Relations.empty() ? withheld->Relations.front().Field
                                                                 : std::string("?");
    std::map<std::string, std::string> tainted;
    for (const auto& [name, node] : nodes) {
        std::string cause = node.opaque ? anyColumn : std::string();
        for (const TDependency& d : node.dependencies) {
            if (!cause.empty() || (d.type != 0 && d.type != 1)) continue;
            for (const TWithheldColumn& whole : withheld->Relations)
                if (d.name == whole.Relation) cause = whole.Field;
            for (const TWithheldColumn& column : withheld->Columns)
                if (cause.empty() && !d.field.empty() && d.field == column.Field) cause = column.Field;
        }
        if (!cause.empty()) tainted[name] = cause;
    }
    // What makes an object tainted in turn: a tainted object it uses.
    auto through = [&](const TNode& node) -> std::string {
        for (const std::string& package : node.packages)
            if (auto it = tainted.find(package); it != tainted.end()) return it->second;
        for (const TDependency& d : node.dependencies) {
            std::string used = d.name;
            if (d.type == 0 || d.type == 1) {
                auto relation = nodes.find(d.name);
                if (relation == nodes.end()) continue;
                if (!relation->second.view) {
                    auto c = relation->second.computed.find(d.field);
                    if (d.field.empty() || c == relation->second.computed.end()) continue;
                    used = c->second;
                }
            } else if (d.type != 5 && d.type != 15 && d.type != 18 && d.type != 19) {
                continue;
            }
            if (auto it = tainted.find(used); it != tainted.end()) return it->second;
        }
        return std::string();
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& [name, node] : nodes)
            if (!tainted.count(name))
                if (std::string cause = through(node); !cause.empty()) {
                    tainted[name] = cause;
                    changed = true;
                }
    }
    auto taint = [&](const std::string& name) {
        auto it = tainted.find(name);
        return it == tainted.end() ? std::string() : it->second;
    };
    std::set<std::string> seen;
    std::vector<std::string> used(codeNames);
    used.insert(used.end(), facts.Plan.Procedures.begin(), facts.Plan.Procedures.end());
    for (const std::string& name : used) {
        auto it = nodes.find(name);
        if (it == nodes.end() || !(it->second.view || it->second.routine) || !seen.insert(name).second) continue;
        if (std::string cause = taint(name); !cause.empty()) facts.TaintedObjects.emplace_back(name, cause);
    }
    for (const auto& [name, node] : nodes) {
        for (const auto& [column, source] : node.computed)
            if (!taint(source).empty()) facts.TaintedComputed.push_back({name, column});
        for (const TDependency& d : node.dependencies)
            if (d.type == 0 || d.type == 1) facts.ReachedRelations.insert(d.name);
    }
    if (std::string column = WithheldReadRefusal(*withheld, facts); !column.empty())
        throw EWithheldColumn(WithheldColumnMessage(column));
}

}  // namespace platform::db
