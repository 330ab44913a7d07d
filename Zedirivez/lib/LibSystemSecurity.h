// TLibSystemSecurity: the product's own reversible encoding of user names and passwords (EncodeBase31 and
// DecodeBase31: 8-bit characters packed into symbols of a 32-symbol alphabet, 5 bits each), and its small
// binary-text helpers.
//
// Texts are UTF-8 inside the program; each character is encoded by its code point (codes above 255 keep
// the first eight of their binary digits) and decoded characters are codes 0 to 255.
#pragma once

#include <string>

class TLibSystemSecurity {
public:
    // The alphabet shared by every program of the product family that reads or writes these texts.
    static constexpr const char* Alphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

    static std::string EncodeBase31(const std::string& value);
    static std::string DecodeBase31(const std::string& Base31);

    static std::string IntToBin(int Numero);
    static int BinToInt(const std::string& Binario);
    static int Expo(int num, int Elevado);
    static std::string Zeros(const std::string& N, int Qtos, bool Antes);

    // The technicians' login: a login listed in the technicians' data file gets its database login and
    // application user made from the file. Raises when the file cannot be read.
    static bool isUserOrvane(const std::string& AUserName, const std::string& APassword);
    // Whether a database login is a technician's: "S" + the system id + a login of the technicians' data
    // file without its "#" (letter case aside). No data file: false; a file that cannot be read raises.
    static bool IsTechnicianDatabaseUser(const std::string& ADatabaseUser);
    // The technicians' data file (under the product folder).
    static std::string TechniciansFileName();
};
