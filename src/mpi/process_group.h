// The processes that share the members of an ensemble: every process of an MPI job when the
// program was started by an MPI launcher (mpirun) and built with MPI, else this process
// alone. Rank 0 gathers the results and writes the outputs; the messages are plain texts.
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

// The group of this process (initialises MPI when it is used; the group's end finalises it).
std::unique_ptr<TProcessGroup> JoinProcessGroup();

}  // namespace orvante
