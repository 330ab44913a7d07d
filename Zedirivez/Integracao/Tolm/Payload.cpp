/*
 * Checks one person and builds the JSON object the registry receives. The two steps are
 * independent: building does not check, so the caller runs Validar first and sends only what
 * passed. Neither changes the person.
 */
#include "Zedirivez/Integracao/Tolm/Payload.h"

#include "Zedirivez/lib/Documento.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

using json = nlohmann::ordered_json;
using platform::text::Trim;

namespace {

// Blank values leave the key out altogether, so the payload never carries an empty text from here.
void Text(json& to, const char* key, const std::string& value) {
    const std::string v = Trim(value);
    if (!v.empty()) to[key] = v;
}

// Drops masks before sending: "12345-678" becomes "12345678". A text without digits becomes empty,
// and Text then leaves it out.
std::string Digits(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

}  // namespace

bool TTolmPayload::Validar(const TTolmPessoa& APessoa, std::string& AErro) {
    AErro.clear();
    if (!TLibDocumento::Valido(APessoa.Documento)) {
        AErro = "INVALID_DOCUMENT";
        return false;
    }
    // Either name is enough: a blank legal name passes when the trade name is filled. AErro stays
    // empty on success.
    if (!Trim(APessoa.RazaoSocial).empty()) return true;
    if (Trim(APessoa.NomeFantasia).empty()) {
        AErro = "LEGAL_NAME_REQUIRED";
        return false;
    }
    return true;
}

json TTolmPayload::MontarObjeto(const TTolmPessoa& p) {
    json o = json::object();
    o["document"] = TLibDocumento::Normalizar(p.Documento);
    Text(o, "razao_social", p.RazaoSocial);
    Text(o, "nome_fantasia", p.NomeFantasia);
    Text(o, "logradouro", p.Logradouro);
    Text(o, "numero", p.Numero);
    Text(o, "complemento", p.Complemento);
    Text(o, "bairro", p.Bairro);
    Text(o, "municipio", p.Municipio);
    Text(o, "uf", platform::text::Upper(p.UF));
    Text(o, "cep", Digits(p.CEP));
    // Only seven-digit codes go out; the default 0 or a shortened code is left out rather than
    // refusing the person.
    if (p.CodigoMunicipioIbge >= 1000000 && p.CodigoMunicipioIbge <= 9999999)
        o["codigo_municipio_ibge"] = p.CodigoMunicipioIbge;
    Text(o, "email", p.Email);
    Text(o, "ddd_telefone_1", Digits(p.Telefone1));
    Text(o, "ddd_telefone_2", Digits(p.Telefone2));
    if (p.DataNascimento > 0) o["data_nascimento"] = TBrFormat::FormatDateTime("yyyy-mm-dd", p.DataNascimento);
    json origem = json::object();
    if (p.OrigemCodigo != 0) origem["cdfornecedor"] = p.OrigemCodigo;
    Text(origem, "guid_id", p.OrigemGuid);
    if (p.OrigemSistema != 0) origem["sistema"] = p.OrigemSistema;
    Text(origem, "inscricao_estadual", p.InscricaoEstadual);
    // The separate flag lets a known false be sent, which the value alone could not tell from "not
    // informed".
    if (p.TemInabilitado) origem["inabilitado"] = p.Inabilitado;
    if (!origem.empty()) o["nimbrel"] = std::move(origem);
    return o;
}
