// IServerProduct: what the server needs of the product it serves: the product's identity, its routes,
// its hooks at start, per request and at stop, and its application users. The server knows the product
// only through it: the program hands one in at start (TServerProduct::Use), before the server starts.
//
// Until one is handed in, a product without identity, routes or users stands in: its hooks do nothing,
// it knows no user (nor administrator) and writes no user row.
#pragma once

#include "Zedirivez/Constants/constantsClass.h"
#include "Zedirivez/interfaces/connection.h"
#include "platform/web/HorseTypes.h"

#include <atomic>
#include <cstdint>
#include <string>

class IServerProduct {
public:
    virtual ~IServerProduct() = default;

    // ---- identity, routes, start and stop ----
    // Sets the system's identity (TSystemIdentity: name, id, ports, update service); again when called again.
    virtual void setConfigSystem() = 0;
    // Registers the product's routes, behind the Authorization middleware.
    virtual void Registry() = 0;
    // After the server listens, and whenever a request's context (TXvDadosCompetencia) is built.
    virtual void AfterStart() = 0;
    // At stop, once the server no longer listens.
    virtual void OnDestroy() = 0;
    // The start-up's check of the command line.
    virtual void CheckParams() = 0;
    // Called by the request-id middleware for every request.
    virtual void SetRequestData(horse::THorseRequest& Req) = 0;

    // ---- application users ----
    // Whether the password is the login's (the Basic login).
    virtual bool ValidateUser(const std::string& AUserName, const std::string& APassword, IConnection& AConnection) = 0;
    // The user row of a login, which tokens are built from; Akey becomes its own inverted hex form.
    virtual IDataSetPtr ValidateDataUser(const std::string& AUserName, std::string& Akey, IConnection& AConnection) = 0;
    // An access token for the user with code AId; empty when there is none.
    virtual std::string AuthWithId(const std::string& AId, IConnection& AConnection) = 0;
    // Writes the application user row of a database login just created (when needed).
    virtual bool oncreateUser(const TUserParams& AUserParams) = 0;
    // The technicians' login, before it connects.
    virtual void DoIsUserOrvane(std::string& AUserName, std::string& APassword) = 0;
    // Whether the application user with code AUserId, whose database login is ADatabaseUser, is enabled
    // and has the administrator flag.
    virtual bool IsAdministrator(int32_t AUserId, const std::string& ADatabaseUser, IConnection& AConnection) = 0;
};

class TServerProduct {
public:
    // Hands the product in; it must live until the program ends.
    static void Use(IServerProduct& AProduct) { Current().store(&AProduct); }
    static IServerProduct& Get() { return *Current().load(); }

private:
    class TNoProduct final : public IServerProduct {
    public:
        void setConfigSystem() override {}
        void Registry() override {}
        void AfterStart() override {}
        void OnDestroy() override {}
        void CheckParams() override {}
        void SetRequestData(horse::THorseRequest&) override {}
        bool ValidateUser(const std::string&, const std::string&, IConnection&) override { return false; }
        IDataSetPtr ValidateDataUser(const std::string&, std::string&, IConnection&) override { return nullptr; }
        std::string AuthWithId(const std::string&, IConnection&) override { return std::string(); }
        bool oncreateUser(const TUserParams&) override { return false; }
        void DoIsUserOrvane(std::string&, std::string&) override {}
        bool IsAdministrator(int32_t, const std::string&, IConnection&) override { return false; }
    };

    static std::atomic<IServerProduct*>& Current() {
        static TNoProduct none;
        static std::atomic<IServerProduct*> current{&none};
        return current;
    }
};
