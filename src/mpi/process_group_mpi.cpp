// The plug-in orvante-mpi.so: the processes of an MPI job (Open MPI or any MPI-3 library). Only
// the main thread calls MPI (MPI_THREAD_FUNNELED): the threads of the members never
// communicate. Texts travel as their length and their bytes, in pieces that an int count can
// hold. Failures raise std::runtime_error, whose type the program that loaded the plug-in
// shares through the C++ library.
#include <mpi.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>

#include "mpi/process_group.h"

namespace orvante {

namespace {

constexpr int TextTag = 1;
constexpr std::size_t LargestPiece = INT_MAX;

void Check(int code, const char* call) {
  if (code != MPI_SUCCESS) throw std::runtime_error(std::string("MPI: ") + call + " failed");
}

class TMpiProcessGroup final : public TProcessGroup {
 public:
  TMpiProcessGroup() {
    int provided = 0;
    Check(MPI_Init_thread(nullptr, nullptr, MPI_THREAD_FUNNELED, &provided), "MPI_Init_thread");
    MPI_Comm_rank(MPI_COMM_WORLD, &RankOfThis);
    MPI_Comm_size(MPI_COMM_WORLD, &SizeOfGroup);
  }
  ~TMpiProcessGroup() override { MPI_Finalize(); }
  TMpiProcessGroup(const TMpiProcessGroup&) = delete;
  TMpiProcessGroup& operator=(const TMpiProcessGroup&) = delete;

  int Rank() const override { return RankOfThis; }
  int Size() const override { return SizeOfGroup; }

  void Broadcast(std::string& text) override {
    std::uint64_t length = text.size();
    Check(MPI_Bcast(&length, 1, MPI_UINT64_T, 0, MPI_COMM_WORLD), "MPI_Bcast");
    text.resize(length);
    for (std::size_t at = 0; at < length; at += LargestPiece) {
      const int piece = static_cast<int>(std::min<std::size_t>(LargestPiece, length - at));
      Check(MPI_Bcast(text.data() + at, piece, MPI_CHAR, 0, MPI_COMM_WORLD), "MPI_Bcast");
    }
  }

  std::vector<std::string> Gather(const std::string& text) override {
    if (RankOfThis != 0) {
      std::uint64_t length = text.size();
      Check(MPI_Send(&length, 1, MPI_UINT64_T, 0, TextTag, MPI_COMM_WORLD), "MPI_Send");
      for (std::size_t at = 0; at < length; at += LargestPiece) {
        const int piece = static_cast<int>(std::min<std::size_t>(LargestPiece, length - at));
        Check(MPI_Send(text.data() + at, piece, MPI_CHAR, 0, TextTag, MPI_COMM_WORLD), "MPI_Send");
      }
      return {};
    }
    std::vector<std::string> texts = {text};
    for (int source = 1; source < SizeOfGroup; ++source) {
      std::uint64_t length = 0;
      Check(MPI_Recv(&length, 1, MPI_UINT64_T, source, TextTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE),
            "MPI_Recv");
      std::string received(length, '\0');
      for (std::size_t at = 0; at < length; at += LargestPiece) {
        const int piece = static_cast<int>(std::min<std::size_t>(LargestPiece, length - at));
        Check(MPI_Recv(received.data() + at, piece, MPI_CHAR, source, TextTag, MPI_COMM_WORLD,
                       MPI_STATUS_IGNORE),
              "MPI_Recv");
      }
      texts.push_back(std::move(received));
    }
    return texts;
  }

 private:
  int RankOfThis = 0;
  int SizeOfGroup = 1;
};

}  // namespace

}  // namespace orvante

extern "C" orvante::TProcessGroup* OrvanteJoinMpiGroup() {
  return new orvante::TMpiProcessGroup();
}
