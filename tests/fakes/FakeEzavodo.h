// A fake eZavodo service on 127.0.0.1 for tests, from what the server speaks to it:
//   - POST /autenticacao/login?codigoUg=<unit>&tokenAmbiente=<token>, headers "codigoAcesso" and "senha":
//     200 with a login answer whose "chave" is a new key of that unit, when the access code, password and the
//     unit's token are the ones set with Credentials and Unit; 401 otherwise (or what FailLogins says);
//   - every other path: 401 unless the header "AUTH_TOKEN" holds a key that is still valid (ExpireKeys ends
//     them all); then the answer set for the path (Answer, optionally for one call only), by default an
//     accepted record {"codigoRegistroInformacao": "REG-<n>", "idRemessaOnline": <n>, "restricoesCONs": []}.
//   - the partial-send handshake of the personnel acts: a path ending in "/iniciarEnvio" answers a new package
//     key {"chavePacote": "PCT-<n>"} by default; the parts ("enviarParcial", with ?chavePacote=), the finish
//     ("finalizarEnvio") and the cancellation ("cancelarEnvioParcial?chavePacote=") answer as any send does.
// Paths of the send end points match with or without their closing "/"; the login's path is exact.
// Hold(path) makes calls to that path (every path but the login's for "*") wait, without answering, until
// Release, which returns once they are recorded; WaitHeld waits for one. Every request is recorded whole (method, path, query, headers, body as received, the key's unit) so tests
// compare what the server sent byte for byte.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct TEzavodoCall {
    std::string method;
    std::string path;
    std::multimap<std::string, std::string> query;
    httplib::Headers headers;
    std::string body;
    std::string keyUnit;  // the unit whose key came in AUTH_TOKEN (empty: no valid key)
    int arrival = 0;      // the order in which the calls arrived (a held call is recorded once answered)

    std::string Query(const std::string& name) const;
    std::string Header(const std::string& name) const;
};

class TFakeEzavodo {
public:
    TFakeEzavodo();
    ~TFakeEzavodo();

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

    void Credentials(const std::string& codigoAcesso, const std::string& senha);
    // The token eZavodo accepts at login for a unit.
    void Unit(const std::string& unit, const std::string& token);
    // The next `count` logins answer this status and body.
    void FailLogins(int count, int status, const std::string& body);
    // The answer for a path: every call, or only the next one (then the default again).
    void Answer(const std::string& path, int status, const std::string& body, bool once = false);
    // Every key issued so far stops being valid.
    void ExpireKeys();

    // A call (not a login) whose body holds `bodyPart` answers this status and body.
    void AnswerWhen(const std::string& bodyPart, int status, const std::string& body);

    void Hold(const std::string& path);
    void Release();
    bool WaitHeld(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits until `count` calls are held at once.
    bool WaitHeldAtOnce(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    std::vector<TEzavodoCall> Calls();
    std::vector<TEzavodoCall> Calls(const std::string& path);
    size_t Logins() { return Calls("/autenticacao/login").size(); }
    void Clear();

private:
    struct TAnswer {
        int status;
        std::string body;
    };
    void Serve(const httplib::Request& req, httplib::Response& res);

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::string codigoAcesso_, senha_;
    std::map<std::string, std::string> units_;
    std::map<std::string, std::string> keys_;  // valid key -> unit
    int keyCount_ = 0, records_ = 0;
    int loginFailures_ = 0;
    TAnswer loginFailure_{500, ""};
    std::map<std::string, TAnswer> answers_;
    std::map<std::string, std::deque<TAnswer>> onceAnswers_;
    std::vector<std::pair<std::string, TAnswer>> bodyAnswers_;
    std::vector<TEzavodoCall> calls_;
    int packages_ = 0;
    int arrivals_ = 0;
    std::mutex holdMutex_;
    std::condition_variable holdCv_;
    std::string held_;
    int waiting_ = 0;
    int holding_ = 0;  // held calls not yet recorded
};

}  // namespace testing_support
