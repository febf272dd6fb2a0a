// INSTREAM bytes kept in an unnamed file of the temporary folder: nothing of it is visible
// by name, and it is gone when its descriptor closes, whatever becomes of the service.
#pragma once

#include <string>

#include "service/connection.h"

namespace zefo {

class TempStreamStore : public StreamStore {
 public:
  explicit TempStreamStore(std::string folder) : folder_(std::move(folder)) {}
  UniqueFd Create() override;
  bool Append(int fd, std::string_view data) override;

 private:
  const std::string folder_;
};

}  // namespace zefo
