/*
 * Reads smdinfo's command line with getopt_long into options, stopping at the first bad option
 * with a message. Every argument left after the options becomes a file to read, and SmdInfoUsage
 * is the help text that describes them.
 */
#include "tools/smdinfo/smdinfo_options.h"

#include <getopt.h>

namespace kzmv {

TSmdInfoParse ParseSmdInfoOptions(int argc, char** argv) {
    const option options[] = {{"json", no_argument, nullptr, 'j'},
                              {"write", required_argument, nullptr, 'w'},
                              {"help", no_argument, nullptr, 'h'},
                              {nullptr, 0, nullptr, 0}};
    TSmdInfoParse result;
    TSmdInfoOptions& parsed = result.Options;
    optind = 0;  // a fresh scan, also when parsed more than once in one process
    // Silences getopt's own messages. The leading ':' in the short options makes a missing value
    // return ':' instead of '?', so each of the two errors gets its own message.
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":h", options, nullptr)) != -1;) {
        switch (c) {
            case 'j': parsed.Json = true; break;
            case 'w': parsed.WriteTo = optarg; break;
            // Help ends the scan at once, so later options are not read and Files stays empty.
            case 'h': parsed.Help = true; return result;
            case ':': result.Error = std::string("Missing value after '") + argv[optind - 1] + "'."; return result;
            default: result.Error = std::string("Unknown option '") + argv[optind - 1] + "'."; return result;
        }
    }
    // With getopt_long's default reordering, files given between options are moved to the end and
    // all land here, while the value of --write is not taken as a file.
    parsed.Files.assign(argv + optind, argv + argc);
    return result;
}

const char* const SmdInfoUsage =
    "Usage: smdinfo [--json] [--write OUT.smd] FILE...\n"
    "Reads SMD model texts into one actor: the first file is loaded (missing textures are skipped),\n"
    "every further file is appended, so a model and its animations read together. Prints the bones,\n"
    "stored frames, mesh objects with their face groups, materials and animations, or the error that\n"
    "rejected a text. Exit code 0: read; 1: a text was rejected (out of memory included); 2: bad arguments,\n"
    "an unreadable file or an output that cannot be written.\n"
    "  --json           print one JSON object instead of the listing\n"
    "  --write OUT.smd  save what was read to OUT.smd (only when every text was read)\n"
    "  -h, --help       show this text\n";

}  // namespace kzmv
