// TXvSocket: the client of the messaging hub on this machine (plain HTTP on loopback). One client per
// process, created by TVars::getXvScokect; it registers the server once so that the hub knows its name,
// system, entity and callback route, and posts one JSON document per message with a bounded retry.
//
// The hub expects its client key (TServerSettings::HubClientKey) in every message; while that setting is
// empty the client neither registers nor posts, and says so once in the log. Every post has a 2 s timeout;
// a failed one is retried after a pause until ten failures in a row have been counted. Close() ends the
// pauses and the retries at once (server stop); a message sent after it is still posted once. The key
// never appears in a log line.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>

// The ordinals travel as numbers in the hub notices: the order is fixed.
enum class TtypeMessage { tmUnknow, tmPublic, tmPrivate, tmGroup, tmUser, tmGetall };
enum class TtypeProcesso { tpNone, tpLogin, tpFile, tpInfo, tpCallReport, tpCallBack, tpEnvio };
enum class TtypeInfoVariantMessage { tivNone, tivInfo, tivSucess, tivWarning, tivDanger };

// The member of that name ("tmPublic", ...), tmUnknow for any other text.
TtypeMessage TtypeMessageFromName(const std::string& AName);

// One message to the hub.
struct TSendParams {
    int32_t codSystem = 0;       // system id for "sistema": negative = the client's own, 0 = none
    int32_t InternalEntity = 0;  // sent only when above 0
    TtypeMessage typeMessage = TtypeMessage::tmUnknow;
    std::string sendTo;
    std::string body;  // JSON text or plain text
    TtypeProcesso TypeProcesso = TtypeProcesso::tpNone;
    TtypeInfoVariantMessage VariantType = TtypeInfoVariantMessage::tivNone;
    bool Owns = false;
    std::string protocol;
    std::string path;
    bool armazena = false;
    std::string alias;
    std::string prefixUser;

    // The defaults of a new message: own system, private, info process, info variant.
    void New();
};

class TXvSocket {
public:
    using TonLoginfo = std::function<void(const std::string&)>;
    using TonReceiveMessage = std::function<void(void* ASender, const std::string& AKeyValue, TtypeMessage ATtypeMessage,
                                                 const std::string& Amessage)>;

    TXvSocket(int ACodigoSac, int ACodSistema, int AEntidade, const std::string& AUser, int ACallbackPort,
              const std::string& ACallBackToute, int AinternalEntity);

    // Registers with the hub unless already registered; failures are logged and retried on the next post.
    void registerSocket();
    // Posts the message, retrying as described above; never raises. Blocks its caller while it retries: it
    // runs on the worker pool "socketSendMessage", never on a request thread.
    void SendMessage(const TSendParams& Aparams);
    // Hands one message delivered by the hub to every handler (parsed as JSON when it is JSON). Errors of a
    // handler reach the caller.
    void ReceiveMessage(const std::string& AText);
    void addReceiveMessage(const std::string& AKey, TonReceiveMessage AReceiveMessage);
    void removeReceiveMessage(const std::string& AKey);
    size_t ReceiveMessageCount() const;
    // Ends pauses and retries at once; later posts are dropped.
    void Close();

    // The message document that SendMessage posts.
    std::string MessageJson(const TSendParams& Aparams) const;
    // The registration document: registerName, registerSystem, registerEntity, registerPort,
    // callbackRoute, callbackMethod.
    std::string RegistrationJson() const;

    bool Registered() const { return FRegistred; }
    int FailureCount() const { return FcountSend; }
    const std::string& User() const { return Fuser; }
    int Entidade() const { return Fentidade; }

    TonLoginfo onLoginfo;

private:
    void Log(const std::string& text) const;
    // Whether the client has its key; logs once when it has none.
    bool HasKey();
    // One POST of the document; true for 200 or 201.
    void PostOnce(const std::string& document);
    // Waits the retry pause, or less when the client is closed.
    void Pause();

    int FCodigoSac;
    int FCodSistema;
    int Fentidade;
    std::string Fuser;
    int FCallbackPort;
    std::string FcallbackRoute;
    std::atomic<bool> FRegistred{false};
    std::atomic<int> FcountSend{0};
    std::atomic<bool> FNoKeyLogged{false};
    mutable std::mutex FHandlersMutex;
    std::map<std::string, TonReceiveMessage> FReceiveMessage;
    std::mutex FCloseMutex;
    std::condition_variable FCloseCv;
    bool FClosed = false;
};
