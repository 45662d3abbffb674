/*
 * Checks BYTE_BUFFER's sizes, contents and zeroing through its public calls. Tests about zeroing
 * hold a DIRTY_ALLOCATIONS object while they run, so fresh memory comes filled with kDirtyByte and
 * any byte the buffer fails to clear shows up.
 */
#include "util/byte_buffer.h"

#include <cstring>
#include <memory>
#include <gtest/gtest.h>

#include "support/allocation_failure.h"

namespace {

std::string Bytes(const BYTE_BUFFER& buffer) { return std::string(buffer.Data(), buffer.Size()); }

// Allocates exactly as many bytes as the text has, zero bytes included, so nothing is added behind
// it.
void Fill(BYTE_BUFFER& buffer, const std::string& bytes) {
    buffer.Allocate(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(buffer.Data(), bytes.data(), bytes.size());
}

TEST(ByteBuffer, NewBufferIsEmpty) {
    BYTE_BUFFER buffer;
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.Size(), 0u);
    EXPECT_EQ(buffer.ToText(), "");
}

// The zeroing tests run over a dirty heap, so they cannot pass on memory that
// merely happens to be fresh.
TEST(ByteBuffer, TheDirtyHeapIsDirty) {
    DIRTY_ALLOCATIONS dirty;
    // No parentheses follow the array, so new leaves the bytes as the allocator gave them; with
    // them the block would be zeroed and the test would prove nothing.
    const std::unique_ptr<unsigned char[]> block(new unsigned char[64]);
    EXPECT_EQ(block[0], kDirtyByte);
    EXPECT_EQ(block[63], kDirtyByte);
}

TEST(ByteBuffer, AllocateDropsFormerContentsAndZeroes) {
    DIRTY_ALLOCATIONS dirty;
    BYTE_BUFFER buffer;
    Fill(buffer, "abcdef");
    buffer.Allocate(4);
    EXPECT_EQ(Bytes(buffer), std::string(4, '\0'));
    // Only the size is checked: Allocate(0) still asks for an array of no elements, so Data() need
    // not be null, unlike after Resize(0).
    buffer.Allocate(0);
    EXPECT_EQ(buffer.Size(), 0u);
}

TEST(ByteBuffer, ResizeKeepsTheCommonFront) {
    DIRTY_ALLOCATIONS dirty;
    BYTE_BUFFER buffer;
    Fill(buffer, "abcd");
    EXPECT_TRUE(buffer.Resize(8));
    // The length is given because a string made from the bare literal would end at the first zero
    // byte.
    EXPECT_EQ(Bytes(buffer), std::string("abcd\0\0\0\0", 8));
    EXPECT_TRUE(buffer.Resize(3));
    EXPECT_EQ(Bytes(buffer), "abc");
    const char* block = buffer.Data();
    EXPECT_TRUE(buffer.Resize(3));
    EXPECT_EQ(buffer.Data(), block);  // same size: nothing changes
    EXPECT_EQ(Bytes(buffer), "abc");
    EXPECT_TRUE(buffer.Resize(0));
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.Size(), 0u);
}

TEST(ByteBuffer, ResizeFromEmptyZeroes) {
    DIRTY_ALLOCATIONS dirty;
    BYTE_BUFFER buffer;
    EXPECT_TRUE(buffer.Resize(5));
    EXPECT_EQ(Bytes(buffer), std::string(5, '\0'));
}

TEST(ByteBuffer, FreeIsHarmlessTwice) {
    BYTE_BUFFER buffer;
    buffer.Free();
    // Filling after a Free() shows that a released buffer can be used again.
    Fill(buffer, "xy");
    buffer.Free();
    buffer.Free();
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.Size(), 0u);
}

TEST(ByteBuffer, ToTextDropsOnlyTrailingZeroBytes) {
    // The cases cover trailing zeros, nothing but zeros, and zeros at the front or in the middle,
    // which stay. "\0" "1" is written in two pieces because "\01" would be read as a single octal
    // escape.
    struct CASE {
        std::string bytes;
        std::string text;
    } const cases[] = {
        {std::string("1\0\0\0", 4), "1"},
        {std::string("\0\0\0", 3), ""},
        {std::string("\0" "1", 2), std::string("\0" "1", 2)},
        {std::string("a\0b\0", 4), std::string("a\0b", 3)},
        {"1\n", "1\n"},
    };
    for (const CASE& c : cases) {
        BYTE_BUFFER buffer;
        Fill(buffer, c.bytes);
        EXPECT_EQ(buffer.ToText(), c.text);
    }
}

}  // namespace
