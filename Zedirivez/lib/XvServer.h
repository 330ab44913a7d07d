// TXvServer: the link to the product's client settings file and to the legacy application server.
//
// The client settings ("Orvane/ServidorApl/XVSCliente.ini" under the product folder) are a list of
// "name=value" lines loaded once per start: this installation's entity codes, the group of entity codes
// it serves, the database connection string of this system and the file repository. Missing entity codes
// are asked of the legacy server. The development-machine check runs once per process.
#pragma once

#include <atomic>
#include <string>

enum class TTypeFile { tfExe, tfFr3, tfNone };

class TXvServer {
public:
    static void IniServidor();
    // ENT_CODIGO of the client settings, else the legacy server's answer (0 when it is not a number); raises,
    // naming the client settings file and the legacy server (its address, or where it is configured), when
    // the file has no code and the legacy server is not configured or does not answer.
    static int getCodigoEntidade();
    static int getCodigoEntidadeQueue();
    static void SetCodigosEstrtuturantes();
    static bool IsGroupEntities(int AId);
    static void pathDatabase(bool ACustomPath);
    static std::string pathRepositorio();
    static bool IsMaquinaOrvane();
    // The answer flag of the check, without starting it.
    static bool IsMaquinaOrvaneFlag() { return FIsMaquinaOrvane.load(); }
    static void clear();
    static bool checkStatus();
    static std::string GetSourceData(const std::string& ASource);

    // The client settings file and its values (name compared without regard to case; empty when absent).
    static std::string ClientSettingsFileName();
    static std::string GetValue(const std::string& AName);
    // Replaces the value, appends the line when absent, removes it when the value is empty; in memory.
    static void SetValue(const std::string& AName, const std::string& AValue);
    static void Save();

    static std::string EncodeParam(const std::string& AText);
    static std::string DecodeParam(const std::string& AText);
    // Calls a method of the legacy server and returns the answer body. A call about a repository file
    // (AFile: its parts, digest and properties) reads at most FilePartMaxBytes and keeps the answer's bytes
    // as they came; any other reads what the transport's default allows.
    static std::string CallServerMethod(const std::string& AMethod, bool AFile = false);
    static inline size_t FilePartMaxBytes = size_t{64} << 20;

    // Keeps a local file equal to a file of the product's repository (server path relative to its root,
    // "\" separators). Without a local file, or with AVerifyDateFile and a local file whose MD5 differs from
    // the repository's while the repository's date is later, the file is fetched in numbered parts (several
    // at once), written to the local path + ".new", and put in place, stamped with the repository's date,
    // only when its MD5 equals the repository's. True when such a verified copy was obtained (also when it
    // could not be moved into place: it then stays as ".new"); false otherwise, a ".new" whose MD5 did not
    // match left beside the file. Log lines only with Aprintlog.
    static bool UpdateFile(const std::string& AArquivoServidor, const std::string& AArquivoCliente, bool AVerifyDateFile,
                           TTypeFile ATypeFile, bool Aprintlog);
    // Parts fetched at once by UpdateFile.
    static inline int UpdateFileWorkers = 4;

    // Timeout of the calls to the legacy server, so that start-up never waits long for it.
    static inline int TimeoutMs = 10000;

    // Forgets the development-machine answer (tests).
    static void ResetMachineCheck();

private:
    static inline std::atomic<bool> FIsMaquinaOrvane{false};
};
