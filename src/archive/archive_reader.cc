#include "archive/archive_reader.h"

namespace zefo {

void ArchiveReader::HandOver(bool check_crc, uint32_t stored_crc, int64_t stored_size, const std::string& name) {
  const Bytes& buf = state_->member_buffer;
  const int64_t n = static_cast<int64_t>(buf.size());
  if (check_crc) {
    if (n > 0 && crc_.CalcCRC32File(buf) != stored_crc) Message(kCrcFailedMessage);
    if (n == 0 && stored_crc != 0) Message(kCrcErrorMessage);
  }
  if (n != stored_size) Message(kSizeErrorMessage);
  // The member check gets the bytes themselves; MemberBuffer is emptied for the next member.
  state_->member_data.swap(state_->member_buffer);
  state_->member_buffer.clear();
  if (env_->check) env_->check(state_->member_data, static_cast<int32_t>(n), name, state_->report_path);
}

}  // namespace zefo
