// The framework library's digests, encodings, paths and process facts.
#include "RadOzar/RadOzarLibrary.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

TEST(LibraryFiles, DigestsAndHex) {
    EXPECT_EQ(TRadOzarLibrary::Md5(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(TRadOzarLibrary::Md5("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(TRadOzarLibrary::ByteToHex(0), "00");
    EXPECT_EQ(TRadOzarLibrary::ByteToHex(0xAF), "AF");
    testing_support::TTempDir dir;
    dir.Write("a.bin", std::string("%PD\x00\xff", 5));
    EXPECT_EQ(TRadOzarLibrary::FileToHEX(dir.Path() + "a.bin"), "255044" "00" "FF");
    EXPECT_EQ(TRadOzarLibrary::HashFileMD5(dir.Path() + "a.bin").size(), 32u);
    dir.Write("abc.txt", "abc");
    EXPECT_EQ(TRadOzarLibrary::HashFileMD5(dir.Path() + "abc.txt"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_THROW(TRadOzarLibrary::FileToHEX(dir.Path() + "none"), std::runtime_error);
    EXPECT_THROW(TRadOzarLibrary::HashFileMD5(dir.Path() + "none"), std::runtime_error);
}

TEST(LibraryFiles, Base64WithItsSlashWritten) {
    const std::string text = ">>>";  // Base64 "Pj4+", no slash; "???" gives "Pz8/"
    EXPECT_EQ(TRadOzarLibrary::EncoderBase64("???"), "Pz8!xv!");
    EXPECT_EQ(TRadOzarLibrary::DecoderBase64("Pz8!xv!"), "???");
    EXPECT_EQ(TRadOzarLibrary::EncoderBase64(text), "Pj4+");
    EXPECT_EQ(TRadOzarLibrary::DecoderBase64(TRadOzarLibrary::EncoderBase64("um texto qualquer")), "um texto qualquer");
    EXPECT_THROW(TRadOzarLibrary::DecoderBase64("não é base64"), std::runtime_error);
}

TEST(LibraryFiles, TrailingPath) {
    struct Case {
        std::string path, expected;
    } cases[] = {
        {"/dados//arq ", "/dados/arq/"}, {"", ""}, {"/dados/", "/dados/"}, {"a///b", "a//b/"}, {" x ", "x/"},
    };
    for (auto& c : cases) EXPECT_EQ(TRadOzarLibrary::TrailingPath(c.path), c.expected) << "[" << c.path << "]";
}

TEST(LibraryFiles, BytesInTheirUnitAndTheProcess) {
    struct Case {
        int64_t bytes;
        std::string expected;
    } cases[] = {
        {0, "0 B"},          {1024, "1024 B"},           {1025, "1 KB"},       {1536, "1,5 KB"},
        {1048576, "1024 KB"}, {1572864, "1,5 MB"},        {1100, "1,07 KB"},   {5LL << 40, "5 TB"},
    };
    for (auto& c : cases) EXPECT_EQ(TRadOzarLibrary::ConvertToBytes(c.bytes), c.expected) << c.bytes;
    const std::string memory = TRadOzarLibrary::GetMemoryUsedCurrent();
    EXPECT_NE(memory.find(" MB"), std::string::npos) << memory;
    const std::string name = TRadOzarLibrary::GetComputerName();
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), 15u);
}
