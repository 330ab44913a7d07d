/*
 * Sends log entries to the log service and reads, updates or deletes them there, as JSON over
 * HTTP. The constructor settles the file name once, and each request carries it as "FILENAME", so
 * one object works on one log file. The public calls build a body, pass it to Post and judge the
 * status themselves. Post lets exceptions through, and each of those calls catches them, so a new
 * call needs its own try block.
 */
#include "Zedirivez/lib/LocalStorage.h"
#include "platform/text/TextUtil.h"

#include "Zedirivez/lib/LibFunctionsFiles.h"
#include "Zedirivez/lib/LibFunctionsJson.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/http/HttpClient.h"

#include <filesystem>

using platform::text::IsBlank;
using platform::text::Trim;

using json = nlohmann::ordered_json;

TLocalStorage::TLocalStorage(std::string& AFileName) {
    if (IsBlank(AFileName)) AFileName = TLibFunctions::GetExePath() + "sdb\\sfb3.xdb";
    std::filesystem::path local(TServerPlaces::ToLocalPath(AFileName));
    // The error code overloads keep a folder that cannot be created from throwing out of the
    // constructor.
    std::error_code ec;
    if (local.has_parent_path() && !std::filesystem::exists(local.parent_path(), ec))
        std::filesystem::create_directories(local.parent_path(), ec);
    std::string trimmed = Trim(AFileName);
    // The test looks at the last character of the whole name, so the default "sfb3.xdb" ends as
    // "sfb3.xdb3".
    if (trimmed.empty() || trimmed.back() != '3') AFileName += "3";
    FFileName = AFileName;
}

long TLocalStorage::Post(const std::string& path, const json& body, std::string* answer) {
    platform::THttpRequest req;
    req.method = "POST";
    req.url = "http://" + TServerSettings::LogServiceHost + ":" + std::to_string(TServerSettings::LogServicePort) + path;
    req.headers = {{"Accept-Encoding", "gzip"}, {"Content-Type", "application/json"}, {"Accept", "*/*"}};
    // Bytes that are not valid UTF-8 become replacement characters; a strict dump would throw and
    // the entry would be lost.
    req.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
    // A stop under way shortens it (a hanging log service holds no stop).
    req.timeoutMs = TLibFunctions::LogPostTimeoutMs(2000);
    auto res = platform::THttpClient::Send(req);
    if (answer) *answer = std::move(res.body);
    return res.status;
}

std::string TLocalStorage::add(const std::string& Atitle, const std::string& AContent, int AStatus) {
    // The id is made on this side, so add can return it without reading the service's answer.
    std::string id = TLibFunctions::NewGUID();
    try {
        json body;
        body["FILENAME"] = FFileName;
        body["INTERNAL_ID"] = id;
        body["TITLE"] = Atitle;
        body["CONTENT"] = AContent;
        body["STATUS"] = AStatus;
        Post("/nimbrel/logs", body, nullptr);
    } catch (const std::exception& e) {
        // The content is printed with the error, so the text of an entry that was not sent can
        // still be read.
        TLibFunctions::printMemo("[TLocalStorage.add]=>" + std::string(e.what()) + " ||| " + AContent, "", false);
    }
    return id;
}

platform::db::TMemDataSet TLocalStorage::Get(const std::string& Atitle) {
    platform::db::TMemDataSet rows;
    try {
        json body;
        body["FILENAME"] = FFileName;
        body["TITLE"] = Atitle;
        std::string answer;
        long status = Post("/nimbrel/logs/get", body, &answer);
        if (status == 200 || status == 201) TLibFunctions::JsonToDataSet(json::parse(answer), rows, true);
    } catch (const std::exception& e) {
        // An import that fails midway may leave rows or fields behind; clearing them gives the
        // caller an empty result.
        rows.Clear();
        TLibFunctions::printMemo("[TLocalStorage.add]=>" + std::string(e.what()), "", false);
    }
    return rows;
}

bool TLocalStorage::Remove(const std::string& AInternalId) {
    try {
        json body;
        body["FILENAME"] = FFileName;
        body["INTERNAL_ID"] = AInternalId;
        long status = Post("/nimbrel/logs/delete", body, nullptr);
        // A refusal by status gives false without a message; only an exception is printed.
        return status == 200 || status == 201;
    } catch (const std::exception& e) {
        TLibFunctions::printMemo("[TTypeLocalStorage.Remove=>" + std::string(e.what()), "", false);
        return false;
    }
}

bool TLocalStorage::update(const std::string& AInternalId, int AStatus) {
    try {
        json body;
        body["FILENAME"] = FFileName;
        body["INTERNAL_ID"] = AInternalId;
        body["STATUS"] = AStatus;
        long status = Post("/nimbrel/logs/update", body, nullptr);
        return status == 200 || status == 201;
    } catch (const std::exception& e) {
        TLibFunctions::printMemo("TTypeLocalStorage.update=>" + std::string(e.what()), "", false);
        return false;
    }
}
