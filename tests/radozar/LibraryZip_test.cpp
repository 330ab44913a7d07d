// ZIP archives: adding, folders, extraction, and the entries that extraction refuses.
#include "RadOzar/RadOzarLibrary.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Runs the library's ZIP functions on real files in temporary folders and checks the result on
// disk and in the error text. Ordinary archives come from ZipFileCompress; those with links or
// unusual names are built entry by entry with libzip in MakeArchive, and DeclareSize then patches
// the headers where a false size is wanted. EntryNames reads back what an archive holds, Tree what
// an extraction left in a folder. The size and ratio limits are static settings shared by all
// tests, so TZipCaps changes them only for its own lifetime.
std::set<std::string> EntryNames(const std::string& archive) {
    std::set<std::string> names;
    int error = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    // An archive that cannot be opened gives an empty set, so a comparison with the expected names
    // fails instead of crashing.
    if (!z) return names;
    // The name belongs to the archive handle; the set copies it before the handle goes.
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) names.insert(zip_get_name(z, static_cast<zip_uint64_t>(i), 0));
    zip_discard(z);
    return names;
}

// Every file and link below a folder, by relative path.
std::set<std::string> Tree(const std::string& folder) {
    std::set<std::string> names;
    std::error_code ec;
    // The error_code overloads make a missing folder an empty set rather than an exception.
    // Directories are listed too, and links to directories are not descended into.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        names.insert(fs::relative(it->path(), folder).generic_string());
    return names;
}

// One entry of a hand-made archive: a file, or a link (its content the link's target).
struct TRawEntry {
    std::string name, content;
    bool link = false;
};

// Must return void, because the ASSERT macros leave the function with a plain return. That return
// ends only this helper, not the calling test.
void MakeArchive(const std::string& archive, const std::vector<TRawEntry>& entries) {
    int error = 0;
    // ZIP_TRUNCATE discards an existing archive, so a test can build several in turn under one
    // path.
    zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const TRawEntry& e : entries) {
        // With 0 as the last argument libzip neither copies nor frees the buffer. It reads the
        // bytes in zip_close, so the entries must stay alive and unchanged until then.
        zip_source_t* s = zip_source_buffer(z, e.content.data(), e.content.size(), 0);
        // Without ZIP_FL_OVERWRITE a repeated name makes the add fail, so the names within one
        // archive must differ.
        const zip_int64_t index = zip_file_add(z, e.name.c_str(), s, ZIP_FL_ENC_RAW);
        ASSERT_GE(index, 0) << e.name << ": " << zip_strerror(z);
        // For Unix entries the file mode sits in the upper 16 bits of the attributes: S_IFLNK |
        // 0777 is 0xA1FF, stored as 0xA1FF0000. Without it the entry would be a plain file holding
        // the target as text.
        if (e.link)
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    ASSERT_EQ(zip_close(z), 0);
}

TEST(LibraryZip, FilesAddedTwiceAndExtracted) {
    testing_support::TTempDir dir;
    dir.Write("in/a.txt", "primeiro");
    // One repeated byte compresses very well, which the file size check below relies on.
    dir.Write("in/sub/b.txt", std::string(100000, 'b'));
    const std::string archive = dir.File("arq.zip");
    EXPECT_TRUE(TRadOzarLibrary::ZipFileCompress(archive, dir.File("in/a.txt")));
    EXPECT_TRUE(TRadOzarLibrary::ZipFileCompress(archive, std::vector<std::string>{dir.File("in/sub/b.txt")}));
    // Each under its own file name; both kept.
    EXPECT_EQ(EntryNames(archive), (std::set<std::string>{"a.txt", "b.txt"}));
    // The same name again replaces its entry.
    dir.Write("other/a.txt", "segundo");
    TRadOzarLibrary::ZipFileCompress(archive, dir.File("other/a.txt"));
    EXPECT_EQ(EntryNames(archive).size(), 2u);
    EXPECT_LT(fs::file_size(archive), 100000u);  // deflated

    EXPECT_TRUE(TRadOzarLibrary::ZipFileDeCompress(archive, dir.File("out")));
    // Reading "segundo" shows that the replacement changed the content, not just that the entry
    // count stayed at 2.
    EXPECT_EQ(dir.Read("out/a.txt"), "segundo");
    EXPECT_EQ(dir.Read("out/b.txt"), std::string(100000, 'b'));

    EXPECT_THROW(TRadOzarLibrary::ZipFileCompress(archive, dir.File("in/none.txt")), std::runtime_error);
    EXPECT_EQ(EntryNames(archive).size(), 2u);  // a failed add leaves the archive as it was
}

TEST(LibraryZip, AFolderMakesTheArchiveAnewWithItsRelativePaths) {
    testing_support::TTempDir dir;
    dir.Write("in/a.txt", "a");
    dir.Write("in/sub/deep/c.txt", "c");
    const std::string archive = dir.File("arq.zip");
    dir.Write("old.txt", "x");
    TRadOzarLibrary::ZipFileCompress(archive, dir.File("old.txt"));
    // The folder comes first and ends in a slash. Neither the old.txt already in the archive nor
    // the one listed after the folder is in the result.
    EXPECT_TRUE(TRadOzarLibrary::ZipFileCompress(archive, std::vector<std::string>{dir.File("in/"), dir.File("old.txt")}));
    EXPECT_EQ(EntryNames(archive), (std::set<std::string>{"a.txt", "sub/deep/c.txt"}));
    TRadOzarLibrary::ZipFileDeCompress(archive, dir.File("out/"));
    EXPECT_EQ(dir.Read("out/sub/deep/c.txt"), "c");
    EXPECT_THROW(TRadOzarLibrary::ZipFileCompress(archive, dir.File("none/")), std::runtime_error);
}

TEST(LibraryZip, AMissingArchiveRaisesWithItsName) {
    testing_support::TTempDir dir;
    const std::string archive = dir.File("none.zip");
    try {
        TRadOzarLibrary::ZipFileDeCompress(archive, dir.File("out"));
        // FAIL returns from the test and throws nothing, so the handler below does not see it.
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        const std::string prefix = "Não foi possível extrair os dados do arquivo: \"" + archive + "\".\r\n";
        // rfind with position 0 matches only at the start, so 0 means that the text begins with
        // the prefix.
        EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
        // Something must follow the prefix: the reason for the failure.
        EXPECT_GT(std::string(e.what()).size(), prefix.size());
    }
    dir.Write("bad.zip", "not a zip archive");
    EXPECT_THROW(TRadOzarLibrary::ZipFileDeCompress(dir.File("bad.zip"), dir.File("out")), std::runtime_error);
}

TEST(LibraryZip, EntriesLeavingTheFolderAreRefusedAndNamed) {
    struct Case {
        std::vector<TRawEntry> entries;
        std::string refused;     // named in the error
        bool nothingWritten;     // refused before anything was written
    } cases[] = {
        {{{"ok.txt", "ok"}, {"/tmp/abs.txt", "x"}}, "/tmp/abs.txt (caminho absoluto)", true},
        {{{"ok.txt", "ok"}, {"C:/abs.txt", "x"}}, "C:/abs.txt (caminho absoluto)", true},
        {{{"ok.txt", "ok"}, {"../evil.txt", "x"}}, "../evil.txt (contém \"..\")", true},
        {{{"a/../../evil.txt", "x"}}, "a/../../evil.txt", true},
        {{{"..\\evil.txt", "x"}}, "../evil.txt", true},
        {{{"ok.txt", "ok"}, {"l", "/etc", true}}, "l (link para fora da pasta de destino: /etc)", true},
        {{{"sub/l", "../../outside", true}}, "sub/l (link para fora", true},
        // Links that each stay inside, but lead out together: found once they exist.
        {{{"sub/l2", "..", true}, {"l3", "sub/l2/..", true}}, "l3 (link para fora", false},
        // A file written through a link to the folder's parent.
        {{{"up", "sub/l2/..", true}, {"sub/l2", "..", true}, {"up/x.txt", "x"}}, "up/x.txt", false},
    };
    for (const Case& c : cases) {
        testing_support::TTempDir dir;
        const std::string archive = dir.File("hostile.zip");
        MakeArchive(archive, c.entries);
        // The target lies two levels down, so "../evil.txt" would land in area and "../../outside"
        // beside it, both still within the temporary folder where the checks can look.
        fs::create_directories(dir.File("area/out"));
        try {
            TRadOzarLibrary::ZipFileDeCompress(archive, dir.File("area/out"));
            // Not fatal, so the checks on the disk below still run for an archive that was
            // accepted.
            ADD_FAILURE() << "not refused: " << c.refused;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.refused), std::string::npos) << e.what();
        }
        // Nothing beside the target folder, and no link left that leads out of it.
        EXPECT_EQ(Tree(dir.File("area")).count("evil.txt"), 0u);
        EXPECT_FALSE(fs::exists(dir.File("evil.txt")));
        // Where the last case would write: sub/l2 leads to out, so "sub/l2/.." is area, although
        // by its text alone it is out/sub. The link up then turns up/x.txt into area/x.txt.
        EXPECT_FALSE(fs::exists(dir.File("area/x.txt")));
        for (const std::string& name : Tree(dir.File("area/out"))) {
            const fs::path p = dir.File("area/out/") + name;
            if (fs::is_symlink(p)) {
                const std::string real = fs::weakly_canonical(p).string();
                EXPECT_EQ(real.rfind(fs::canonical(dir.File("area/out")).string(), 0), 0u) << name << " -> " << real;
            }
        }
        // Tree lists directories as well, so even an empty folder left behind fails this.
        if (c.nothingWritten) {
            EXPECT_TRUE(Tree(dir.File("area/out")).empty()) << c.refused;
        }
    }
}

TEST(LibraryZip, LinksInsideAndAFolderLinkAlreadyThere) {
    testing_support::TTempDir dir;
    const std::string archive = dir.File("a.zip");
    // A link's target is relative to the link's own folder: docs/link leads to docs/a.txt, and up
    // leads to the folder docs.
    MakeArchive(archive, {{"docs/a.txt", "a"}, {"docs/link", "a.txt", true}, {"up", "docs", true}});
    ASSERT_TRUE(TRadOzarLibrary::ZipFileDeCompress(archive, dir.File("out")));
    EXPECT_TRUE(fs::is_symlink(dir.File("out/docs/link")));
    EXPECT_EQ(dir.Read("out/docs/link"), "a");
    EXPECT_EQ(dir.Read("out/up/a.txt"), "a");

    // A link in the target folder that leads out is never written through.
    fs::create_directories(dir.File("outside"));
    fs::create_directories(dir.File("out2"));
    fs::create_directory_symlink(dir.File("outside"), dir.File("out2/ext"));
    MakeArchive(archive, {{"ext/x.txt", "x"}});
    EXPECT_THROW(TRadOzarLibrary::ZipFileDeCompress(archive, dir.File("out2")), std::runtime_error);
    EXPECT_FALSE(fs::exists(dir.File("outside/x.txt")));
    // The link dangles, since outside/target.txt does not exist. Opening it for writing would
    // create that file, which the last check would find.
    fs::create_symlink(dir.File("outside/target.txt"), dir.File("out2/file.txt"));
    MakeArchive(archive, {{"file.txt", "x"}});
    EXPECT_THROW(TRadOzarLibrary::ZipFileDeCompress(archive, dir.File("out2")), std::runtime_error);
    EXPECT_FALSE(fs::exists(dir.File("outside/target.txt")));
}

// Sets the extraction caps for one test.
struct TZipCaps {
    // The parameters hide the members of the same name, so the body sets the new limits while the
    // members keep the old ones.
    TZipCaps(long long bytes, int ratio) {
        TServerSettings::ZipMaxExtractBytes = bytes;
        TServerSettings::ZipMaxExtractRatio = ratio;
    }
    // Here the names mean the members, so the earlier limits come back, even when an ASSERT ends
    // the test early.
    ~TZipCaps() {
        TServerSettings::ZipMaxExtractBytes = bytes;
        TServerSettings::ZipMaxExtractRatio = ratio;
    }
    // Both initialisers run before the constructor's body and so capture the settings before they
    // are overwritten.
    long long bytes = TServerSettings::ZipMaxExtractBytes;
    int ratio = TServerSettings::ZipMaxExtractRatio;
};

// Text that deflate hardly shrinks.
std::string Noise(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (char& c : s) {
        // Unsigned arithmetic wraps without undefined behaviour. Seed 1 becomes 1103527590, and
        // bits 16 to 23 of that give the first byte, 0xC6.
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return s;
}

// Rewrites the uncompressed size that the local and the central header declare for the entry `name`.
void DeclareSize(const std::string& archive, const std::string& name, uint32_t size) {
    std::ifstream in(archive, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    std::string bytes = buf.str();
    // Closed before the same path is truncated and written again.
    in.close();
    // Reads a little-endian 16-bit number. The casts through unsigned char keep bytes from 0x80 up
    // from becoming negative.
    auto u16 = [&bytes](size_t at) { return static_cast<size_t>(static_cast<unsigned char>(bytes[at])) |
                                            static_cast<size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8; };
    // A central header has 46 fixed bytes, so this bound keeps the length fields read below inside
    // the buffer. Written as a sum, it cannot underflow on a short file.
    for (size_t p = 0; p + 46 <= bytes.size(); ++p) {
        // Signature, name length and name must all match, so a chance "PK" inside compressed data
        // is not patched. For "a/b/big.bin" the length is 11.
        if (bytes.compare(p, 4, "PK\x03\x04") == 0 && u16(p + 26) == name.size() && bytes.compare(p + 30, name.size(), name) == 0)
            std::memcpy(&bytes[p + 22], &size, 4);
        else if (bytes.compare(p, 4, "PK\x01\x02") == 0 && u16(p + 28) == name.size() && bytes.compare(p + 46, name.size(), name) == 0)
            std::memcpy(&bytes[p + 24], &size, 4);
    }
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(LibraryZip, ArchivesOverTheCapsAreRefusedAndLeaveNothing) {
    struct Case {
        const char* what;
        long long maxBytes;
        int maxRatio;
        std::vector<TRawEntry> entries;
        // Applied to the last entry of the case, so the entry with the false size must come last.
        uint32_t declared;  // 0: as libzip wrote it
        std::string error;
    } cases[] = {
        {"the total", 1 << 20, 100, {{"a/a.bin", Noise(600000, 1)}, {"b.bin", Noise(600000, 2)}}, 0,
         "passa do limite de 1.0 MB descompactados"},
        {"the ratio", 1LL << 30, 100, {{"a.txt", "primeiro"}, {"zeros.bin", std::string(20u << 20, '\0')}}, 0,
         "mais que o limite de 100 vezes"},
        {"an entry larger than it declares", 1LL << 30, 100, {{"a/ok.txt", "ok"}, {"a/b/big.bin", std::string(1 << 20, 'x')}},
         1000, "mais dados do que declara"},
    };
    // Each case goes over one limit. Two entries of 600000 bytes make 1200000 against 1048576; 20
    // MB of zeros stay below 1 GB but shrink far more than 100 times; the last declares 1000 bytes
    // and holds 1048576.
    for (const Case& c : cases) {
        TZipCaps caps(c.maxBytes, c.maxRatio);
        testing_support::TTempDir dir;
        const std::string archive = dir.File("big.zip");
        MakeArchive(archive, c.entries);
        if (c.declared) DeclareSize(archive, c.entries.back().name, c.declared);
        // A file from before the extraction, to show that the clean-up removes only what the
        // extraction made.
        dir.Write("out/kept.txt", "de antes");
        try {
            TRadOzarLibrary::ZipFileDeCompress(archive, dir.File("out"));
            ADD_FAILURE() << "not refused: " << c.what;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("nada foi extra"), std::string::npos) << c.what << ": " << e.what();
        }
        // Leftover folders such as a or a/b would appear here too.
        EXPECT_EQ(Tree(dir.File("out")), (std::set<std::string>{"kept.txt"})) << c.what;
        EXPECT_EQ(dir.Read("out/kept.txt"), "de antes") << c.what;
    }
    // Within the caps the same archives extract.
    TZipCaps caps(4 << 20, 1000);
    testing_support::TTempDir dir;
    MakeArchive(dir.File("ok.zip"), {{"a/a.bin", Noise(600000, 1)}, {"b.bin", std::string(20u << 10, '\0')}});
    ASSERT_TRUE(TRadOzarLibrary::ZipFileDeCompress(dir.File("ok.zip"), dir.File("out")));
    EXPECT_EQ(Tree(dir.File("out")), (std::set<std::string>{"a", "a/a.bin", "b.bin"}));
    EXPECT_EQ(dir.Read("out/a/a.bin"), Noise(600000, 1));
}

}  // namespace
