// The shape of eZavodo's login answer, as the API document of the login route shows it. Only its example
// is built from it; the server reads nothing of the answer but "chave".
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

// Keeps the log block and the answer around it as plain values and turns each into a JSON tree
// through its own ToJson. The outer conversion calls the inner one, so the block ends up as an
// object under "logInfo". Numbers start at zero and texts empty, so a default-constructed value
// already yields a document with every key present. Data flows one way only: neither type can be
// filled from JSON.
struct TLogInfo {
    std::string Acao, Assunto, ChaveToken, CodAcessoUsuario;
    int32_t Competencia = 0;
    std::string DescricaoEmpresaTI, DescritivoSoftware;
    int32_t Duracao = 0, Fim = 0, FimEnviando = 0, FimFinalizadoCancelado = 0, FimPronto = 0;
    std::string Headers, HoraFim, HoraInicio;
    int32_t IdUgUsuario = 0, Inicio = 0, InicioEnviando = 0, InicioEsperando = 0, InicioPronto = 0;
    std::string IpCliente;
    int32_t QtdErro = 0, QtdOk = 0, Total = 0, UsrSGI = 0, UsrSGIInt = 0;

    nlohmann::ordered_json ToJson() const {
        // nlohmann takes a braced list as an object only when each entry is a pair that begins
        // with a string; one entry without its key would turn the whole result into an array.
        // ordered_json keeps the keys in the order listed here.
        return {{"acao", Acao},
                {"assunto", Assunto},
                {"chaveToken", ChaveToken},
                {"codAcessoUsuario", CodAcessoUsuario},
                {"competencia", Competencia},
                {"descricaoEmpresaTI", DescricaoEmpresaTI},
                {"descritivoSoftware", DescritivoSoftware},
                {"duracao", Duracao},
                {"fim", Fim},
                {"fimEnviando", FimEnviando},
                {"fimFinalizadoCancelado", FimFinalizadoCancelado},
                {"fimPronto", FimPronto},
                {"headers", Headers},
                {"horaFim", HoraFim},
                {"horaInicio", HoraInicio},
                {"idUgUsuario", IdUgUsuario},
                {"inicio", Inicio},
                {"inicioEnviando", InicioEnviando},
                {"inicioEsperando", InicioEsperando},
                {"inicioPronto", InicioPronto},
                {"ipCliente", IpCliente},
                {"qtdErro", QtdErro},
                {"qtdOk", QtdOk},
                {"total", Total},
                {"usrSGI", UsrSGI},
                {"usrSGIInt", UsrSGIInt}};
    }
};

struct TEsfingAuthModellClass {
    std::string AuthToken, Chave;
    TLogInfo LogInfo;
    std::string NomeUsuario;
    int32_t Posicao = 0, PrimeiroAcesso = 0;
    std::string Situacao;
    int32_t Ug = 0, UltimoAcesso = 0;

    nlohmann::ordered_json ToJson() const {
        return {{"authToken", AuthToken},     {"chave", Chave},         {"logInfo", LogInfo.ToJson()},
                {"nomeUsuario", NomeUsuario}, {"posicao", Posicao},     {"primeiroAcesso", PrimeiroAcesso},
                {"situacao", Situacao},       {"ug", Ug},               {"ultimoAcesso", UltimoAcesso}};
    }
};
