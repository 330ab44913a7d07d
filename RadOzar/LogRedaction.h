// Secrets out of log text: the framework's log file and the server's message lines write a message only
// after RedactSecrets. It replaces by "***":
// - the credential after an authorisation scheme word ("Bearer abc", "Basic dXNlcjpw");
// - a token that looks like a JWT ("eyJ..." with two dots);
// - the value after a secret-like name and "=" or ":" (quoted or not), such as "senha=x", "password: x",
//   "\"token\":\"x\"", "Authorization: Bearer x"; a name is secret-like when it contains SENHA, PASSWORD,
//   PASSWD, PSSWD, PWD, SECRET, SEGREDO, TOKEN, APIKEY, API_KEY or AUTHORIZATION (any letter case).
// Everything else is copied unchanged.
#pragma once

#include <string>

namespace radozar {

std::string RedactSecrets(const std::string& AText);

}  // namespace radozar
