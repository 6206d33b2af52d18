// cuewright-watch: sends one watch command to a running Cuewright.
//
//   cuewright-watch START --url 'http://127.0.0.1:8765/?token=...'
//
// Exits 0 when the command was delivered (whether a prompter acted on it is
// not known to the sender), 1 with the reason when it was not, 2 when the
// arguments are wrong.

#include "tools/watch_remote.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The text printed for --help on standard output, and after a bad argument on standard error.
constexpr char const* usage =
    "usage: cuewright-watch COMMAND [--url ADDRESS] [--no-reply]\n"
    "\n"
    "Sends one command to a running Cuewright, as its watch remote does.\n"
    "COMMAND is one of START, STOP, \"BACK TO START\", INCREASE, DECREASE.\n"
    "\n"
    "  --url ADDRESS  the address Cuewright printed, with its token (default\n"
    "                 $CUEWRIGHT_URL, or http://127.0.0.1:8765/)\n"
    "  --no-reply     send it as a message that expects no reply, which the\n"
    "                 prompter ignores (for trying a watch's mistakes)\n";

}

int main(int argc, char** argv)
{
    // The arguments after the program name are walked in order, so a later --url replaces an
    // earlier one or the environment's.
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string command;
    char const* from_environment = std::getenv("CUEWRIGHT_URL");
    // An unset CUEWRIGHT_URL and an empty one both fall back to the default address.
    std::string url = from_environment && *from_environment ? from_environment : "http://127.0.0.1:8765/";
    bool wants_reply = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            std::cout << usage;
            return 0;
        }
        // A --url that ends the arguments has no value to take, so it falls through to the last
        // branch and is refused with exit 2.
        if (args[i] == "--url" && i + 1 < args.size()) {
            url = args[++i];
        } else if (args[i] == "--no-reply") {
            wants_reply = false;
        } else if (command.empty() && !args[i].starts_with("--")) {
            command = args[i];
        } else {
            std::cerr << "cuewright-watch: unexpected argument \"" << args[i] << "\"\n\n" << usage;
            return 2;
        }
    }
    if (command.empty()) {
        std::cerr << "cuewright-watch: name a command\n\n" << usage;
        return 2;
    }
    // Exit 1 here, not 2: the arguments had the right form, but they name nothing a watch can
    // send.
    if (!cw::tools::is_watch_command(command)) {
        std::cerr << "cuewright-watch: unknown command \"" << command << "\": the commands are START, STOP, \"BACK TO START\", INCREASE and DECREASE (in capitals)\n";
        return 1;
    }
    std::string error;
    auto target = cw::tools::parse_watch_url(url, error);
    if (!target) {
        std::cerr << "cuewright-watch: " << error << "\n";
        return 1;
    }
    auto answer = cw::tools::send_watch_command(*target, command, wants_reply);
    if (!answer.delivered) {
        std::cerr << "cuewright-watch: " << answer.reason << "\n";
        return 1;
    }
    // Success goes to standard output, while every failure reason above goes to standard error.
    std::cout << "Delivered " << command << ".\n";
    return 0;
}
