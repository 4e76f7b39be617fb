// The first parameters that ask a program about itself instead of running it: --help (also -h
// and /?, as DOS and Windows programs take it) and --version, in any case.
#pragma once

#include <string_view>

#include "base/ascii.h"

namespace nodalyx {

enum class InformationRequest { none, help, version };

/// What a first parameter asks for; letters compared without regard to case, since a DOS or
/// Windows command line may arrive in upper case.
inline InformationRequest informationRequestOf(std::string_view parameter) {
    for (std::string_view word : {"--help", "-h", "/?"}) {
        if (sameNameIgnoringCase(parameter, word)) return InformationRequest::help;
    }
    if (sameNameIgnoringCase(parameter, "--version")) return InformationRequest::version;
    return InformationRequest::none;
}

}  // namespace nodalyx
