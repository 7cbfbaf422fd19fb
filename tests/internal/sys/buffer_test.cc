#include "internal/sys/buffer.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "gtest/gtest.h"

namespace {

TEST(ReserveBuffer, MakesRoomAndKeepsTheBytes) {
  for (const std::size_t size : {std::size_t{100}, std::size_t{5} << 20}) {
    SCOPED_TRACE(size);
    std::string buffer = "kept";
    sys::ReserveBuffer(buffer, size);
    EXPECT_EQ(buffer, "kept");
    EXPECT_GE(buffer.capacity(), size);
    // The room is ordinary memory, whatever the system was asked for it.
    buffer.resize(size, 'x');
    EXPECT_EQ(buffer.substr(0, 5), "keptx");
    EXPECT_EQ(buffer.back(), 'x');
  }
}

// Small and large buffers (past the size from which Prefault maps pages
// ahead), grown from small to large and within large: every byte written
// before a growth or a Prefault is there after it, and the new room is
// writable.
TEST(Buffer, GrowsKeepingItsBytes) {
  const std::size_t sizes[][2] = {{0, 10},
                                  {100, 5000},
                                  {100, std::size_t{5} << 20},
                                  {std::size_t{3} << 20, std::size_t{9} << 20}};
  for (const auto& [from, to] : sizes) {
    SCOPED_TRACE(testing::Message() << from << " to " << to);
    sys::Buffer buffer(from);
    ASSERT_EQ(buffer.size(), from);
    for (std::size_t k = 0; k < from; ++k) {
      buffer.data()[k] = static_cast<char>(k % 251);
    }
    buffer.Prefault(from);
    buffer.Grow(to, from);
    ASSERT_EQ(buffer.size(), to);
    buffer.Prefault(to);
    std::memset(buffer.data() + from, 'x', to - from);
    for (std::size_t k = 0; k < from; ++k) {
      ASSERT_EQ(buffer.data()[k], static_cast<char>(k % 251)) << k;
    }
    // A move hands the memory over, in construction and in assignment.
    sys::Buffer moved = std::move(buffer);
    sys::Buffer assigned(1);
    assigned = std::move(moved);
    EXPECT_EQ(assigned.size(), to);
    EXPECT_EQ(assigned.data()[to - 1], 'x');
  }
}

}  // namespace
