/*
 * Builds one log line from the request, its headers and its GetDadosCompetencia context, hands it
 * to PrintLogs, then passes control on with Next. The route waits for this work, so an exception
 * raised while the line is being built keeps Next from being called.
 */
#include "Zedirivez/Horse/middlewares/xvserver.h"
#include "platform/text/TextUtil.h"

#include "Zedirivez/Horse/middlewares/xvDadosCompetencia.h"
#include "platform/text/BrFormat.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibFunctionsRequest.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/TextCodec.h"

using platform::text::Lower;
using platform::text::Trim;

namespace {

// The first n characters of a UTF-8 text.
std::string FirstChars(const std::string& s, size_t n) {
    // The cut is made on code points, not bytes, so a multi-byte character is never split: sixty
    // two-byte letters pass whole as 120 bytes.
    auto cps = TTextCodec::Utf8ToCodePoints(s);
    if (cps.size() > n) cps.resize(n);
    return TTextCodec::CodePointsToUtf8(cps);
}

}  // namespace

void RequestLogMiddleware(horse::THorseRequest& Req, horse::THorseResponse&, const horse::TNextProc& Next) {
    // With the logs off nothing is written: the request context is read later by whoever needs it.
    if (!TServerSettings::ShowLogs) {
        Next();
        return;
    }
    const std::string path = Lower(Req.PathInfo());
    if (path.find("statusprotocol") != std::string::npos) {
        Next();
        return;
    }
    const std::string& m = Req.Method();
    // Another method, such as PATCH, is still logged, with its method column empty.
    std::string method = (m == "GET" || m == "PUT" || m == "POST" || m == "DELETE") ? m : std::string();
    TXvDadosCompetencia ctx = GetDadosCompetencia(Req);
    Tlogs line{"-",
               "METHOD:",
               method,
               "ORIGEM:",
               ctx.FidSistemaOrigem,
               "USER: ",
               ctx.Fuser,
               "ROTA: ",
               Req.PathInfo(),
               "IP_CLIENT:",
               Req.Headers().Get("xvRemote"),
               "GW:",
               TLibFunctions::ClientIP(Req),
               "AGENT:",
               Trim(FirstChars(Req.Headers().Get("User-Agent"), 60))};
    if (path.find("wsmessage") == std::string::npos) {
        TLibFunctions::PrintLogs(line, TServerSettings::ShowLogs, "", false);
    } else {
        // The date is taken at each call, so the name changes at midnight without a restart:
        // webSocket20240305.log, then webSocket20240306.log.
        TLibFunctions::PrintLogs(line, TServerSettings::ShowLogs, "socket",
                                 "webSocket" + TBrFormat::FormatDateTime("yyyymmdd", TBrFormat::Now()) + ".log", false);
    }
    Next();
}
