/*
 * Turns an entity, a system id and an optional server code into a request with its target address
 * filled in, and reads and writes the table that holds those targets. The short makeParams takes
 * token and access kind from the request's context and hands over to the long one, which looks the
 * rows up through getInfoServidor and picks one. It then chooses between the gateway, whose
 * address goes through WithScheme, and a direct address, which must pass IsPlainHost and IsPort
 * before it is joined into a URL. Nothing is sent here; the caller gets the prepared record.
 */
#include "Zedirivez/lib/LibCallHorse.h"

#include "Zedirivez/Horse/DAO/DAOFunctions.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibFunctionsHttp.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibFunctionsSql.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/Vars.h"
#include "Zedirivez/lib/XvServer.h"
#include "platform/RethrowWithMessage.h"
#include "platform/text/TextUtil.h"

#include <cctype>
#include <string>

using platform::text::Trim;

namespace {

bool IsLoopback(const std::string& url) { return TLibFunctions::IsLoopbackHost(TLibFunctions::HostOfUrl(url)); }

// A host as a row of ENTIDADE_NIMBREL names it: a name or IPv4 literal (letters, digits, "." and "-") or
// a bracketed IPv6 literal; nothing that could carry a scheme, credentials, a port or a path.
bool IsPlainHost(const std::string& AHost) {
    if (AHost.empty()) return false;
    if (AHost.front() == '[') {
        if (AHost.size() < 3 || AHost.back() != ']') return false;
        for (size_t i = 1; i + 1 < AHost.size(); ++i) {
            const char c = AHost[i];
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
        }
        return true;
    }
    for (char c : AHost)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
    return true;
}

// The digit and length tests come before the conversion: with at most five digits std::stoi can
// neither throw nor overflow. 65535 passes, 65536 does not.
bool IsPort(const std::string& APort) {
    if (APort.empty() || APort.size() > 5) return false;
    for (char c : APort)
        if (c < '0' || c > '9') return false;
    return std::stoi(APort) <= 65535;
}

// Reads the current row of the dataset. NULL becomes empty text, so makeParams treats a NULL
// address, port or code like a blank one.
std::string Text(IDataSet& ds, const char* field) {
    auto f = ds.DataSet().FieldByName(field);
    return f.IsNull() ? std::string() : f.AsString();
}

// The rows of the table as every query of the DAO reads them.
const std::string kBaseSelect = std::string(" (SELECT ") + "       CEH.ID " + "     , CEH.ENT_CODIGO " +
                                "     , CEH.SRV_CODIGO " + "     , CEH.ID_SISTEMA " + "     , CEH.IP " +
                                "     , CEH.PORTA " + "   FROM ENTIDADE_NIMBREL CEH) ";

}  // namespace

TJSONValue TEntidadeVidazoriList::ToJSONObject() const {
    TJSONValue items = TJSONValue::array();
    for (const auto& m : FConEntidadeVidazori) items.push_back(m->ToJson());
    return TJSONValue{{"conEntidadeVidazori", std::move(items)}};
}

// The filter text is built from the request's query keys and applied outside the base select,
// which is why its columns are reached through the alias TMP. Page and row totals are recorded in
// the request as a side effect, but only when at least one row came back.
IEntidadeVidazoriList TEntidadeNimbrelDAO::getConEntidadeNimbrel(THorseRequest& Req) {
    const auto* query = &Req.Query().Dictionary();
    std::string sql = " SELECT " + TLibFunctionsDatabase::getpaginateHeader(TRequestRef(Req), true) + " TMP.* FROM " +
                      kBaseSelect + " AS TMP ";
    const std::string filter = TLibFunctionsDatabase::getFilter(TEntidadeNimbrel::Meta(), query, true);
    if (!filter.empty()) sql += " WHERE " + filter;
    IDataSetPtr ds = Fconnection.GetDataSet(sql, true);
    TMemDataSet& rows = ds->DataSet();
    if (rows.IsEmpty()) return nullptr;
    rows.First();
    // When the paging header added a QTD_REGISTROS column, the total is read from the first row; a
    // negative index means there is no such column, and a separate count query is run instead.
    const int count = rows.FindField("QTD_REGISTROS");
    if (count >= 0) {
        TLibFunctionsDatabase::getpaginateCount(TRequestRef(Req), rows.Fields(count).AsInteger());
    } else {
        // The same condition without its order, which a count cannot take.
        TLibFunctionsDatabase::getpaginateCount(TRequestRef(Req), Fconnection, "ID", kBaseSelect + " AS TMP",
                                                TLibFunctionsDatabase::getFilter(TEntidadeNimbrel::Meta(), query, false));
    }
    auto list = std::make_shared<TEntidadeVidazoriList>();
    list->SetConEntidadeVidazori(TDAOFunctions::FillArray<TEntidadeNimbrel>(rows));
    return list;
}

// The action argument is ignored: the statement itself decides between insert and update by its
// MATCHING columns, so the model's id plays no part in finding the row. xv_ip and xv_porta are not
// written.
TEntidadeNimbrel& TEntidadeNimbrelDAO::AppendEditRecord(TEntidadeNimbrel& AConEntidadeNimbrel, TTipoAcaoGravar) {
    const TEntidadeNimbrel& m = AConEntidadeNimbrel;
    // Integers are written as they stand (-987654321 becomes NULL when the statement runs), the address as a
    // quoted literal.
    const std::string sql = std::string(" UPDATE OR INSERT INTO ENTIDADE_NIMBREL ( ") + "     ENT_CODIGO, " +
                            "     SRV_CODIGO, " + "     ID_SISTEMA, " + "     IP, " + "     PORTA) " + " VALUES ( " +
                            std::to_string(m.Fent_codigo) + ", " + std::to_string(m.Fsrv_codigo) + ", " +
                            std::to_string(m.Fid_sistema) + ", " + TLibFunctions::StringToFBValue(m.Fip) + ", " +
                            std::to_string(m.Fporta) + ") " + " MATCHING ( " + "     ENT_CODIGO, " + "     SRV_CODIGO, " +
                            "     ID_SISTEMA) " + " RETURNING " + "     ID   ";
    IDataSetPtr ds = Fconnection.GetDataSet(sql, true);
    TMemDataSet& row = ds->DataSet();
    // RETURNING delivers the ID as a one-row result; if none comes back, the model keeps the id it
    // had.
    if (!row.IsEmpty()) {
        row.First();
        AConEntidadeNimbrel.Fid = row.FieldByName("ID").AsInteger();
    }
    return AConEntidadeNimbrel;
}

bool TEntidadeNimbrelDAO::DeleteRecordById(int32_t Aid) {
    try {
        return Fconnection.ExecuteSql(" DELETE FROM ENTIDADE_NIMBREL WHERE ID=" + std::to_string(Aid)) > 0;
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(e.what());
    }
}

IDataSetPtr TEntidadeNimbrelDAO::getInfoServidor(int AEntidade, int AidSistema) {
    const bool developer = TXvServer::IsMaquinaOrvaneFlag();
    if (developer) AEntidade = -1;
    std::string sql = std::string(" SELECT ") + " TMP.* FROM " + kBaseSelect + " AS TMP " + " WHERE ID_SISTEMA= " +
                      std::to_string(AidSistema);
    // The development flag overrides the caller's entity. Otherwise an entity of 0 or below adds
    // no condition, so the rows of every entity of the system are returned.
    if (developer) sql += "   AND ENT_CODIGO = " + std::string("-1");
    else if (AEntidade > 0) sql += "   AND ENT_CODIGO = " + std::to_string(AEntidade);
    sql += "   ORDER BY ID_SISTEMA   ";
    return Fconnection.GetDataSet(sql, true);
}

std::string TLibCallHorse::WithScheme(const std::string& AAddress) {
    std::string url = Trim(AAddress);
    if (url.find("://") == std::string::npos) url = (IsLoopback(url) ? "http://" : "https://") + url;
    if (url.rfind("https://", 0) != 0 && !(url.rfind("http://", 0) == 0 && IsLoopback(url)))
        throw std::runtime_error("Endereço de servidor recusado (somente https fora desta máquina): " + url);
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

TRecSendRequest TLibCallHorse::makeParams(TTipoRequisicao ATipoRequisicao, const std::string& AEndPoint,
                                          const std::string& ABody, IConnection& objConnection, int AEntidade,
                                          int AidSistema, TRequestRef Req, const std::string& AServerCode) {
    const TXvDadosCompetencia context = GetDadosCompetencia(Req);
    return makeParams(ATipoRequisicao, AEndPoint, ABody, objConnection, AEntidade, AidSistema, context.Ftoken,
                      context.FAccessConnection, AServerCode);
}

// The order matters: the row is chosen first, then the headers are set, then the route is decided,
// because both the headers and the gateway test depend on the chosen row's code.
TRecSendRequest TLibCallHorse::makeParams(TTipoRequisicao ATipoRequisicao, const std::string& AEndPoint,
                                          const std::string& ABody, IConnection& objConnection, int AEntidade,
                                          int AidSistema, const std::string& AToken, TAccessConnection AccessConnection,
                                          const std::string& AServerCode) {
    TRecSendRequest request;
    request.New();
    request.TipoRequisicao = ATipoRequisicao;
    request.EndPoint = AEndPoint;
    request.Body = ABody;
    request.Token = AToken;
    request.MaxAnswerBytes = TServerSettings::SystemsAnswerMaxBytes;

    const std::string wanted = Trim(AServerCode);
    // The dataset pointer has to stay alive as long as the rows reference taken from it; the DAO
    // itself is only needed for the query.
    auto ds = TEntidadeNimbrelDAO(objConnection).getInfoServidor(AEntidade, AidSistema);
    auto& rows = ds->DataSet();
    bool found = false;
    std::string code, ip, port;
    // Without a wanted code the first row wins; with one, the rows are scanned until the trimmed
    // codes agree. The fields are copied out, so nothing below depends on the cursor.
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const std::string rowCode = Trim(Text(*ds, "SRV_CODIGO"));
        if (!wanted.empty() && rowCode != wanted) continue;
        found = true;
        code = rowCode;
        ip = Trim(Text(*ds, "IP"));
        port = Trim(Text(*ds, "PORTA"));
        break;
    }
    const std::string system = std::to_string(AidSistema);
    // A server code asked for by name must exist. Without this stop the request would fall through
    // to the legacy server and reach a machine the caller did not choose.
    if (!found && !wanted.empty())
        throw ETargetServer("O servidor " + wanted + " não é um servidor cadastrado do sistema " + system +
                            " (ENTIDADE_NIMBREL).");
    if (found) request.setHeaderServer(system, code);

    const std::string gateway = Trim(TServerSettings::GatewayUrl);
    // All three conditions are needed for the gateway: a row with a server code, a caller from
    // outside the intranet and a configured address. If one fails, the call goes direct.
    if (!code.empty() && AccessConnection != TAccessConnection::acIntranet && !gateway.empty()) {
        request.BaseURL = WithScheme(gateway);
    } else {
        ip = Trim(ip.substr(0, ip.find(';')));
        // No row, or a row without an address: the legacy application server, whose address the operator
        // recorded in "path.ini".
        const std::string source = ip.empty() ? "path.ini" : "ENTIDADE_NIMBREL";
        // Only the address is replaced; a port found in the row is kept and used with the legacy
        // host.
        if (ip.empty()) ip = Trim(TVars::IPXvServer());
        if (ip.empty())
            throw ETargetServer("Servidor do sistema " + system +
                                (found ? " sem endereço (ENTIDADE_NIMBREL, IP)" : " não cadastrado (ENTIDADE_NIMBREL)") +
                                " e servidor de aplicação sem endereço (path.ini, IP).");
        // This is text joined together, not arithmetic: system 1 gives 20010 and system 7 gives
        // 20070. A two-digit id such as 12 gives 200120, which IsPort refuses, so such a system
        // needs a port in its row.
        if (port.empty()) port = "200" + system + "0";
        // The other systems' servers speak plain HTTP on the intranet, at the address the operator recorded;
        // the token goes to that host and no other.
        if (!IsPlainHost(ip) || !IsPort(port))
            throw ETargetServer("Servidor do sistema " + system + " com endereço inválido (" + source + "): " + ip +
                                ":" + port);
        request.BaseURL = "http://" + ip + ":" + port;
    }
    // The line records the route chosen; the token and the body are not among its items.
    TLibFunctions::PrintLogs(Tlogs{"[TLibCallHorse.makeParams]", request.BaseURL, request.EndPoint, AidSistema, code},
                             TServerSettings::ShowLogs);
    return request;
}
