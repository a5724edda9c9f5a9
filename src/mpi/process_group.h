// The processes that share the members of an ensemble: every process of an MPI job when the
// program was started by an MPI launcher (mpirun), else this process alone. Rank 0 gathers the
// results and writes the outputs; the messages are plain texts.
//
// The MPI library is not linked into the program: a run that is no MPI job never loads it (and
// its process start stays short). In an MPI job the program loads the plug-in orvante-mpi.so,
// which is linked with MPI (services/plugins.h; package orvante-mpi).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace orvante {

class TProcessGroup {
 public:
  virtual ~TProcessGroup() = default;
  virtual int Rank() const = 0;  // 0 .. Size()-1
  virtual int Size() const = 0;
  // Every process receives rank 0's text in text.
  virtual void Broadcast(std::string& text) = 0;
  // Rank 0 receives every process's text in rank order (its own first); the others receive
  // an empty list.
  virtual std::vector<std::string> Gather(const std::string& text) = 0;
};

// This process alone.
class TSingleProcess final : public TProcessGroup {
 public:
  int Rank() const override { return 0; }
  int Size() const override { return 1; }
  void Broadcast(std::string&) override {}
  std::vector<std::string> Gather(const std::string& text) override { return {text}; }
};

// The plug-in's entry point: joins the MPI job (initialising MPI; the group's end finalises
// it) and returns the group, owned by the caller. Raises std::runtime_error when MPI fails.
using TJoinMpiGroup = TProcessGroup* (*)();
inline constexpr const char* JoinMpiGroupSymbol = "OrvanteJoinMpiGroup";
inline constexpr const char* MpiPluginFileName = "orvante-mpi.so";

// True when an MPI launcher started this process (its environment names the job's size).
bool StartedByMpiLauncher();

// The group of this process: the MPI job through the plug-in when an MPI launcher started it,
// else this process alone. Raises EOrvanteError naming the places searched when the plug-in
// cannot be loaded (services/plugins.h): an MPI job must not run the whole ensemble in every
// process.
std::unique_ptr<TProcessGroup> JoinProcessGroup();

}  // namespace orvante
