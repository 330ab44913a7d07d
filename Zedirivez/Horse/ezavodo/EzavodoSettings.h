// Settings of the eZavodo client (section of the server in "Vidazori.ini"): the server's access code and
// password (secrets, never logged), the base address of each eZavodo environment (the server's Ambiente
// chooses: 0 production, 1 homologation), the time-outs of the login and of every other call, and how many
// records of a send without a package may be posted at once; the most bytes of its answers that are read.
#pragma once

#include <cstddef>
#include <string>

struct TEzavodoSettings {
    static inline std::string CodigoAcesso;
    static inline std::string Senha;
    static inline std::string UrlProducao;
    static inline std::string UrlHomologacao;
    static inline int LoginTimeoutMs = 3600000;
    static inline int TimeoutMs = 600000;
    static inline int PostsAtOnce = 3;
    // The most bytes of an answer of eZavodo (logins, receipts, queries) that are read; past it the call fails.
    static inline size_t AnswerMaxBytes = size_t{16} << 20;
};
