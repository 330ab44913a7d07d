// The request context: built from headers and the bearer token's subject, from a live request or a
// snapshot, cached once per request in the request-local store; and the "Xvauthorization" middleware.
#include "Zedirivez/Horse/middlewares/xvDadosCompetencia.h"

#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/TextCodec.h"
#include "platform/web/AsyncLocalStorage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using horse::TAsyncLocalStorage;
using horse::TMethodType;

// An unsigned token: header.payload.signature, the payload holding {"sub": "<subject as JSON text>"}.
std::string MakeTokenWithPayload(const std::string& payloadText) {
    // The third segment is the same text for every token, whatever the payload, so two tokens from
    // here differ in their middle segment alone. A test that needs a particular payload only has
    // to choose the payload text.
    return TTextCodec::EncodeBase64Url(R"({"alg":"HS256","typ":"JWT"})") + "." + TTextCodec::EncodeBase64Url(payloadText) +
           ".c2lnbmF0dXJl";
}

// The subject is dumped twice: first to a text, then as a string value inside the payload, giving
// {"sub":"{\"index\":12,...}"}. A reader therefore parses the payload, takes "sub" as a string and
// parses that string again. Passing the object itself as "sub" would produce a token the builder
// cannot read.
std::string MakeToken(const nlohmann::json& subject) {
    return MakeTokenWithPayload(nlohmann::json{{"sub", subject.dump()}}.dump());
}

// The user and the key go in as Base31 text and the tests expect them back in clear, so the
// builder has to decode both. The index is the number that turns up as Fidusuario when no header
// overrides it.
nlohmann::json Subject(int index, const std::string& user, const std::string& key) {
    return nlohmann::json{{"index", index},
                {"user", TLibSystemSecurity::EncodeBase31(user)},
                {"key", TLibSystemSecurity::EncodeBase31(key)},
                {"entCodigo", 7}};
}

// These constants are built before main runs, in the order they stand here. kBearer reads kToken,
// so moving it above would read a string that is not constructed yet.
const std::string kToken = MakeToken(Subject(12, "joao", "S3nh@Forte"));
const std::string kBearer = "Bearer " + kToken;

// The fields of a context as one text, so a difference shows in full.
std::string Describe(const TXvDadosCompetencia& c) {
    // Comparisons of whole contexts go through this text, so a field added to the context has to
    // be added here too; otherwise two contexts that differ in that field alone would still
    // compare as equal. The access kind is printed as the number of its enum value.
    return "entidade=" + std::to_string(c.Fentidade) + " idusuario=" + std::to_string(c.Fidusuario) +
           " competencia=" + std::to_string(c.Fcompetencia) + " exercicio=" + std::to_string(c.Fexercicio) +
           " user=" + c.Fuser + " key=" + c.Fkey + " origem=" + std::to_string(c.FidSistemaOrigem) +
           " token=" + c.Ftoken + " access=" + std::to_string(static_cast<int>(c.FAccessConnection));
}

// A default-constructed context, which is what the root path and a null request must give.
// Comparing against it proves that no field was filled, without naming each one.
const std::string kEmptyContext = Describe(TXvDadosCompetencia{});

// The default path is deliberately something other than "/", because the root path makes the
// builder return an empty context whatever the headers are.
THorseRequest Live(const std::map<std::string, std::string>& headers,
                   const std::string& path = "/api/v2/nimbrel/pyx/tbl_funcionario") {
    THorseRequest req;
    req.Init(TMethodType::mtGet, "GET", path, "", "127.0.0.1", 50000);
    // The names are added as each test spells them. The std::map tells upper from lower case, so
    // two spellings of one header would be two entries here, added one after the other in byte
    // order.
    for (const auto& [k, v] : headers) req.Headers().AddOrSetValue(k, v);
    return req;
}

TEST(RequestContextLive, TakesHeadersAndTheTokenSubject) {
    // The header names are spelled in mixed case on purpose: the builder has to find them all.
    // There is no idusuario header, so the 12 expected below can come only from the index in the
    // token's subject.
    auto req = Live({{"Authorization", kBearer},
                     {"competencia", "202405"},
                     {"Exercicio", "2024"},
                     {"ENTIDADE", "7"},
                     {"idsistemaorigem", "4"},
                     {"AccessConnection", "acIntranet"}});
    auto c = TMakeDadosCompetencia::xvDadosCompetencia(req);
    EXPECT_EQ(c.Fentidade, 7);
    EXPECT_EQ(c.Fidusuario, 12);
    EXPECT_EQ(c.Fcompetencia, 202405);
    EXPECT_EQ(c.Fexercicio, 2024);
    EXPECT_EQ(c.Fuser, "joao");
    EXPECT_EQ(c.Fkey, "S3nh@Forte");
    EXPECT_EQ(c.FidSistemaOrigem, 4);
    // The token is kept as the whole header value, with the scheme in front, and not as the bare
    // token.
    EXPECT_EQ(c.Ftoken, kBearer);
    EXPECT_EQ(c.FAccessConnection, TAccessConnection::acIntranet);
}

// The user id is the header when it is an integer above zero, otherwise the subject's index,
// otherwise 0. So "-5" with a token gives 12, and no header without a token gives 0. The result is
// also put into the request's idusuario header, so later readers of the headers see the resolved
// id.
TEST(RequestContextLive, TheUserIdHeaderWinsWhenAboveZeroAndIsWrittenBack) {
    struct TCase {
        // An absent header and a header of "0" are separate cases, which is why this is optional
        // and not an empty string.
        std::optional<std::string> header;
        bool withToken;
        int expected;
        std::string writtenBack;
    };
    const std::vector<TCase> cases = {
        {"57", true, 57, "57"},
        {std::nullopt, true, 12, "12"},
        {"0", true, 12, "12"},
        {"-5", true, 12, "12"},
        {"abc", true, 12, "12"},
        {"57", false, 57, "57"},
        {std::nullopt, false, 0, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.header ? "idusuario=" + *c.header : std::string("no idusuario")) +
                     (c.withToken ? " with token" : " without token"));
        std::map<std::string, std::string> headers;
        if (c.header) headers["idusuario"] = *c.header;
        if (c.withToken) headers["Authorization"] = kBearer;
        auto req = Live(headers);
        EXPECT_EQ(TMakeDadosCompetencia::xvDadosCompetencia(req).Fidusuario, c.expected);
        // The write-back happens while the context is built, so this has to be read after the call
        // above. Even an id of 0 is written, as "0".
        EXPECT_EQ(req.Headers().Get("idusuario"), c.writtenBack);
    }
}

TEST(RequestContextLive, ANonBearerAuthorizationGivesNoTokenFields) {
    auto req = Live({{"Authorization", "Basic dXNlcjpwYXNz"}, {"idusuario", "57"}});
    auto c = TMakeDadosCompetencia::xvDadosCompetencia(req);
    // With another scheme not even the header's text is kept. A Bearer value that cannot be read
    // behaves differently: its text stays in Ftoken.
    EXPECT_EQ(c.Ftoken, "");
    EXPECT_EQ(c.Fuser, "");
    EXPECT_EQ(c.Fkey, "");
    EXPECT_EQ(c.Fidusuario, 57);
}

TEST(RequestContextLive, TheBearerSchemeAndTheHeaderNameAreReadWithoutRegardToCase) {
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"authorization", "bearer " + kToken},
             {"AUTHORIZATION", "BEARER " + kToken},
             {"Authorization", "Bearer " + kToken}}) {
        // The first seven characters are the scheme and its space, which is enough to tell the
        // cases apart without printing the token.
        SCOPED_TRACE(name + ": " + value.substr(0, 7));
        auto req = Live({{name, value}});
        auto c = TMakeDadosCompetencia::xvDadosCompetencia(req);
        // The value is stored as it was sent; matching the scheme without regard to case does not
        // rewrite "bearer" or "BEARER" to one form.
        EXPECT_EQ(c.Ftoken, value);
        EXPECT_EQ(c.Fuser, "joao");
        EXPECT_EQ(c.Fidusuario, 12);
    }
}

// The values break the reading at successive stages: no token after the scheme, too few segments,
// a payload outside the alphabet, a payload that is not JSON, a "sub" that is absent or not a
// string, and a "sub" whose text is not a JSON object. None of them may throw. A bare "Bearer",
// with no space after it, still counts as the scheme.
TEST(RequestContextLive, AnUnreadableTokenKeepsTheTokenTextAndNothingElse) {
    const std::vector<std::string> values = {
        "Bearer",
        "Bearer garbage",
        "Bearer header.payloadwithoutsignature",
        "Bearer h.!!!*.s",
        "Bearer " + MakeTokenWithPayload("not json"),
        "Bearer " + MakeTokenWithPayload(R"({"nosub":1})"),
        "Bearer " + MakeTokenWithPayload(R"({"sub":5})"),
        "Bearer " + MakeTokenWithPayload(R"({"sub":"just text"})"),
        "Bearer " + MakeTokenWithPayload(R"({"sub":"[1,2]"})"),
        "Bearer " + MakeTokenWithPayload(R"(["sub"])"),
    };
    for (const auto& value : values) {
        SCOPED_TRACE(value);
        auto req = Live({{"Authorization", value}, {"entidade", "3"}});
        // Declared outside the macro so that the assignment inside ASSERT_NO_THROW leaves its
        // result visible to the checks below.
        TXvDadosCompetencia c;
        ASSERT_NO_THROW(c = TMakeDadosCompetencia::xvDadosCompetencia(req));
        EXPECT_EQ(c.Ftoken, value);
        EXPECT_EQ(c.Fuser, "");
        EXPECT_EQ(c.Fkey, "");
        EXPECT_EQ(c.Fidusuario, 0);
        // The other headers are still read, so a bad token costs the request its token fields and
        // nothing more.
        EXPECT_EQ(c.Fentidade, 3);
    }
}

TEST(RequestContextLive, PayloadsOfAnyLengthWithoutPaddingAndWithUrlSafeCharactersAreRead) {
    std::set<size_t> remainders;
    bool sawDash = false, sawUnderscore = false;
    for (std::string user : {"a", "ab", "abc", "abcd", "abcde", "abcdef"}) {
        // A filler whose bytes encode to "-" and "_" in the URL-safe alphabet, and whose length moves the
        // payload through every length modulo 3.
        nlohmann::json subject = Subject(12, user, "k");
        // Six equal bytes in a row hold a whole group of three wherever the group boundaries fall.
        // Three "~" encode to "fn5-" and three "?" to "Pz8_", so both special characters appear
        // whatever text stands before the filler.
        subject["filler"] = "~~~~~~??????" + std::string(user.size() % 3, 'x');
        const std::string payloadText = nlohmann::json{{"sub", subject.dump()}}.dump();
        const std::string token = MakeTokenWithPayload(payloadText);
        // Cuts the text between the first and the last dot. For "h.abc.s" the dots are at 1 and 5,
        // so the cut starts at 2 and takes 5 - 1 - 1 = 3 characters, "abc".
        const std::string payload = token.substr(token.find('.') + 1, token.rfind('.') - token.find('.') - 1);
        // The encoder must write no padding, or the loop would not be testing unpadded payloads at
        // all.
        ASSERT_EQ(payload.find('='), std::string::npos);
        remainders.insert(payloadText.size() % 3);
        sawDash = sawDash || payload.find('-') != std::string::npos;
        sawUnderscore = sawUnderscore || payload.find('_') != std::string::npos;

        SCOPED_TRACE(user);
        auto req = Live({{"Authorization", "Bearer " + token}});
        EXPECT_EQ(TMakeDadosCompetencia::xvDadosCompetencia(req).Fuser, user);
    }
    // These three checks are about the test data and not the builder: the length of the encoded
    // user also moves the payload's length, so the coverage is measured and not assumed.
    EXPECT_EQ(remainders.size(), 3u) << "every payload length modulo 3 was tried";
    EXPECT_TRUE(sawDash);
    EXPECT_TRUE(sawUnderscore);

    // Padding, when a client sends it, is accepted too.
    std::string padded = TTextCodec::EncodeBase64Url(nlohmann::json{{"sub", Subject(12, "ab", "k").dump()}}.dump());
    while (padded.size() % 4) padded += '=';
    // The first and last segments are single letters, since only the middle one has to be readable
    // for the subject to be found.
    auto req = Live({{"Authorization", "Bearer h." + padded + ".s"}});
    EXPECT_EQ(TMakeDadosCompetencia::xvDadosCompetencia(req).Fuser, "ab");
}

TEST(RequestContextLive, TheRootPathGivesTheEmptyContextAndWritesNothingBack) {
    auto req = Live({{"Authorization", kBearer}, {"entidade", "7"}}, "/");
    EXPECT_EQ(Describe(TMakeDadosCompetencia::xvDadosCompetencia(req)), kEmptyContext);
    // On other paths the id is written back even when it is 0, so a missing header shows that the
    // root path returns before that step.
    EXPECT_FALSE(req.Headers().ContainsKey("idusuario"));
}

// Numeric headers, origin system and access kind: the live and the snapshot builders differ.
struct TNumberCase {
    // A value such as "05/2024" separates the two builders. The live one wants an integer and
    // falls to 0; the snapshot one drops the slash and reads the digits 052024, which is 52024.
    std::optional<std::string> value;
    int live;
    int snapshot;
};

TEST(RequestContextBuilders, NumericHeadersAreIntegersLiveAndDigitsOnlyFromASnapshot) {
    const std::vector<TNumberCase> cases = {
        {"202405", 202405, 202405},
        {"05/2024", 0, 52024},
        {"abc", 0, 0},
        {"", 0, 0},
        {std::nullopt, 0, 0},
    };
    for (const char* header : {"competencia", "exercicio", "entidade"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(header) + "=" + c.value.value_or("<absent>"));
            std::map<std::string, std::string> headers;
            if (c.value) headers[header] = *c.value;
            auto req = Live(headers);
            // The snapshot is taken before the live build, because that build writes idusuario
            // into the request's headers.
            TRequestContent snap(&req);
            auto live = TMakeDadosCompetencia::xvDadosCompetencia(req);
            auto fromSnap = TMakeDadosCompetencia::XvDadosCompetenciaRequest(snap);
            // Picks the member that belongs to the header under test, so that one table of values
            // serves the three headers.
            auto field = [&](const TXvDadosCompetencia& x) {
                return std::string(header) == "competencia" ? x.Fcompetencia
                       : std::string(header) == "exercicio" ? x.Fexercicio
                                                             : x.Fentidade;
            };
            EXPECT_EQ(field(live), c.live);
            EXPECT_EQ(field(fromSnap), c.snapshot);
        }
    }
}

// A live request without a usable origin gets 1, and an access kind that is blank or unknown
// becomes acWeb. The known kind is matched without regard to case.
TEST(RequestContextBuilders, OriginSystemAndAccessKindComeFromALiveRequestOnly) {
    struct TCase {
        std::map<std::string, std::string> headers;
        int origin;
        TAccessConnection access;
    };
    const std::vector<TCase> cases = {
        {{}, 1, TAccessConnection::acWeb},
        {{{"idsistemaorigem", "5"}}, 5, TAccessConnection::acWeb},
        {{{"idsistemaorigem", "x"}}, 1, TAccessConnection::acWeb},
        {{{"idsistemaorigem", ""}}, 1, TAccessConnection::acWeb},
        {{{"AccessConnection", "acIntranet"}}, 1, TAccessConnection::acIntranet},
        {{{"accessconnection", "ACINTRANET"}}, 1, TAccessConnection::acIntranet},
        {{{"AccessConnection", "ACWEB"}}, 1, TAccessConnection::acWeb},
        {{{"AccessConnection", ""}}, 1, TAccessConnection::acWeb},
        {{{"AccessConnection", "   "}}, 1, TAccessConnection::acWeb},
        {{{"AccessConnection", "outro"}}, 1, TAccessConnection::acWeb},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const auto& [k, v] : c.headers) trace += k + "=\"" + v + "\" ";
        SCOPED_TRACE(trace);
        auto req = Live(c.headers);
        TRequestContent snap(&req);
        auto live = TMakeDadosCompetencia::xvDadosCompetencia(req);
        EXPECT_EQ(live.FidSistemaOrigem, c.origin);
        EXPECT_EQ(live.FAccessConnection, c.access);
        auto fromSnap = TMakeDadosCompetencia::XvDadosCompetenciaRequest(snap);
        // A snapshot gives 0 and not the live default of 1. Later tests rely on this difference to
        // tell which builder made a context.
        EXPECT_EQ(fromSnap.FidSistemaOrigem, 0);
        EXPECT_EQ(fromSnap.FAccessConnection, TAccessConnection::acWeb);
    }
}

TEST(RequestContextSnapshot, ReadsTheTokenAndUserIdAndWritesNothingBack) {
    auto req = Live({{"Authorization", kBearer}, {"Entidade", "7"}});
    TRequestContent snap(&req);
    auto c = TMakeDadosCompetencia::XvDadosCompetenciaRequest(snap);
    EXPECT_EQ(c.Fidusuario, 12);
    EXPECT_EQ(c.Fuser, "joao");
    EXPECT_EQ(c.Fkey, "S3nh@Forte");
    EXPECT_EQ(c.Ftoken, kBearer);
    EXPECT_EQ(c.Fentidade, 7);
    // Unlike the live build, this one leaves the headers as they were, although it resolved the id
    // to 12.
    EXPECT_FALSE(snap.header.ContainsKey("idusuario"));

    snap.header.AddOrSetValue("idusuario", "57");
    EXPECT_EQ(TMakeDadosCompetencia::XvDadosCompetenciaRequest(snap).Fidusuario, 57);
}

// ---- GetDadosCompetencia and the request-local store ----

TEST(GetDadosCompetencia, OutsideAStoreEveryCallBuildsAnew) {
    // A store left open by an earlier test would answer with its own context, so the premise is
    // checked first.
    ASSERT_FALSE(TAsyncLocalStorage::HasStore());
    auto req = Live({{"entidade", "7"}});
    EXPECT_EQ(GetDadosCompetencia(req).Fentidade, 7);
    // Changing the header between two calls shows that nothing was remembered from the first one.
    req.Headers().AddOrSetValue("entidade", "8");
    EXPECT_EQ(GetDadosCompetencia(req).Fentidade, 8);

    TRequestContent snap(&req);
    auto fromSnap = GetDadosCompetencia(snap);
    EXPECT_EQ(fromSnap.Fentidade, 8);
    EXPECT_EQ(fromSnap.FidSistemaOrigem, 0);

    EXPECT_EQ(Describe(GetDadosCompetencia(nullptr)), kEmptyContext);
}

TEST(GetDadosCompetencia, WithinARequestTheFirstContextIsStoredAndReturnedToLaterCallers) {
    auto req = Live({{"Authorization", kBearer}, {"entidade", "7"}, {"AccessConnection", "acintranet"}});
    // Built for itself, this request would give entity 99 and user 5, so a later caller that
    // ignored the stored context would be noticed.
    auto other = Live({{"entidade", "99"}, {"idusuario", "5"}});
    TRequestContent otherSnap(&other);
    {
        // The store lives as long as this object. The closing brace ends it, which is why the call
        // after the block builds anew.
        TAsyncLocalStorage::TScope scope;
        const auto first = GetDadosCompetencia(req);
        EXPECT_EQ(first.Fentidade, 7);
        EXPECT_EQ(first.Fidusuario, 12);

        TXvDadosCompetencia stored;
        // The key and the type must both match what GetDadosCompetencia stores; renaming the key
        // there means changing it here and in the test below.
        ASSERT_TRUE(TAsyncLocalStorage::TryGet("xv-dados-competencia", stored));
        EXPECT_EQ(Describe(stored), Describe(first));

        // Later callers get the stored copy, whatever they pass and whatever the headers say now.
        req.Headers().AddOrSetValue("entidade", "8");
        EXPECT_EQ(Describe(GetDadosCompetencia(req)), Describe(first));
        EXPECT_EQ(Describe(GetDadosCompetencia(otherSnap)), Describe(first));
        EXPECT_EQ(Describe(GetDadosCompetencia(nullptr)), Describe(first));
    }
    // The store went with the request.
    EXPECT_EQ(GetDadosCompetencia(req).Fentidade, 8);
}

// The first context wins even when it holds less than a later caller could have built. Here the
// header says origin 4, yet a snapshot that comes first fixes it at 0 for the whole request.
TEST(GetDadosCompetencia, AContextBuiltFromASnapshotOrTheRootPathIsWhatTheRequestKeeps) {
    auto req = Live({{"Authorization", kBearer}, {"idsistemaorigem", "4"}});
    {
        TAsyncLocalStorage::TScope scope;
        TRequestContent snap(&req);
        EXPECT_EQ(GetDadosCompetencia(snap).FidSistemaOrigem, 0);
        EXPECT_EQ(GetDadosCompetencia(req).FidSistemaOrigem, 0);
    }
    {
        TAsyncLocalStorage::TScope scope;
        auto root = Live({{"Authorization", kBearer}}, "/");
        // An empty context is stored like any other, so the following caller gets it too, in spite
        // of its own path and token.
        EXPECT_EQ(Describe(GetDadosCompetencia(root)), kEmptyContext);
        EXPECT_EQ(Describe(GetDadosCompetencia(req)), kEmptyContext);
    }
    {
        TAsyncLocalStorage::TScope scope;
        EXPECT_EQ(Describe(GetDadosCompetencia(nullptr)), kEmptyContext);
        TXvDadosCompetencia stored;
        // Even a null request leaves an entry in the store, and the call after it finds that entry
        // instead of building from a real request.
        EXPECT_TRUE(TAsyncLocalStorage::TryGet("xv-dados-competencia", stored));
        EXPECT_EQ(Describe(GetDadosCompetencia(req)), kEmptyContext);
    }
}

// ---- XvAuthorizationMiddleware ----

TEST(XvAuthorizationMiddleware, CopiesXvauthorizationIntoAuthorizationAndAlwaysCallsNext) {
    struct TCase {
        const char* name;
        std::map<std::string, std::string> headers;
        // No value means that the header must be absent afterwards, not present and empty.
        std::optional<std::string> authorization;
    };
    const std::vector<TCase> cases = {
        {"only Xvauthorization", {{"Xvauthorization", kBearer}}, kBearer},
        {"both: Xvauthorization replaces", {{"xvauthorization", kBearer}, {"Authorization", "Basic abc"}}, kBearer},
        {"only Authorization: untouched", {{"Authorization", "Basic abc"}}, "Basic abc"},
        {"neither", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto req = Live(c.headers);
        THorseResponse res;
        int nextCalls = 0;
        XvAuthorizationMiddleware(req, res, [&nextCalls] { ++nextCalls; });
        EXPECT_EQ(nextCalls, 1);
        std::string value;
        // The presence of the header is compared first, so the case with neither header fails if
        // the middleware creates an empty Authorization.
        EXPECT_EQ(req.Headers().TryGetValue("AUTHORIZATION", value), c.authorization.has_value());
        if (c.authorization) {
            EXPECT_EQ(value, *c.authorization);
        }
        // The middleware leaves the response as it found it; the handler behind it decides the
        // answer.
        EXPECT_EQ(res.Status(), 200);
        EXPECT_EQ(res.Body(), "");
    }
}

TEST(XvAuthorizationMiddleware, ATokenSentAsXvauthorizationReachesTheContext) {
    auto req = Live({{"Xvauthorization", kBearer}});
    THorseResponse res;
    // The middleware has to run before the context is built, because the builder reads the token
    // from Authorization.
    XvAuthorizationMiddleware(req, res, [] {});
    auto c = TMakeDadosCompetencia::xvDadosCompetencia(req);
    EXPECT_EQ(c.Fuser, "joao");
    EXPECT_EQ(c.Fidusuario, 12);
}

}  // namespace
