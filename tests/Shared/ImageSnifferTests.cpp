/*
 * Feeds leading bytes to ImageSniffer::mimeType and compares the type it reports, with "" standing
 * for none. The cases cover short input, the order of the tests and how far the SVG search
 * reaches.
 */
#include <gtest/gtest.h>

#include <string>

#include "Shared/ImageSniffer.hpp"

namespace tolva {
namespace {

TEST(ImageSniffer, TellsTypesFromLeadingBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* type;  // "" for none
    };
    // 1020 blanks plus the four characters of "<svg" end exactly at byte 1024; one more blank
    // pushes the tag past it.
    const std::string svgAt1020 = std::string(1020, ' ') + "<svg";
    const std::string svgAt1021 = std::string(1021, ' ') + "<svg";
    // Explicit lengths keep the NUL bytes. "\x89PNG<svg" has eight bytes and counts as PNG
    // although its last four differ from the signature, while seven correct bytes do not.
    const Case cases[] = {
        {"png", std::string("\x89PNG\r\n\x1a\n", 8), "image/png"},
        {"png signature needs eight bytes", std::string("\x89PNG\r\n\x1a", 7), ""},
        {"png prefix then svg", "\x89PNG<svg", "image/png"},
        {"broken png falls to svg test", "\x89PNx<svg/>", "image/svg+xml"},
        {"jpeg", "\xFF\xD8\xFF", "image/jpeg"},
        {"two jpeg bytes", "\xFF\xD8", ""},
        {"gif", "GIF8", "image/gif"},
        {"not gif", "GIF7a", ""},
        {"webp", std::string("RIFF\0\0\0\0WEBP", 12), "image/webp"},
        {"riff without webp falls to svg test", std::string("RIFF\0\0\0\0WAVE<svg", 16),
         "image/svg+xml"},
        {"riff too short", "RIFF", ""},
        {"bmp", "BM", "image/bmp"},
        {"svg any case", "<?xml version=\"1.0\"?><SVG>", "image/svg+xml"},
        {"svg after invalid UTF-8", "\xC3\x28\xFF<svg", "image/svg+xml"},
        {"svg ending at byte 1024", svgAt1020, "image/svg+xml"},
        {"svg past byte 1024", svgAt1021, ""},
        {"text", "<html><body>", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        const auto type = ImageSniffer::mimeType(c.bytes);
        EXPECT_EQ(type.value_or(""), c.type) << c.name;
    }
}

}  // namespace
}  // namespace tolva
