#include "internal/sys/buffer.h"

#include <cstddef>
#include <string>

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

}  // namespace
