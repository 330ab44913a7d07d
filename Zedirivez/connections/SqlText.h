// Scans of statement text that respect quoted literals, quoted names and comments.
//
// ReplaceNoValue turns the no-value marker -987654321 into null where it stands as a number of its own
// outside quotes (also written with decimals, -987654321.00); digits inside literals or longer numbers
// are left alone. ParamNames lists the ":NAME" markers in the order they first appear. Redact replaces
// the literal values of password and secret columns by '***' for log lines.
#pragma once

#include <string>
#include <vector>

class TSqlText {
public:
    static std::string ReplaceNoValue(const std::string& sql);
    static std::vector<std::string> ParamNames(const std::string& sql);
    static std::string Redact(const std::string& sql);
    // The same, with further columns (write-only fields of a model) counted as secret.
    static std::string Redact(const std::string& sql, const std::vector<std::string>& secretColumns);
    // Whether a column name marks a password or a secret (SENHA, PASSWORD, PSSWD, SECRET, ...).
    static bool IsSecretColumn(const std::string& name);
};
