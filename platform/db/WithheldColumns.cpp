#include "platform/db/WithheldColumns.h"

#include "platform/db/SqlScan.h"

namespace platform::db {

namespace {
thread_local const std::vector<TWithheldColumn>* gWithheld = nullptr;

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A name of the code without the characters the lexer may or may not take as letters ("{", "}"), split there.
void AddParts(const std::string& AName, std::vector<std::string>& AOut) {
    std::string part;
    for (char c : AName + "{") {
        if (c != '{' && c != '}') {
            part += c;
        } else if (!part.empty()) {
            AOut.push_back(part);
            part.clear();
        }
    }
}
}  // namespace

TWithheldColumnsScope::TWithheldColumnsScope(const std::vector<TWithheldColumn>& AColumns) : previous_(gWithheld) {
    gWithheld = &AColumns;
}
TWithheldColumnsScope::~TWithheldColumnsScope() { gWithheld = previous_; }
const std::vector<TWithheldColumn>* TWithheldColumnsScope::Active() { return gWithheld; }

std::string SqlNamedWithheldColumn(const std::string& ASql, const std::vector<TWithheldColumn>& AColumns) {
    std::vector<std::string> names;
    for (const TSqlToken& token : SqlTokens(ASql)) {
        if (token.kind == TSqlToken::Word) AddParts(token.text, names);
        // A quoted name is compared in upper case and without the trailing blanks the catalogue drops.
        else if (token.kind == TSqlToken::Name) {
            std::string name = Upper(token.text);
            while (!name.empty() && name.back() == ' ') name.pop_back();
            names.push_back(std::move(name));
        }
    }
    for (const std::string& name : names)
        for (const TWithheldColumn& column : AColumns)
            if (name == column.Field) return column.Field;
    return std::string();
}

std::string WithheldColumnMessage(const std::string& AColumn) {
    return "Consulta recusada: a coluna " + AColumn +
           " guarda uma senha ou um segredo e só é lida com o token de um administrador ou técnico.";
}

}  // namespace platform::db
