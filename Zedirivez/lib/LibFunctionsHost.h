// TLibFunctions host helpers in their Linux forms: computer name, product folders, registry values kept as
// files, service state through systemctl, versions, and starting another instance of the program.
#pragma once

#include <string>

namespace TLibFunctions {
std::string GetComputerName();
// The product's program-files folder (the registry's "ProgramFilesDir (x86)").
std::string GetPastaWindows(int ATypeFolder);
std::string PastaUtilitarios();
std::string GetExeVersion(const std::string& Apath);
// State of a service (1 stopped, 2 start pending, 3 stop pending, 4 running, ...; -1 unknown service,
// 0 when the query fails), through systemctl.
int GetStatusWinService(const std::string& sWinService, const std::string& sComputerName);
// Asks systemctl to start (stop) the unit without waiting for it, then waits aWait milliseconds. False
// when systemctl refused or could not be run; AFailure then gets the command, its exit code and what
// systemctl said.
bool StartWinService(const std::string& sWinService, int aWait, std::string* AFailure = nullptr);
bool stopWinService(const std::string& sWinService, int aWait, std::string* AFailure = nullptr);
void RemoveOldExe(const std::string& AName);
std::string GetEnvVarValue(const std::string& VarName, bool User);
bool SetEnvVarValue(const std::string& VarName, const std::string& VarValue, bool User);
// The volume serial of the system disk: 8 upper-case hexadecimal digits (from /etc/machine-id).
std::string GetVolumeSerial();
std::string getVersaoEstado(char c);
// Starts a new instance of this executable with AParameters as its command line and returns at once.
void CaptureConsoleOutput(const std::string& ACommand, const std::string& AParameters,
                          const std::string& Afolder, bool aWait);
}  // namespace TLibFunctions
