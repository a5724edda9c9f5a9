// The model options on the command line: one set of flags that orvante run, calibrate and
// ensemble share, filling one TModelOptions (sim/model_options.h) whose defaults they show.
#pragma once

#include <CLI/CLI.hpp>

#include "sim/model_options.h"

namespace orvante::cli {

// Adds --sediment-exchange NAME, --keep-filled-rills and --no-check to command; parsing them
// sets the fields of options, which keeps its defaults for the flags not given. options must
// outlive the parse.
void AddModelOptionFlags(CLI::App& command, TModelOptions& options);

}  // namespace orvante::cli
