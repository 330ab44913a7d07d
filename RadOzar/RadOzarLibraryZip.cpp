// TRadOzarLibrary: ZIP archives through libzip.
//
// Extraction never writes outside the target folder: entries whose names are absolute or have a ".." part,
// and links whose target is absolute or leaves the folder, are refused (all of them named) before anything
// is written; each file is then written through a parent that resolves inside the folder and never through
// a link, and every link made is checked again, through the file system, once all entries are out.
// An archive whose entries would hold more than the configured bytes, or grow more than the configured
// ratio, is refused before anything is written; an entry that holds more than it declares stops the
// extraction. Files are written under temporary names and take their own names only once every entry is
// out, so a failed extraction leaves no file of its own, whole or half-written.
#include "RadOzar/RadOzarLibrary.h"
#include "platform/RethrowWithMessage.h"

#include "Zedirivez/lib/ServerConfig.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct TZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using TZipPtr = std::unique_ptr<zip_t, TZipCloser>;

std::string ZipOpenError(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

TZipPtr OpenZip(const std::string& AZipFile, int AFlags) {
    int code = 0;
    zip_t* z = zip_open(AZipFile.c_str(), AFlags, &code);
    if (!z) throw std::runtime_error("Não foi possível abrir o arquivo " + AZipFile + ": " + ZipOpenError(code));
    return TZipPtr(z);
}

void AddFile(zip_t* z, const fs::path& AFile, const std::string& AEntry) {
    std::error_code ec;
    if (!fs::is_regular_file(AFile, ec)) throw std::runtime_error("Arquivo não encontrado: " + AFile.string());
    zip_source_t* source = zip_source_file(z, AFile.c_str(), 0, -1);
    if (!source) throw std::runtime_error("Não foi possível ler o arquivo " + AFile.string() + ": " + zip_strerror(z));
    const zip_int64_t index = zip_file_add(z, AEntry.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        throw std::runtime_error("Não foi possível incluir " + AEntry + ": " + zip_strerror(z));
    }
    if (zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0)
        throw std::runtime_error("Não foi possível comprimir " + AEntry + ": " + zip_strerror(z));
}

void CloseZip(TZipPtr& z) {
    if (zip_close(z.get()) != 0) throw std::runtime_error(std::string("Não foi possível gravar o arquivo ZIP: ") + zip_strerror(z.get()));
    z.release();  // closed: nothing left to discard
}

bool EndsWithDelimiter(const std::string& name) { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }

// ---- extraction ----

struct TEntry {
    zip_uint64_t index = 0;
    std::string name;  // with "/" delimiters
    fs::path relative;
    bool directory = false;
    bool link = false;
    std::string linkTarget;
    zip_uint64_t size = 0;  // declared, once extracted
};

std::string Megabytes(zip_uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
    return text;
}

// Refuses an archive whose declared contents pass the caps on the extracted size and on the ratio.
void CheckSizes(zip_t* z, std::vector<TEntry>& entries) {
    const auto maxBytes = static_cast<zip_uint64_t>(std::max(1LL, TServerSettings::ZipMaxExtractBytes));
    const auto maxRatio = static_cast<zip_uint64_t>(std::max(1, TServerSettings::ZipMaxExtractRatio));
    constexpr zip_uint64_t kRatioFloor = 16u << 20;
    zip_uint64_t total = 0, compressed = 0;
    for (TEntry& e : entries) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z, e.index, 0, &st) != 0) throw std::runtime_error("Não foi possível ler a entrada " + e.name + ": " + zip_strerror(z));
        e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        // A size the archive does not declare is taken as over the cap.
        if (!(st.valid & ZIP_STAT_SIZE) || e.size > maxBytes) e.size = maxBytes + 1;
        total = std::min(total + e.size, maxBytes + 1);
        if (st.valid & ZIP_STAT_COMP_SIZE) compressed += st.comp_size;
    }
    if (total > maxBytes)
        throw std::runtime_error("O arquivo ZIP passa do limite de " + Megabytes(maxBytes) + " descompactados; nada foi extraído");
    if (total > kRatioFloor && total / std::max<zip_uint64_t>(compressed, 1) >= maxRatio)
        throw std::runtime_error("O arquivo ZIP cresce " + std::to_string(total / std::max<zip_uint64_t>(compressed, 1)) +
                                 " vezes ao ser descompactado (" + Megabytes(total) + "), mais que o limite de " +
                                 std::to_string(maxRatio) + " vezes; nada foi extraído");
}

std::string ReadEntry(zip_t* z, zip_uint64_t index, zip_uint64_t limit) {
    zip_file_t* f = zip_fopen_index(z, index, 0);
    if (!f) throw std::runtime_error(std::string("Não foi possível ler a entrada: ") + zip_strerror(z));
    std::string data;
    char buf[8192];
    zip_int64_t n;
    while (data.size() < limit && (n = zip_fread(f, buf, sizeof buf)) > 0) data.append(buf, static_cast<size_t>(n));
    zip_fclose(f);
    return data;
}

bool HasDotDot(const fs::path& p) {
    return std::any_of(p.begin(), p.end(), [](const fs::path& part) { return part == ".."; });
}

bool LooksAbsolute(const std::string& name) {
    return (!name.empty() && name[0] == '/') ||
           (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])));
}

// Within the root, or the root itself.
bool InsideOrRoot(const fs::path& APath, const fs::path& ARoot) {
    const fs::path rel = APath.lexically_normal().lexically_relative(ARoot);
    return !rel.empty() && *rel.begin() != "..";
}

std::vector<TEntry> ReadEntries(zip_t* z) {
    std::vector<TEntry> entries;
    std::vector<std::string> refused;
    const zip_int64_t count = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* raw = zip_get_name(z, index, ZIP_FL_ENC_GUESS);
        if (!raw) throw std::runtime_error(zip_strerror(z));
        TEntry e;
        e.index = index;
        e.name = raw;
        std::replace(e.name.begin(), e.name.end(), '\\', '/');
        e.directory = EndsWithDelimiter(e.name);
        e.relative = fs::path(e.name).lexically_normal();
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(z, index, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX)
            e.link = S_ISLNK(attributes >> 16);
        if (LooksAbsolute(e.name)) {
            refused.push_back(e.name + " (caminho absoluto)");
            continue;
        }
        if (HasDotDot(fs::path(e.name))) {
            refused.push_back(e.name + " (contém \"..\")");
            continue;
        }
        if (e.link) {
            e.linkTarget = ReadEntry(z, index, 4096);
            const fs::path resolved = (fs::path("root") / e.relative.parent_path() / e.linkTarget).lexically_normal();
            if (LooksAbsolute(e.linkTarget) || !InsideOrRoot(resolved, "root")) {
                refused.push_back(e.name + " (link para fora da pasta de destino: " + e.linkTarget + ")");
                continue;
            }
        }
        if (e.relative.empty() || e.relative == ".") continue;
        entries.push_back(std::move(e));
    }
    if (!refused.empty()) {
        std::string text = "Entradas recusadas, fora da pasta de destino: ";
        for (size_t k = 0; k < refused.size(); ++k) text += (k ? "; " : "") + refused[k];
        throw std::runtime_error(text);
    }
    return entries;
}

// Makes a folder and its missing parents, recording those it made (outermost first).
void MakeFolders(const fs::path& AFolder, std::vector<fs::path>& AMade, std::error_code& ec) {
    std::vector<fs::path> missing;
    for (fs::path p = AFolder; !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    ec.clear();
    fs::create_directories(AFolder, ec);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (std::error_code e; fs::is_directory(fs::symlink_status(*it, e))) AMade.push_back(*it);
}

// The entry's folder, made when missing; it must resolve inside the root.
void MakeParent(const fs::path& ADest, const fs::path& ARoot, const std::string& AName, std::vector<fs::path>& AMade) {
    std::error_code ec;
    MakeFolders(ADest.parent_path(), AMade, ec);
    if (ec) throw std::runtime_error("Não foi possível criar a pasta de " + AName + ": " + ec.message());
    const fs::path real = fs::weakly_canonical(ADest.parent_path(), ec);
    if (ec || !InsideOrRoot(real, ARoot)) throw std::runtime_error("Entrada recusada, fora da pasta de destino: " + AName);
}

// Writes the entry's data to a new file at ATemp (never an existing one), at most its declared size.
void WriteEntry(zip_t* z, const TEntry& e, const fs::path& ATemp) {
    const int fd = ::open(ATemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("Não foi possível gravar " + e.name + ": " + std::strerror(errno));
    zip_file_t* f = zip_fopen_index(z, e.index, 0);
    std::string error = f ? std::string() : std::string("Não foi possível ler ") + e.name + ": " + zip_strerror(z);
    char buf[65536];
    zip_int64_t n = 0;
    zip_uint64_t written = 0;
    while (f && error.empty() && (n = zip_fread(f, buf, sizeof buf)) > 0) {
        written += static_cast<zip_uint64_t>(n);
        if (written > e.size) {
            error = "A entrada " + e.name + " tem mais dados do que declara (" + Megabytes(e.size) + "); nada foi extraído";
            break;
        }
        for (zip_int64_t done = 0; done < n;) {
            const ssize_t w = ::write(fd, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                error = "Não foi possível gravar " + e.name + ": " + std::strerror(errno);
                break;
            }
            done += w;
        }
    }
    if (f && n < 0 && error.empty()) error = "Não foi possível ler " + e.name + ": " + zip_file_strerror(f);
    if (f) zip_fclose(f);
    ::close(fd);
    if (!error.empty()) throw std::runtime_error(error);
}

void Extract(const std::string& AZipFile, const std::string& APath) {
    std::error_code ec;
    if (!fs::is_regular_file(AZipFile, ec)) throw std::runtime_error("O arquivo não existe.");
    TZipPtr z = OpenZip(AZipFile, ZIP_RDONLY);
    std::vector<TEntry> entries = ReadEntries(z.get());
    CheckSizes(z.get(), entries);
    fs::create_directories(APath, ec);
    const fs::path root = fs::canonical(APath, ec);
    if (ec) throw std::runtime_error("Pasta de destino inválida: " + APath + ": " + ec.message());
    std::vector<const TEntry*> links;
    std::vector<fs::path> folders;                       // made by this extraction, outermost first
    std::vector<std::pair<fs::path, fs::path>> written;  // temporary file, its final name
    // Links are checked again through the file system, also when a later entry failed: together they must
    // not lead out of the folder; those that do are removed.
    auto linksOutside = [&root, &links]() {
        std::string outside;
        for (const TEntry* e : links) {
            std::error_code ec;
            const fs::path dest = root / e->relative;
            const fs::path real = fs::weakly_canonical(dest, ec);
            if (ec || !InsideOrRoot(real, root)) {
                fs::remove(dest, ec);
                outside += (outside.empty() ? "" : "; ") + e->name + " (link para fora da pasta de destino: " +
                           e->linkTarget + ")";
            }
        }
        return outside;
    };
    // A failed extraction takes back its files, links and the folders it made that are left empty.
    auto undo = [&]() {
        std::error_code ec;
        for (auto& [temp, dest] : written) fs::remove(temp, ec);
        for (const TEntry* e : links) fs::remove(root / e->relative, ec);
        for (auto it = folders.rbegin(); it != folders.rend(); ++it)
            if (fs::is_directory(fs::symlink_status(*it, ec)) && fs::is_empty(*it, ec)) fs::remove(*it, ec);
    };
    try {
        unsigned serial = 0;
        for (const TEntry& e : entries) {
            const fs::path dest = root / e.relative;
            MakeParent(dest, root, e.name, folders);
            if (e.directory) {
                std::error_code made, real;
                MakeFolders(dest, folders, made);
                if (made || !InsideOrRoot(fs::weakly_canonical(dest, real), root) || real)
                    throw std::runtime_error("Entrada recusada, fora da pasta de destino: " + e.name);
            } else if (e.link) {
                const auto status = fs::symlink_status(dest, ec);
                if (fs::is_symlink(status) || fs::is_regular_file(status)) fs::remove(dest, ec);
                fs::create_symlink(e.linkTarget, dest, ec);
                if (ec) throw std::runtime_error("Não foi possível criar o link " + e.name + ": " + ec.message());
                links.push_back(&e);
            } else {
                if (fs::is_symlink(fs::symlink_status(dest, ec)))
                    throw std::runtime_error("Não foi possível gravar " + e.name + ": o destino é um link");
                const fs::path temp = dest.parent_path() / ("." + dest.filename().string() + ".extraindo-" +
                                                            std::to_string(::getpid()) + "-" + std::to_string(serial++));
                written.emplace_back(temp, dest);
                WriteEntry(z.get(), e, temp);
            }
        }
        if (const std::string outside = linksOutside(); !outside.empty())
            throw std::runtime_error("Entradas recusadas, fora da pasta de destino: " + outside);
        for (auto& [temp, dest] : written) {
            fs::rename(temp, dest, ec);
            if (ec) throw std::runtime_error("Não foi possível gravar " + dest.lexically_relative(root).generic_string() + ": " + ec.message());
        }
    } catch (const std::exception& failure) {
        std::string message = failure.what();
        if (message.rfind("Entradas recusadas", 0) != 0)
            if (const std::string outside = linksOutside(); !outside.empty())
                message += "; entradas recusadas, fora da pasta de destino: " + outside;
        undo();
        throw std::runtime_error(message);
    }
}

}  // namespace

bool TRadOzarLibrary::ZipFileCompress(const std::string& AZipFile, const std::string& AFileName) {
    return ZipFileCompress(AZipFile, std::vector<std::string>{AFileName});
}

bool TRadOzarLibrary::ZipFileCompress(const std::string& AZipFile, const std::vector<std::string>& AFilesName) {
    if (AFilesName.empty()) return true;
    const std::string& first = AFilesName.front();
    if (!EndsWithDelimiter(first)) {
        TZipPtr z = OpenZip(AZipFile, ZIP_CREATE);
        for (const std::string& name : AFilesName) {
            const fs::path file = TServerPlaces::ToLocalPath(name);
            AddFile(z.get(), file, file.filename().string());
        }
        CloseZip(z);
        return true;
    }
    // A folder: the archive is made anew from all of its files, named by their paths below it.
    const fs::path folder = TServerPlaces::ToLocalPath(first);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) throw std::runtime_error("Pasta não encontrada: " + first);
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (std::error_code same; it->is_regular_file(ec) && !fs::equivalent(it->path(), AZipFile, same))
            files.push_back(it->path());
    if (ec) throw std::runtime_error("Não foi possível ler a pasta " + first + ": " + ec.message());
    std::sort(files.begin(), files.end());
    TZipPtr z = OpenZip(AZipFile, ZIP_CREATE | ZIP_TRUNCATE);
    for (const fs::path& file : files) AddFile(z.get(), file, file.lexically_relative(folder).generic_string());
    CloseZip(z);
    return true;
}

bool TRadOzarLibrary::ZipFileDeCompress(const std::string& AZipFile, const std::string& APath) {
    try {
        Extract(TServerPlaces::ToLocalPath(AZipFile), TServerPlaces::ToLocalPath(APath));
        return true;
    } catch (const std::exception& e) {
        platform::RethrowWithMessage("Não foi possível extrair os dados do arquivo: \"" + AZipFile + "\".\r\n" +
                                     e.what());
    }
}
