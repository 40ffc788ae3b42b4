// Takes records off a command buffer without ever reading past its end. The buffer may be aligned in any way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "driver/commands/pixels/rect_list.h"

namespace tessu {

class CommandReader {
 public:
  CommandReader(const uint8_t* bytes, size_t size) : next_(bytes), remaining_(size) {}

  bool at_end() const { return remaining_ == 0; }

  template <typename Record>
  bool skip() {
    return take(1, sizeof(Record)) != nullptr;
  }

  template <typename Record>
  std::optional<Record> read() {
    const uint8_t* bytes = take(1, sizeof(Record));
    if (!bytes) return std::nullopt;
    // Copied out rather than cast, since the bytes may lack the alignment that Record needs.
    Record record;
    std::memcpy(&record, bytes, sizeof record);
    return record;
  }

  std::optional<RectList> read_rects(uint32_t count) {
    const uint8_t* bytes = take(count, sizeof(Rect));
    return bytes ? std::optional(RectList(bytes, count)) : std::nullopt;
  }

 private:
  const uint8_t* take(size_t count, size_t size) {
    // Dividing avoids the product count * size, which a huge count could make overflow a 32-bit
    // size_t. With 40 bytes left and a size of 16, 40 / 16 = 2, so a count of 3 is refused. On
    // refusal nothing moves.
    if (count > remaining_ / size) return nullptr;
    const uint8_t* taken = next_;
    next_ += count * size;
    remaining_ -= count * size;
    return taken;
  }

  const uint8_t* next_;
  size_t remaining_;
};

}  // namespace tessu
