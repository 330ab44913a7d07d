/*
 * Reads the program's arguments into a TCommandLine and builds the Portuguese help text. Parse
 * goes over the arguments twice: first for a help request alone, then in order for options that
 * take a value, "--console" and the service wrapper's switches. The second pass stops at the first
 * argument it cannot accept, and the result then carries the message. Usage stands apart from
 * Parse and needs only the program and service names.
 */
#include "Zedirivez/Horse/CommandLine.h"

#include "platform/service/ServiceWrapper.h"
#include "platform/text/TextUtil.h"

#include <filesystem>
#include <string_view>

using platform::text::Lower;

TCommandLine TCommandLine::Parse(int argc, char** argv) {
    TCommandLine out;
    // Marks the shared result as an error and returns a copy of it, so a caller can end the parse
    // with one return. Values read from earlier arguments stay in that copy, so Action has to be
    // checked before they are used.
    auto fail = [&out](std::string message) {
        out.Action = TAction::Error;
        out.Error = std::move(message);
        return out;
    };
    // A request for help is answered whatever else the command line holds.
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i] ? argv[i] : "";
        // Option values are looked at too: "--config-dir --help" shows the help instead of taking
        // "--help" as the folder.
        if (a == "--help" || a == "-h" || a == "-?" || a == "/?") {
            out.Action = TAction::Help;
            return out;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i] ? argv[i] : "";
        bool place = false;
        struct TOption {
            std::string_view name;
            std::string* target;
            const char* what;  // what the value is, for the message of a missing one
            const char* word;
        };
        // A repeated option overwrites its earlier value, so the last one given wins.
        for (auto [name, target, what, word] : {TOption{"--config-dir", &out.ConfigDir, "uma pasta", "DIR"},
                                                TOption{"--product-dir", &out.ProductDir, "uma pasta", "DIR"},
                                                TOption{"--service-user", &out.ServiceUser, "um usuário", "NOME"}}) {
            if (a == name) {
                // The following argument is taken as the value whatever it looks like:
                // "--config-dir --console" sets the folder to "--console". Advancing i keeps the
                // value from being parsed as an argument of its own.
                if (i + 1 >= argc || std::string_view(argv[i + 1]).empty())
                    return fail(std::string(name) + " precisa de " + what + " (" + std::string(name) + " " + word + ")");
                *target = argv[++i];
                place = true;
            } else if (a.size() > name.size() && a.compare(0, name.size(), name) == 0 && a[name.size()] == '=') {
                *target = a.substr(name.size() + 1);
                // "--config-dir=/srv/a" has its "=" at index 12, the name's length, so the value
                // starts at index 13. With nothing after the "=" the value is empty and refused.
                if (target->empty())
                    return fail(std::string(name) + "= precisa de " + what + " (" + std::string(name) + "=" + word + ")");
                place = true;
            }
            if (place) break;
        }
        // The break above leaves only the option table's loop; this moves on to the next argument.
        if (place) continue;
        if (a == "--console") {
            out.Console = true;
            continue;
        }
        if (platform::TServiceWrapper::IsSwitch(a)) {
            out.Switches.push_back(a);
            continue;
        }
        return fail("argumento desconhecido: \"" + a + "\"");
    }
    return out;
}

std::string TCommandLine::Usage(const std::string& program, const std::string& serviceName) {
    std::string name = std::filesystem::path(program).filename().string();
    // A path that is empty or ends in a separator has no file name part.
    if (name.empty()) name = "nimbrel_pyx";
    return "Uso: " + name +
           " [--config-dir DIR] [--product-dir DIR] [--console] [-INSTALL [--service-user NOME] | -UNINSTALL |\n"
           "       -RUNSERVICE | -RESTART] [-P]\n"
           "\n"
           "Sem chave de serviço o servidor atende em primeiro plano: lê Vidazori.ini da pasta de configuração,\n"
           "escreve os registros no console e atende até Ctrl+C ou SIGTERM.\n"
           "\n"
           "Chaves de serviço (precedidas de \"-\" ou \"/\", maiúsculas ou minúsculas):\n"
           "  -INSTALL      grava a unidade systemd " + serviceName + ".service (na pasta NIMBREL_SYSTEMD_UNIT_DIR,\n"
           "                padrão /etc/systemd/system) e a habilita; o serviço roda como o usuário de\n"
           "                --service-user (padrão: o usuário de sistema " + Lower(serviceName) + ", criado quando falta)\n"
           "                na pasta de configuração, que precisa ter Vidazori.ini\n"
           "  -UNINSTALL    desabilita e para o serviço e remove a unidade\n"
           "  -RUNSERVICE   atende como serviço (é assim que a unidade inicia o programa)\n"
           "  -RESTART      reinicia o serviço\n"
           "  -P            primeiro plano, mesmo com uma chave de serviço\n"
           "\n"
           "Opções:\n"
           "  --config-dir DIR    pasta de Vidazori.ini, auth.keys, log, Files e TEMP (padrão: a pasta do executável)\n"
           "  --product-dir DIR   pasta do produto, com Orvane/ServidorApl/XVSCliente.ini (código da entidade e\n"
           "                      banco de dados) e Orvane/Utilitarios/path.ini (servidor de aplicação legado)\n"
           "                      (padrão: a variável NIMBREL_PRODUCT_DIR, senão /opt)\n"
           "  --service-user NOME o usuário do serviço que -INSTALL grava\n"
           "  --console           atende em primeiro plano no console, mesmo com uma tela (o programa de desktop\n"
           "                      abre o formulário principal quando há tela e esta opção falta)\n"
           "  --help              mostra esta ajuda\n"
           "\n"
           "As opções também aceitam a forma --config-dir=DIR.\n";
}
