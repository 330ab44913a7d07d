// TLibFunctionsDatabase: connection parameters from the server's settings and a request's bearer token,
// and new connections opened as the request's database user.
//
// A request with a bearer token works as the token's user (role SUBADMIN, ISO8859_1 on Firebird 3 and
// 5; always the administrator on Firebird 2): a request the Authorization middleware guarded as the access
// token it verified and kept in the request (TVerifiedToken), any other as the token it presents, once
// that passes the access-token check. Work without a token runs as the administrator. A token
// whose subject cannot be read is refused.
#pragma once

#include "Zedirivez/connections/DataBaseClass.h"
#include "Zedirivez/types/UserInfo.h"
#include "Zedirivez/types/default.h"
#include "Zedirivez/types/report.h"

#include <map>
#include <memory>
#include <string>

enum class TCommandLineOptionsType { cloHost, cloPort, cloPath };

class TModelMeta;

class TLibFunctionsDatabase {
public:
    // ---- filter language and sort order (query keys to WHERE and ORDER BY) ----
    // The condition of a model's query keys (no leading WHERE), followed by the ORDER BY when asked and
    // present; empty when nothing applies. Raises "Parâmetros inválidos" for refused values, and for a
    // filter or sort key that names a field answers never show (write-only, or left out of JSON).
    static std::string getFilter(const TModelMeta& Aclass, const std::map<std::string, std::string>* Aquery,
                                 bool AsetOrder);
    static std::string MakeFilter(const std::string& AField, const std::string& AContent, bool AWithOutCollate,
                                  bool AFieldIsdate, bool AAddAnd);
    static std::string MakeFilterFromField(const std::map<std::string, std::string>& Aquery, const std::string& AField,
                                           const std::string& AAlias, bool AWithOutCollate, bool AFieldIsdate);
    // " ORDER BY ..." of a sort value, or empty text; a field answers never show raises "Parâmetros inválidos".
    static std::string MakeOrder(const TModelMeta& Aclass, const std::string& AContent, bool AWithOutCollate);
    // While one lives, the filter, sort and paging builders of its thread follow the rules of the given
    // Firebird generation instead of the server's (a statement run by another system's server).
    class TGenerationScope {
    public:
        explicit TGenerationScope(int AVersion);
        ~TGenerationScope();
        TGenerationScope(const TGenerationScope&) = delete;
        TGenerationScope& operator=(const TGenerationScope&) = delete;

    private:
        int FPrevious;
    };
    // The generation whose rules the builders of this thread follow.
    static int FilterGeneration();

    // ---- paging ----
    // The text to put right after SELECT: " first n skip m", " DISTINCT ", the window count column.
    static std::string getpaginateHeader(TRequestRef ARequisaoHashCode, bool ACountRegisters = false,
                                         bool AuseDistinct = false);
    // Counts the rows of the unpaged result and records pages and rows in the request's headers.
    static void getpaginateCount(TRequestRef ARequisaoHashCode, IConnection& Aconnection, const std::string& ACampo,
                                 const std::string& ATabela, const std::string& AWhere);
    static void getpaginateCount(TRequestRef ARequisaoHashCode, int ACountRegistros);
    static void getpaginateCountSql(TRequestRef ARequisaoHashCode, IConnection& Aconnection, const std::string& asql);

    // The administrator connection, opened.
    static std::shared_ptr<TDatabase> newConnection();
    static std::shared_ptr<TDatabase> newConnection(TRequestContent& Req);
    static std::shared_ptr<TDatabase> newConnection(THorseRequest& Req);
    // What those connections are opened with: the administrator's, and the login of a request or of its copy
    // (the token a guard verified, else its Authorization header's, checked here).
    static TConnectionParams AdminParams();
    static TConnectionParams ConnectionParams(const THorseRequest& Req);
    static TConnectionParams ConnectionParams(const TRequestContent& Req);

    static TConnectionParams LoadFileIni(const std::string& AToken);
    static TUserInfo GetUserInfo(const std::string& AToken, bool AdecriptUser);
    static std::string GetPassWordDatabase(int AIdSistema, bool AFirebird3);
    static std::string ExtractCommandLineDatabase(const std::string& ACommandLine, TCommandLineOptionsType AType);

    // A connection with these parameters, opened; a database that is not configured (no path) is refused
    // before anything is tried.
    static std::shared_ptr<TDatabase> Open(const TConnectionParams& params);
};
