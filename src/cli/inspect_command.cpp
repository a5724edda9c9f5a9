// orvante inspect: reads the converted catchment (and rainfall) text files and shows them.
#include <iostream>

#include "cli/commands.h"

namespace orvante::cli {

void AddInspectCommand(CLI::App& app, int& status) {
  auto* command = app.add_subcommand("inspect", "Read the input files and show their records");
  static std::string catchmentPath;
  command->add_option("CATCHMENT_TXT", catchmentPath, "converted catchment file")->required();
  command->callback([&status] {
    std::cout << "inspect " << catchmentPath << " (not built yet)\n";
    status = 0;
  });
}

}  // namespace orvante::cli
