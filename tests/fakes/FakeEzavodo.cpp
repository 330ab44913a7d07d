/*
 * Plays eZavodo on a free local port: a login hands out a key for a unit, and other calls need
 * such a key in AUTH_TOKEN. Requests of all four methods pass through Serve, which numbers the
 * call, holds it if its path is held, chooses an answer and records it. The answers, keys and
 * recorded calls are guarded by mutex_, the holding of calls by holdMutex_ with holdCv_. The two
 * are not locked together, so a held call does not stop others from being served.
 */
#include "tests/fakes/FakeEzavodo.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace testing_support {

namespace {
// A path without its closing "/": the send end points are given with or without it.
std::string Norm(std::string path) {
    // Removes one slash at most and leaves the root path "/" whole.
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}
}  // namespace

std::string TEzavodoCall::Query(const std::string& name) const {
    auto it = query.find(name);
    return it == query.end() ? std::string() : it->second;
}

std::string TEzavodoCall::Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

TFakeEzavodo::TFakeEzavodo() {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    server_.Put(".*", handler);
    server_.Delete(".*", handler);
    // Binding before the thread starts means port_ is known when the constructor returns. The wait
    // for is_running() then lets a test connect at once and gives the destructor a running server
    // to stop.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
}

TFakeEzavodo::~TFakeEzavodo() {
    // Stopping makes listen_after_bind return, without which the join would not end.
    server_.stop();
    if (thread_.joinable()) thread_.join();
}

void TFakeEzavodo::Credentials(const std::string& codigoAcesso, const std::string& senha) {
    std::lock_guard lock(mutex_);
    codigoAcesso_ = codigoAcesso;
    senha_ = senha;
}

void TFakeEzavodo::Unit(const std::string& unit, const std::string& token) {
    std::lock_guard lock(mutex_);
    units_[unit] = token;
}

void TFakeEzavodo::FailLogins(int count, int status, const std::string& body) {
    std::lock_guard lock(mutex_);
    // Each login uses up one failure before its credentials are looked at: with a count of 2, the
    // third login is judged normally.
    loginFailures_ = count;
    loginFailure_ = {status, body};
}

void TFakeEzavodo::Answer(const std::string& path, int status, const std::string& body, bool once) {
    std::lock_guard lock(mutex_);
    // Answers given once queue up per path and are used in order, ahead of the standing answer,
    // which a later call replaces.
    if (once) onceAnswers_[Norm(path)].push_back({status, body});
    else answers_[Norm(path)] = {status, body};
}

void TFakeEzavodo::ExpireKeys() {
    std::lock_guard lock(mutex_);
    // Keys already handed out now get 401, but the units and credentials remain, so a new login
    // succeeds.
    keys_.clear();
}

std::vector<TEzavodoCall> TFakeEzavodo::Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<TEzavodoCall> TFakeEzavodo::Calls(const std::string& path) {
    std::lock_guard lock(mutex_);
    std::vector<TEzavodoCall> out;
    for (auto& c : calls_)
        if (Norm(c.path) == Norm(path)) out.push_back(c);
    return out;
}

void TFakeEzavodo::Clear() {
    std::lock_guard lock(mutex_);
    // Credentials, units, keys and the running numbers are kept: a client stays logged in, and
    // record numbers go on from where they were.
    calls_.clear();
    answers_.clear();
    onceAnswers_.clear();
    bodyAnswers_.clear();
    loginFailures_ = 0;
}

void TFakeEzavodo::Hold(const std::string& path) {
    std::lock_guard lock(holdMutex_);
    // The path "*" holds everything except logins. waiting_ counts the calls caught since this
    // Hold and does not go down, while holding_ counts those held at this moment; zeroing the
    // former keeps WaitHeld from reporting an earlier hold.
    held_ = Norm(path);
    waiting_ = 0;
}

void TFakeEzavodo::Release() {
    std::unique_lock lock(holdMutex_);
    // The empty path is the condition that held calls wait for. The wait below gives up holdMutex_
    // meanwhile, which they need in order to wake and finish.
    held_.clear();
    holdCv_.notify_all();
    // The calls that were held are recorded before this returns.
    holdCv_.wait_for(lock, std::chrono::seconds(10), [this] { return holding_ == 0; });
}

bool TFakeEzavodo::WaitHeldAtOnce(int count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(holdMutex_);
    return holdCv_.wait_for(lock, timeout, [this, count] { return holding_ >= count; });
}

void TFakeEzavodo::AnswerWhen(const std::string& bodyPart, int status, const std::string& body) {
    std::lock_guard lock(mutex_);
    // The parts are tried in the order they were added and the first one found in the body wins,
    // before any answer set by path.
    bodyAnswers_.push_back({bodyPart, {status, body}});
}

bool TFakeEzavodo::WaitHeld(std::chrono::milliseconds timeout) {
    std::unique_lock lock(holdMutex_);
    return holdCv_.wait_for(lock, timeout, [this] { return waiting_ > 0; });
}

void TFakeEzavodo::Serve(const httplib::Request& req, httplib::Response& res) {
    int arrival = 0;
    {
        std::lock_guard lock(mutex_);
        // Numbered before any holding, because calls_ is in order of completion: a held call with
        // arrival 1 can be recorded after arrival 2.
        arrival = ++arrivals_;
    }
    bool held = false;
    {
        std::unique_lock hold(holdMutex_);
        if (!held_.empty() && (held_ == "*" ? req.path != "/autenticacao/login" : Norm(req.path) == held_)) {
            held = true;
            ++waiting_;
            ++holding_;
            holdCv_.notify_all();
            // The limit keeps a test without a Release from hanging; after it the call is answered
            // as usual.
            holdCv_.wait_for(hold, std::chrono::seconds(30), [this] { return held_.empty(); });
        }
    }
    // Declared before the lock on mutex_, so it is destroyed after that lock is released and the
    // call is recorded, on the early return of a login too. Release can therefore take holding_ ==
    // 0 to mean that the held calls are in calls_.
    struct TRecorded {
        TFakeEzavodo& fake;
        bool held;
        ~TRecorded() {
            if (!held) return;
            std::lock_guard hold(fake.holdMutex_);
            --fake.holding_;
            fake.holdCv_.notify_all();
        }
    } recorded{*this, held};
    std::lock_guard lock(mutex_);
    TEzavodoCall call{req.method, req.path, {}, req.headers, req.body, {}, arrival};
    for (auto& [name, value] : req.params) call.query.emplace(name, value);
    if (req.path == "/autenticacao/login") {
        const std::string unit = call.Query("codigoUg");
        auto known = units_.find(unit);
        if (loginFailures_ > 0) {
            --loginFailures_;
            res.status = loginFailure_.status;
            res.set_content(loginFailure_.body, "text/plain");
        } else if (req.method != "POST" || call.Header("codigoAcesso") != codigoAcesso_ ||
                   call.Header("senha") != senha_ || known == units_.end() ||
                   call.Query("tokenAmbiente") != known->second) {
            // A wrong method, access code, password, unit or token all get this same answer.
            res.status = 401;
            res.set_content(R"({"mensagem":"Credenciais inválidas"})", "application/json");
        } else {
            // The counter makes each key new, such as chave-42-1 and then chave-42-2 for unit 42.
            // A new login does not cancel the unit's earlier keys.
            const std::string key = "chave-" + unit + "-" + std::to_string(++keyCount_);
            keys_[key] = unit;
            nlohmann::ordered_json answer = {{"authToken", "auth-" + key}, {"chave", key},
                                             {"nomeUsuario", "Usuario " + unit}, {"ug", unit}};
            res.status = 200;
            res.set_content(answer.dump(), "application/json");
        }
        calls_.push_back(std::move(call));
        return;
    }
    auto key = keys_.find(call.Header("AUTH_TOKEN"));
    if (key == keys_.end()) {
        res.status = 401;
        res.set_content(R"({"mensagem":"Chave expirada"})", "application/json");
    } else {
        // Set only for a valid key, so a recorded call shows which unit it was made for.
        call.keyUnit = key->second;
        TAnswer answer;
        auto byBody = std::find_if(bodyAnswers_.begin(), bodyAnswers_.end(),
                                   [&req](const auto& when) { return req.body.find(when.first) != std::string::npos; });
        if (byBody != bodyAnswers_.end()) {
            answer = byBody->second;
        } else if (auto once = onceAnswers_.find(Norm(req.path)); once != onceAnswers_.end() && !once->second.empty()) {
            answer = once->second.front();
            // A used-up queue stays in the map, so the condition above also checks for an empty
            // one and lets the standing answer take over.
            once->second.pop_front();
        } else if (auto set = answers_.find(Norm(req.path)); set != answers_.end()) {
            answer = set->second;
        } else if (const std::string p = Norm(req.path);
                   p.size() >= 13 && p.compare(p.size() - 13, 13, "/iniciarEnvio") == 0) {
            // The suffix is 13 characters long, and the size check keeps p.size() - 13 from
            // wrapping round on a shorter path. The first package is PCT-1.
            answer = {200, nlohmann::ordered_json{{"chavePacote", "PCT-" + std::to_string(++packages_)}}.dump()};
        } else {
            // Raised once before use, so both fields carry the same number: REG-1 with 1 for the
            // first record, accepted without restrictions.
            ++records_;
            answer = {200, nlohmann::ordered_json{{"codigoRegistroInformacao", "REG-" + std::to_string(records_)},
                                                  {"idRemessaOnline", records_},
                                                  {"restricoesCONs", nlohmann::ordered_json::array()}}
                               .dump()};
        }
        res.status = answer.status;
        res.set_content(answer.body, "application/json");
    }
    calls_.push_back(std::move(call));
}

}  // namespace testing_support
