// TXvServer::UpdateFile: a file of the product's repository, fetched from the legacy server in parts.
#include "Zedirivez/lib/XvServer.h"

#include "Zedirivez/lib/LibFunctionsCrypt.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/text/TextUtil.h"

#include <sys/stat.h>
#include <utime.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using platform::text::Trim;
using platform::text::Upper;

namespace {

// The value of an answer {"result":["..."]}: the text between its 12-character head and 3-character tail.
std::string Cut(const std::string& answer) {
    // Cuts by position without checking the wrapping: {"result":["abc"]} has 18 characters, so 18
    // - 15 = 3 are taken from index 12. A shorter answer gives "", which callers treat as no
    // value.
    if (answer.size() < 15) return "";
    return answer.substr(12, answer.size() - 15);
}

// Two hexadecimal digits per byte; false for anything else.
bool DecodeHex(const std::string& text, std::string& out) {
    // Empty text passes and yields no bytes, so an empty part counts as received; the MD5
    // comparison in UpdateFile then decides.
    if (text.size() % 2 != 0) return false;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        // "4F" becomes 4 * 16 + 15 = 79, the letter O. Bytes are appended, so the output must
        // start empty and may be partly filled when the result is false.
        out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// "YYYYMMDDHHNNSS", a separator, the number of parts; the date as local time. False when unreadable.
bool ReadProperties(const std::string& text, time_t& date, int& parts) {
    // Sixteen is the least that holds 14 date digits, the separator and one digit of the count.
    if (text.size() < 16) return false;
    for (size_t i = 0; i < 14; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    auto num = [&](size_t at, size_t n) { return std::stoi(text.substr(at, n)); };
    std::tm tm{};
    // struct tm counts years from 1900 and months from 0: "2024" becomes 124 and "03" becomes 2.
    tm.tm_year = num(0, 4) - 1900;
    tm.tm_mon = num(4, 2) - 1;
    tm.tm_mday = num(6, 2);
    tm.tm_hour = num(8, 2);
    tm.tm_min = num(10, 2);
    tm.tm_sec = num(12, 2);
    // Lets mktime work out whether daylight saving applied at that date.
    tm.tm_isdst = -1;
    const std::string count = Trim(text.substr(15));
    // At most six digits keep stoi in range and bound the arrays that DownloadFile sizes by this
    // count.
    if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos || count.size() > 6) return false;
    parts = std::stoi(count);
    date = std::mktime(&tm);
    // mktime returns -1 when it cannot convert. Fields out of range are carried over, not refused:
    // month 13 becomes January of the next year.
    return date > 0 && parts > 0;
}

// A file that cannot be examined gives 0 and so counts as older than any repository date.
time_t ModifiedAt(const std::string& file) {
    struct stat st {};
    return stat(file.c_str(), &st) == 0 ? st.st_mtime : 0;
}

void Log(bool print, const Tlogs& items, bool show) {
    if (print) TLibFunctions::PrintLogs(items, show);
}

// Fetches parts 1..total, several at once; the threads end before it returns. False when a part failed.
bool DownloadFile(const std::string& AServerPath, const std::string& ATarget, int ATotalPartes, bool Aprintlog) {
    Log(Aprintlog, {"Efetuando Download...", fs::path(ATarget).filename().string()}, TServerSettings::ShowLogs);
    const std::string encoded = TXvServer::EncodeParam(AServerPath);
    // One slot per part, so the bytes are joined in order whatever order they arrive in. The whole
    // file is held in memory until it is written.
    std::vector<std::string> parts(static_cast<size_t>(ATotalPartes));
    // Elements are char because vector<bool> packs its flags into shared bytes, which threads
    // could not write independently.
    std::vector<char> ok(static_cast<size_t>(ATotalPartes), 0);
    std::atomic<int> next{0};
    auto worker = [&] {
        // The atomic increment hands each number to one thread, so the slots need no lock. With 5
        // parts and 4 threads the counter ends at 9, as each thread draws one number past the end
        // before stopping.
        for (int n; (n = ++next) <= ATotalPartes;) {
            // An exception leaving a thread function would end the process. Caught per part, it
            // lets the thread go on with the next number.
            try {
                std::string answer = TXvServer::CallServerMethod("GetFile/" + std::to_string(n) + "/" + encoded, true);
                // A part may come without the JSON wrapping.
                std::string hex = Upper(answer).find("RESULT") != std::string::npos ? Cut(answer) : answer;
                std::string bytes;
                if (DecodeHex(hex, bytes)) {
                    parts[static_cast<size_t>(n - 1)] = std::move(bytes);
                    ok[static_cast<size_t>(n - 1)] = 1;
                } else {
                    TLibFunctions::PrintLogs(Tlogs{"[TXvServer.UpdateFile]", "Parte " + std::to_string(n) + " de " +
                                                   std::to_string(ATotalPartes) + " recebida sem conteúdo válido."},
                                             true);
                }
            } catch (const std::exception& e) {
                // The part stays missing, and the download is reported as failed below.
                TLibFunctions::PrintLogs(Tlogs{"[TXvServer.UpdateFile]", "Parte " + std::to_string(n) + " de " +
                                               std::to_string(ATotalPartes) + " não recebida:", e.what()},
                                         true);
            }
        }
    };
    // No more threads than parts, and at least one even if UpdateFileWorkers is set to 0: 2 parts
    // with 4 workers start 2 threads.
    const int workers = std::max(1, std::min(ATotalPartes, TXvServer::UpdateFileWorkers));
    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i) threads.emplace_back(worker);
    // The threads use this function's locals by reference, so they must end before the flags are
    // read or the function returns.
    for (auto& t : threads) t.join();
    for (char c : ok)
        if (!c) return false;
    // Opened only once all parts are present, so a failed download leaves an earlier ".new"
    // untouched.
    std::ofstream out(ATarget, std::ios::binary | std::ios::trunc);
    for (auto& p : parts) out.write(p.data(), static_cast<std::streamsize>(p.size()));
    // Flushing brings a failed open or write into the result before the caller computes the MD5.
    return static_cast<bool>(out.flush());
}

}  // namespace

// Checks run from cheap to costly: local file, digest, properties, dates, then the download. False
// therefore also covers a file that needs no update.
bool TXvServer::UpdateFile(const std::string& AArquivoServidor, const std::string& AArquivoCliente, bool AVerifyDateFile,
                           TTypeFile, bool Aprintlog) {
    try {
        std::string server = "\\" + AArquivoServidor;
        // Repeats until no double separator is left. The one added in front makes an empty name
        // "\", which the next line refuses, and keeps back() valid.
        for (size_t p; (p = server.find("\\\\")) != std::string::npos;) server.replace(p, 2, "\\");
        if (server.back() == '\\') return false;
        const std::string encoded = EncodeParam(server);
        std::error_code ec;
        const bool exists = fs::is_regular_file(AArquivoCliente, ec);
        if (exists && !AVerifyDateFile) return false;
        if (exists) {
            const std::string remote = Trim(Cut(CallServerMethod("Md5Arquivo/" + encoded, true)));
            // Only the server's digest is put in capitals, so the comparison relies on GetMd5File
            // returning capitals.
            if (Upper(remote) == TLibFunctions::GetMd5File(AArquivoCliente)) return false;
        }
        // The digest the download must match. If the server gives none, the copy is refused below
        // even when all parts arrived.
        const std::string expected = Upper(Trim(Cut(CallServerMethod("Md5Arquivo/" + encoded, true))));
        std::string props = CallServerMethod("PropertsFile/" + encoded, true);
        // The properties may come wrapped in JSON or as bare quoted text; both are reduced to the
        // form ReadProperties expects.
        if (platform::text::Lower(props).find("result") != std::string::npos) {
            props = Trim(Cut(props));
        } else {
            std::erase(props, '"');
        }
        if (props.size() < 14) {
            Log(Aprintlog, {"Atenção.", AArquivoServidor, "Arquivo não encontrado no servidor!"}, TServerSettings::ShowLogs);
            return false;
        }
        time_t date = 0;
        int total = 0;
        if (!ReadProperties(props, date, total)) return false;
        // A missing local file counts as date 0, so any readable date passes. With equal dates
        // nothing is fetched, even if the digests differ.
        if (date <= (exists ? ModifiedAt(AArquivoCliente) : 0)) return false;
        const fs::path local(AArquivoCliente);
        if (local.has_parent_path()) fs::create_directories(local.parent_path());
        // Beside the target, so the later rename stays within one folder.
        const std::string fresh = AArquivoCliente + ".new";
        // The order matters: the digest is computed only after the download succeeded and the file
        // exists.
        bool result = DownloadFile(server, fresh, total, Aprintlog) && fs::is_regular_file(fresh, ec) &&
                      !expected.empty() && TLibFunctions::GetMd5File(fresh) == expected;
        if (!result) {
            Log(Aprintlog, {"Erro.", AArquivoServidor, "Arquivo recebido não confere com o MD5 do servidor."}, true);
            return false;
        }
        // Stamped before the rename, so the file appears under its final name with the date that
        // the next comparison uses. If stamping fails, the verified copy stays as ".new".
        struct utimbuf times {date, date};
        if (utime(fresh.c_str(), &times) != 0) {
            Log(Aprintlog, {"Erro.", "Erro ao atualizar o Arquivo!"}, true);
            return true;
        }
        // One step: the old file is replaced, never missing.
        fs::rename(fresh, local, ec);
        // A failed rename is only logged: the old file remains and the result is still true.
        if (ec)
            Log(Aprintlog, {"Erro ao atualizar o Arquivo! ", "O Arquivo pode estar sendo utilizado em outro processo."},
                true);
        return true;
    } catch (const std::exception& e) {
        Log(Aprintlog, {"Failed to initialize connection to the xvCliente server", e.what()}, true);
        return false;
    }
}
