// TLibFunctions hashes and encodings (text is taken as 7-bit ASCII, other characters "?"): MD5, Base64,
// the legacy password hash and the product's scramblers.
#pragma once

#include "platform/DateTime.h"

#include <cstdint>
#include <string>

namespace TLibFunctions {
std::string GetMD5(const std::string& AValue);
inline std::string Md5(const std::string& S) { return GetMD5(S); }
std::string GetMd5File(const std::string& AFileName);
std::string EncodeBase64(const std::string& ABase64);
std::string DecodeBase64(const std::string& ABase64);
std::string EncodeBase64Arquivo(const std::string& Apath);
bool isBase64(const std::string& Atext);
std::string HashSenha(const std::string& User, TDateTime Data);
// Keyed stream cipher (modulo 255) written as reversed upper-case hexadecimal; an empty password raises
// std::invalid_argument.
std::string RC4Hash(const std::string& PlainText, const std::string& Password);
// Each character becomes the Windows-1252 character (low byte of mChave - code - 1) mod 256; applying it
// twice with the same key gives the text back.
std::string EndCrypt(const std::string& mStr, uint16_t mChave);
// The first 35 characters right-justified in 30, scrambled into 35 by a fixed position table.
std::string troca(const std::string& origem);
// The inverse placement of troca (every "." removed first); 35 characters.
std::string destroca(const std::string& origem);
}  // namespace TLibFunctions
