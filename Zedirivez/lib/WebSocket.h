// TXvSocket: the client of the messaging hub on this machine (plain HTTP on loopback). One client per
// process, created by TVars::getXvScokect; it registers the server once so that the hub knows its name,
// system, entity and callback route.
#pragma once

#include <atomic>
#include <functional>
#include <string>

class TXvSocket {
public:
    using TonLoginfo = std::function<void(const std::string&)>;

    TXvSocket(int ACodigoSac, int ACodSistema, int AEntidade, const std::string& AUser, int ACallbackPort,
              const std::string& ACallBackToute, int AinternalEntity);

    // Registers with the hub unless already registered; failures are logged and retried on the next post.
    void registerSocket();
    bool Registered() const { return FRegistred; }
    const std::string& User() const { return Fuser; }
    int Entidade() const { return Fentidade; }
    // The registration document: registerName, registerSystem, registerEntity, registerPort,
    // callbackRoute, callbackMethod.
    std::string RegistrationJson() const;

    TonLoginfo onLoginfo;

private:
    void Log(const std::string& text) const {
        if (onLoginfo) onLoginfo(text);
    }

    int FCodSistema;
    int Fentidade;
    std::string Fuser;
    int FCallbackPort;
    std::string FcallbackRoute;
    std::atomic<bool> FRegistred{false};
};
