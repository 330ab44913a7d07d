// TNimbrelProduct: the HR API (src/) as the server sees it: its identity, its routes, its hooks and its
// application users. Install hands it to the server (TServerProduct); the program does so first thing at
// start, before anything of the server runs.
#pragma once

#include "Zedirivez/interfaces/product.h"

class TNimbrelProduct final : public IServerProduct {
public:
    // Hands the product to the server; calling it again changes nothing.
    static void Install();

    void setConfigSystem() override;
    void Registry() override;
    void AfterStart() override;
    void OnDestroy() override;
    void CheckParams() override;
    void SetRequestData(horse::THorseRequest& Req) override;

    bool ValidateUser(const std::string& AUserName, const std::string& APassword, IConnection& AConnection) override;
    IDataSetPtr ValidateDataUser(const std::string& AUserName, std::string& Akey, IConnection& AConnection) override;
    std::string AuthWithId(const std::string& AId, IConnection& AConnection) override;
    bool oncreateUser(const TUserParams& AUserParams) override;
    void DoIsUserOrvane(std::string& AUserName, std::string& APassword) override;
    bool IsAdministrator(int32_t AUserId, const std::string& ADatabaseUser, IConnection& AConnection) override;
};
