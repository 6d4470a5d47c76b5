/*
 * Checks Base64 in both directions against known pairs, then that decoding is strict: anything but
 * complete groups of the standard alphabet with correct fill gives no value instead of a partial
 * result.
 */
#include <gtest/gtest.h>

#include "Shared/Base64.hpp"

namespace tolva {
namespace {

TEST(Base64, EncodesWithFillCharacters) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* encoded;
    };
    // The high bits FF FE 00 split into the six-bit values 63, 63, 56 and 0, which are "//4A".
    // Their length is passed explicitly because the last byte is NUL.
    const Case cases[] = {
        {"empty", "", ""},
        {"one byte", "f", "Zg=="},
        {"two bytes", "fo", "Zm8="},
        {"three bytes", "foo", "Zm9v"},
        {"six bytes", "foobar", "Zm9vYmFy"},
        {"high bits", std::string("\xFF\xFE\x00", 3), "//4A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Base64::encode(c.bytes), c.encoded) << c.name;
        EXPECT_EQ(Base64::decode(c.encoded), c.bytes) << c.name;
    }
}

TEST(Base64, DecodingIgnoresNothing) {
    struct Case {
        const char* name;
        const char* text;
    };
    // Whitespace counts as an error too, so wrapped text has to be joined before it is decoded.
    const Case cases[] = {
        {"missing fill", "Zg"},
        {"short fill", "Zg="},
        {"three fill characters", "Z==="},
        {"fill after full group", "Zm9v="},
        {"fill in the middle", "Zg==Zg=="},
        {"leading fill", "=Zm9"},
        {"space", "Zm 9v"},
        {"line break", "Zm9v\nYmFy"},
        {"URL-safe alphabet", "-_-_"},
        {"only fill", "===="},
    };
    for (const Case& c : cases) EXPECT_EQ(Base64::decode(c.text), std::nullopt) << c.name;
}

}  // namespace
}  // namespace tolva
