// TTolmPessoa: one person or company for the supplier registry; TTolmPayload: its check and its JSON
// payload (only the values that are there; the origin values in a nested "nimbrel" object).
#pragma once

#include "platform/DateTime.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

struct TTolmPessoa {
    std::string Documento, RazaoSocial, NomeFantasia, Logradouro, Numero, Complemento, Bairro, Municipio, UF, CEP;
    int32_t CodigoMunicipioIbge = 0;
    std::string Email, Telefone1, Telefone2, InscricaoEstadual;
    TDateTime DataNascimento = 0;  // 0: none
    int32_t OrigemCodigo = 0;
    std::string OrigemGuid;
    int32_t OrigemSistema = 0;
    bool Inabilitado = false;
    bool TemInabilitado = false;  // whether Inabilitado is sent

    void Clear() { *this = TTolmPessoa(); }
};

class TTolmPayload {
public:
    // False with "INVALID_DOCUMENT" or "LEGAL_NAME_REQUIRED" in AErro.
    static bool Validar(const TTolmPessoa& APessoa, std::string& AErro);
    static nlohmann::ordered_json MontarObjeto(const TTolmPessoa& APessoa);
    static std::string Montar(const TTolmPessoa& APessoa) { return MontarObjeto(APessoa).dump(); }
};
