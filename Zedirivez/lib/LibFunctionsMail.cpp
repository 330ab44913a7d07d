// E-mail of TLibFunctions: sending a message through the SMTP settings and the address check.
#include "Zedirivez/lib/LibFunctionsMail.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "platform/text/TextUtil.h"

#include "Zedirivez/lib/ServerConfig.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <resolv.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

using platform::text::IsBlank;
using platform::text::Trim;

namespace {

// Sends an HTML message with optional files over SMTP through libcurl, after a DNS query on the
// recipient's domain. SendEmail fills blank settings from TMailSettings, builds the recipient
// list, the headers and the MIME parts, and sets them on the handle; ValidaDNS then decides
// whether the transfer starts. The lists and the MIME tree are owned by guards that live to the
// end of SendEmail, because the handle only points to them. A refused address and a failed
// transfer both return false, but only the latter is logged.
std::vector<std::string> SplitAt(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    for (std::string item; std::getline(ss, item, sep);) out.push_back(item);
    return out;
}

}  // namespace

bool TLibFunctions::ValidaDNS(const std::string& AParam) {
    try {
        size_t at = AParam.find('@');
        if (at == std::string::npos) return false;
        std::string host = "www." + Trim(AParam.substr(at + 1));
        struct __res_state state;
        std::memset(&state, 0, sizeof state);
        if (res_ninit(&state) != 0) return false;
        in_addr addr{};
        // Puts the configured server in place of those res_ninit read from the system. If the
        // setting is not an IPv4 address, the system's servers stay in use.
        if (inet_pton(AF_INET, TMailSettings::DnsResolver.c_str(), &addr) == 1) {
            state.nscount = 1;
            state.nsaddr_list[0].sin_family = AF_INET;
            state.nsaddr_list[0].sin_addr = addr;
            state.nsaddr_list[0].sin_port = htons(53);
        }
        // Short limits, two seconds and one try, because SendEmail waits for this answer.
        state.retrans = 2;
        state.retry = 1;
        unsigned char answer[4096];
        int len = res_nquery(&state, host.c_str(), ns_c_in, ns_t_a, answer, sizeof answer);
        // Closed before the length is looked at, so that the failing paths below release the
        // resolver state too.
        res_nclose(&state);
        if (len <= 0) return false;
        ns_msg msg;
        if (ns_initparse(answer, len, &msg) != 0) return false;
        return ns_msg_count(msg, ns_s_an) > 0;
    } catch (...) {
        return false;
    }
}

bool TLibFunctions::SendEmail(const TSendEmailParams& AParams) {
    // Declared before the other guards and so destroyed last, after the lists and MIME parts
    // attached to it.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return false;
    CURL* c = curl.get();
    // The sender is the configured one in both the envelope and the From header; the caller's
    // EmailFrom appears only as Reply-To.
    const std::string sender = TMailSettings::DefaultSender;
    const std::string host = IsBlank(AParams.IdSMTPHost) ? TMailSettings::SmtpHost : AParams.IdSMTPHost;
    const int port = AParams.IdSMTPPort > 0 ? AParams.IdSMTPPort : 587;
    // Without a user name the sender's address is the login.
    const std::string user = IsBlank(AParams.IdSMTPUsername) ? sender : AParams.IdSMTPUsername;
    const std::string password = IsBlank(AParams.IdSMTPPassword) ? TMailSettings::SmtpPassword : AParams.IdSMTPPassword;

    curl_slist* recipients = nullptr;
    // Blank entries are skipped, so "a@x;;b@y" gives two recipients. curl_slist_append copies the
    // string, which lets the trimmed temporary go at once.
    for (auto& to : SplitAt(AParams.EmailTo, ';'))
        if (!IsBlank(to)) recipients = curl_slist_append(recipients, Trim(to).c_str());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcptGuard(recipients, curl_slist_free_all);

    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, ("From: " + AParams.NameFrom + " <" + sender + ">").c_str());
    headers = curl_slist_append(headers, ("To: " + AParams.EmailTo).c_str());
    headers = curl_slist_append(headers, ("Reply-To: " + AParams.EmailFrom).c_str());
    headers = curl_slist_append(headers, ("Subject: " + AParams.Subject).c_str());
    if (AParams.ConfirmReceive && !IsBlank(AParams.ConfirmAddress)) {
        std::string name = IsBlank(AParams.ConfirmMessage) ? "Confirmação de recebimento do e-email" : AParams.ConfirmMessage;
        headers = curl_slist_append(headers, ("Disposition-Notification-To: " + name + " <" + AParams.ConfirmAddress + ">").c_str());
    }
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerGuard(headers, curl_slist_free_all);

    curl_mime* mime = curl_mime_init(c);
    std::unique_ptr<curl_mime, decltype(&curl_mime_free)> mimeGuard(mime, curl_mime_free);
    curl_mimepart* html = curl_mime_addpart(mime);
    // The body is read up to its first NUL byte and copied into the part.
    curl_mime_data(html, AParams.Mensage.c_str(), CURL_ZERO_TERMINATED);
    curl_mime_type(html, "text/html; charset=UTF-8");
    for (auto& raw : SplitAt(AParams.files, ';')) {
        std::string item = Trim(raw);
        // Unlike in the recipient list, a blank entry ends the list: "a.pdf;;b.pdf" attaches a.pdf
        // only.
        if (item.empty()) break;
        // A leading '!' marks an image shown inside the message: "!logo.png" is sent as image/png
        // with the Content-ID <logo.png>, which the HTML can refer to as cid:logo.png.
        bool inline_ = item[0] == '!';
        std::string file = inline_ ? item.substr(1) : item;
        std::error_code ec;
        // A missing file is passed over and the message goes out without it.
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        curl_mimepart* part = curl_mime_addpart(mime);
        curl_mime_filedata(part, file.c_str());
        std::string name = std::filesystem::path(file).filename().string();
        if (inline_) {
            std::string ext = std::filesystem::path(file).extension().string();
            if (!ext.empty()) ext.erase(0, 1);
            curl_mime_type(part, ("image/" + ext).c_str());
            curl_slist* ph = curl_slist_append(nullptr, ("Content-ID: <" + name + ">").c_str());
            // The last argument hands the list to the part, which frees it; a guard here would
            // free it twice.
            curl_mime_headers(part, ph, 1);
        } else {
            curl_mime_encoder(part, "base64");
        }
    }

    std::string url = "smtp://" + host + ":" + std::to_string(port);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Requires TLS: the transfer fails if the server does not offer the upgrade, before the login
    // is sent.
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, ("<" + sender + ">").c_str());
    // libcurl copies string options but not lists, so recipients, headers and mime must stay alive
    // until the transfer ends.
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 30000L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 120000L);
    // Keeps libcurl from using signals for its timeouts, which matters in a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    if (!ValidaDNS(AParams.EmailTo)) return false;
    CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        PrintLogs(Tlogs{"[TLibFunctions.SendEmail]", curl_easy_strerror(rc)}, true);
        return false;
    }
    return true;
}
