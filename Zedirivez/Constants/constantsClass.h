// Records shared by the server's parts: the database user handed to the application-user writer.
#pragma once

#include <cstdint>
#include <string>

struct TUserParams {
    int32_t ID = 0;
    std::string User;
    std::string password;  // a credential: never logged
    bool ativo = false;
    bool UserOrvane = false;
    std::string email;
    std::string cpf;
};

#include <utility>
#include <vector>

// One outgoing HTTP request: zero it, call New, set what is needed, send it with TLibFunctions::sendRequest.
enum class TTipoRequisicao : uint8_t { trGet, trPost, trPut, trPatch, trDelete, trDownload };

// A list of "name=value" lines.
class TNameValueList {
public:
    void Add(const std::string& name, const std::string& value) { items_.emplace_back(name, value); }
    void AddLine(const std::string& line) {
        size_t eq = line.find('=');
        items_.emplace_back(line.substr(0, eq), eq == std::string::npos ? std::string() : line.substr(eq + 1));
    }
    const std::vector<std::pair<std::string, std::string>>& Items() const { return items_; }
    size_t Count() const { return items_.size(); }
    void Clear() { items_.clear(); }

private:
    std::vector<std::pair<std::string, std::string>> items_;
};

struct TRecSendRequest {
    TTipoRequisicao TipoRequisicao = TTipoRequisicao::trGet;
    std::string BaseURL;
    std::string EndPoint;
    std::string Token;
    std::string Body;
    std::string ContentType;
    std::string Accept = "*/*";
    int32_t TimeOut = 60000;
    bool BasicAutorization = false;
    std::string BasicAutorizationUser;
    std::string BasicAutorizationPassWord;  // a credential: never logged
    bool TerminarComBarra = true;
    std::string Host;
    std::string FileName;
    std::string FilePath;
    bool EncodeHeader = true;
    // The most bytes of the peer's answer that are read (0: the transport's default); past it the call fails.
    size_t MaxAnswerBytes = 0;
    // The answer is file contents: given back as it came, without the secret masking of texts.
    bool RawAnswer = false;

    void New() { *this = TRecSendRequest(); }
    void clear() {
        FHeader.Clear();
        FParams.Clear();
        FQuery.Clear();
        FFile.clear();
    }
    void setHeaderServer(const std::string& AidSistema, const std::string& AServer) {
        FHeader.Add("sistema", AidSistema);
        FHeader.Add("server", AServer);
    }
    TNameValueList& GetHeader() { return FHeader; }
    TNameValueList& GetParams() { return FParams; }
    TNameValueList& GetQuery() { return FQuery; }
    std::string& GetFile() { return FFile; }
    // The URL the request goes to: base, "/", end point, trailing "/" kept or dropped.
    std::string BuildURL() const;

private:
    TNameValueList FHeader, FParams, FQuery;
    std::string FFile;
};

struct TRecResponse {
    int32_t StatusCode = 0;
    std::string Content;
    std::string Headers;
};

struct TSendEmailParams {
    std::string EmailTo;
    std::string EmailFrom;
    std::string NameFrom;
    std::string Subject;
    std::string Mensage;
    std::string files;
    bool ConfirmReceive = false;
    std::string ConfirmMessage;
    std::string ConfirmAddress;
    std::string IdSMTPHost;
    int32_t IdSMTPPort = 0;
    std::string IdSMTPUsername;
    std::string IdSMTPPassword;  // a credential: never logged
};
