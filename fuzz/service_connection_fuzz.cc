// One client connection's state machine driven by arbitrary bytes: the input split at
// places the data chooses, descriptors passed on some pieces, requests answered and finished
// in any order, the end of input and timeouts. Nothing may grow past its limit.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "service/connection.h"

namespace {

class MemoryStore : public zefo::StreamStore {
 public:
  zefo::UniqueFd Create() override { return zefo::UniqueFd(memfd_create("fuzz", MFD_CLOEXEC)); }
  bool Append(int fd, std::string_view data) override {
    total += data.size();
    return total < (1 << 20);
  }
  size_t total = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zefo;
  MemoryStore store;
  Connection::Limits limits{128, 4096, 3, 2};
  Connection conn(limits, &store);
  std::vector<Request> running;
  size_t pos = 0;
  while (pos < size) {
    const uint8_t op = data[pos++];
    std::vector<Request> ready;
    if (op < 0xE0) {  // a piece of input
      const size_t n = std::min<size_t>(size - pos, 1 + op % 48);
      std::vector<UniqueFd> fds;
      if (op % 7 == 0) fds.emplace_back(memfd_create("passed", MFD_CLOEXEC));
      conn.Receive(std::string_view(reinterpret_cast<const char*>(data) + pos, n), std::move(fds), &ready);
      pos += n;
    } else if (op < 0xF0 && !running.empty()) {  // a request replies and ends
      const size_t i = op % running.size();
      conn.Reply(running[i].id, "x: OK");
      conn.Finish(running[i].id, &ready);
      running.erase(running.begin() + i);
    } else if (op == 0xF0) {
      conn.ReceiveEnd(&ready);
    } else if (op == 0xF1) {
      conn.ReadTimedOut();
    } else if (op == 0xF2) {
      conn.output().clear();  // sent
    }
    for (Request& r : ready) running.push_back(std::move(r));
    if (running.size() > limits.max_outstanding + 1) abort();
    if (conn.output().size() > (1 << 16)) conn.output().clear();
  }
  return 0;
}
