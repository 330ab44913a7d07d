#include "Zedirivez/lib/WebSocket.h"

#include "Zedirivez/Constants/constantsClass.h"
#include "Zedirivez/lib/LibFunctionsHttp.h"
#include "Zedirivez/lib/ServerConfig.h"

#include <nlohmann/json.hpp>

TXvSocket::TXvSocket(int, int ACodSistema, int AEntidade, const std::string& AUser, int ACallbackPort,
                     const std::string& ACallBackToute, int)
    : FCodSistema(ACodSistema),
      Fentidade(AEntidade),
      Fuser(AUser),
      FCallbackPort(ACallbackPort),
      FcallbackRoute(ACallBackToute) {}

std::string TXvSocket::RegistrationJson() const {
    nlohmann::ordered_json doc;
    doc["registerName"] = Fuser;
    doc["registerSystem"] = FCodSistema;
    doc["registerEntity"] = Fentidade;
    doc["registerPort"] = FCallbackPort;
    doc["callbackRoute"] = FcallbackRoute;
    doc["callbackMethod"] = "POST";
    return doc.dump();
}

void TXvSocket::registerSocket() {
    if (FRegistred) return;
    try {
        TRecSendRequest req;
        req.New();
        req.TipoRequisicao = TTipoRequisicao::trPost;
        req.BaseURL = "http://" + TServerSettings::HubHost + ":" + std::to_string(TServerSettings::HubPort);
        req.EndPoint = "/register";
        req.TerminarComBarra = false;
        req.ContentType = "application/json";
        req.Accept = "*/*";
        req.TimeOut = 2000;
        req.Body = RegistrationJson();
        TRecResponse res = TLibFunctions::sendRequest(req);
        if (res.StatusCode == 200 || res.StatusCode == 201 || res.StatusCode == 400) {
            Log("Servidor registrado com o concentrador de socket");
            FRegistred = true;
        } else {
            throw std::runtime_error(res.Content);
        }
    } catch (const std::exception& e) {
        Log(std::string("TXvSocket.registerSocket: ") + e.what());
    }
}
