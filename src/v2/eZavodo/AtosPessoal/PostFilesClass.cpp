#include "src/v2/eZavodo/AtosPessoal/PostFilesClass.h"

#include "Zedirivez/lib/TextCodec.h"

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

// A control character opens every mark: no text of a payload starts so and is as short.
const std::string kPrefix = "\x1F" "arquivo:";
const char* const kUnreadable = "O Arquivo informado não é válido";

struct TFile {
    std::string Path;
    uint64_t Bytes = 0;
};

thread_local std::map<std::string, TFile> tFiles;
thread_local uint64_t tNext = 0;

struct TClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::string TPostFiles::Mark(const std::string& APath, uint64_t ABytes) {
    std::string mark = kPrefix + std::to_string(++tNext);
    tFiles[mark] = TFile{APath, ABytes};
    return mark;
}

bool TPostFiles::IsMark(const std::string& AText) { return AText.compare(0, kPrefix.size(), kPrefix) == 0; }

size_t TPostFiles::Base64Size(const std::string& AText) {
    if (!IsMark(AText)) return 0;
    auto it = tFiles.find(AText);
    return it == tFiles.end() ? 0 : static_cast<size_t>((it->second.Bytes + 2) / 3 * 4);
}

void TPostFiles::WriteQuoted(const std::string& AMark, std::string& AOut) {
    auto it = tFiles.find(AMark);
    if (it == tFiles.end()) throw std::logic_error("arquivo do envio sem conteúdo");
    const TFile& file = it->second;
    std::unique_ptr<std::FILE, TClose> in(std::fopen(file.Path.c_str(), "rb"));
    if (!in) throw std::runtime_error(kUnreadable);
    AOut.reserve(AOut.size() + static_cast<size_t>((file.Bytes + 2) / 3 * 4) + 2);
    AOut += '"';
    // Pieces of a multiple of 3 bytes encode to Base64 without padding, so that they join as one text.
    std::string piece(48 * 1024, '\0');
    uint64_t done = 0;
    while (done < file.Bytes) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(piece.size(), file.Bytes - done));
        const size_t got = std::fread(piece.data(), 1, want, in.get());
        if (got != want) throw std::runtime_error(kUnreadable);
        TTextCodec::AppendBase64(piece.data(), got, AOut);
        done += got;
    }
    // A file that grew since its check is not sent in part.
    if (std::fgetc(in.get()) != EOF) throw std::runtime_error(kUnreadable);
    AOut += '"';
}

void TPostFiles::Forget(const std::string& AMark) noexcept { tFiles.erase(AMark); }
