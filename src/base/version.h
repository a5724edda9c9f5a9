// The program's version (vMAJOR.MINOR.PATCH tags, see CHANGELOG.md) and the source commit it
// was built from, as the build configuration found them.
#pragma once

namespace orvante {

// "0.1.0": the version of the project() call in CMakeLists.txt.
extern const char* const ProgramVersion;
// `git describe --tags --always --dirty` of the source tree at configure time ("v0.1.0",
// "v0.1.0-4-g1a2b3c4", "1a2b3c4-dirty"); "unknown" when the sources are not a git checkout.
extern const char* const ProgramCommit;

}  // namespace orvante
