/*
 * Keeps a secret's characters in one buffer and checks the two ways it is given up: a wipe clears
 * the full capacity, and a move passes the same buffer on, leaving the source empty but still
 * readable as a C string.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "Platform/SecretText.hpp"

namespace tolva {
namespace {

bool allZero(const SecretText& secret) {
    return std::all_of(secret.storage(), secret.storage() + secret.capacity(),
                       [](char c) { return c == '\0'; });
}

TEST(SecretTextTest, WipeZeroesTheWholeBuffer) {
    SecretText secret("hunter2");
    EXPECT_EQ(std::string_view(secret.c_str()), "hunter2");
    // Seven characters and the closing NUL make 8.
    EXPECT_EQ(secret.capacity(), 8u);
    secret.wipe();
    EXPECT_TRUE(secret.empty());
    EXPECT_STREQ(secret.c_str(), "");
    // c_str() already reads as empty once the first byte is zero, so the rest is checked too.
    EXPECT_TRUE(allZero(secret));
}

TEST(SecretTextTest, MovingHandsOverTheOneBuffer) {
    SecretText first("pw");
    const char* buffer = first.storage();
    SecretText second(std::move(first));
    EXPECT_EQ(second.storage(), buffer);
    EXPECT_TRUE(first.empty());
    EXPECT_STREQ(first.c_str(), "");
    SecretText third("other");
    third = std::move(second);
    EXPECT_STREQ(third.c_str(), "pw");
}

}  // namespace
}  // namespace tolva
