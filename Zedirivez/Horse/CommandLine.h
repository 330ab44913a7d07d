// The program's command line: the place options, the service wrapper's switches and the help request.
//
// Known arguments: "--config-dir DIR" and "--product-dir DIR" (also "--config-dir=DIR"), "--service-user
// NAME" (also "--service-user=NAME": the user the service that -INSTALL writes runs as), the switches of
// the service wrapper ("INSTALL", "UNINSTALL", "RUNSERVICE", "RESTART", "P", led by "-" or "/", any case)
// "--console" (serve in the foreground on the console even where the desktop program would open its main
// form) and "--help" ("-h", "-?", "/?"). Any other argument, or a place option without its folder, makes the
// command line an error. Parsing reads nothing and writes nothing.
#pragma once

#include <string>
#include <vector>

struct TCommandLine {
    enum class TAction { Run, Help, Error };

    TAction Action = TAction::Run;
    // What is wrong, when Action is Error.
    std::string Error;
    // The folders given, or empty text.
    std::string ConfigDir, ProductDir;
    // The user named by "--service-user", or empty text.
    std::string ServiceUser;
    // The service wrapper's switches, as given and in their order.
    std::vector<std::string> Switches;
    // "--console" was given.
    bool Console = false;

    static TCommandLine Parse(int argc, char** argv);
    // The help text; `program` is the name the program was started with.
    static std::string Usage(const std::string& program, const std::string& serviceName);
};
