/*
 * Encodes bytes in groups of three to four digits and decodes them back through a reverse table
 * built at compile time from the same alphabet.
 */
#include "Shared/Base64.hpp"

#include <array>
#include <cstdint>

namespace tolva {
namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> decodingTable() {
    std::array<int8_t, 256> table{};
    // Zero is the value of 'A', so characters outside the alphabet need a negative mark.
    for (auto& value : table) value = -1;
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
    return table;
}

constexpr auto decoding = decodingTable();

}  // namespace

std::string Base64::encode(std::string_view bytes) {
    std::string out;
    appendEncoded(out, bytes);
    return out;
}

void Base64::appendEncoded(std::string& out, std::string_view bytes) {
    const std::size_t start = out.size();
    // Rounds up to whole groups: 1 to 3 bytes take 4 characters, 4 bytes take 8. The resize may
    // move the buffer, so bytes must not view into out.
    out.resize(start + (bytes.size() + 2) / 3 * 4);
    char* to = out.data() + start;
    const auto* from = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // "Man" is 0x4D616E, which splits into 19, 22, 5 and 46: "TWFu".
        const uint32_t group = uint32_t(from[i]) << 16 | uint32_t(from[i + 1]) << 8 | from[i + 2];
        *to++ = alphabet[group >> 18];
        *to++ = alphabet[(group >> 12) & 63];
        *to++ = alphabet[(group >> 6) & 63];
        *to++ = alphabet[group & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 0) return;
    // Missing bytes count as zero bits: "M" alone gives "TQ==".
    uint32_t group = uint32_t(from[i]) << 16;
    if (rest == 2) group |= uint32_t(from[i + 1]) << 8;
    *to++ = alphabet[group >> 18];
    *to++ = alphabet[(group >> 12) & 63];
    *to++ = rest == 2 ? alphabet[(group >> 6) & 63] : '=';
    *to++ = '=';
}

std::optional<std::string> Base64::decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t fill = 0;
    if (!text.empty() && text.back() == '=')
        fill = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;

    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const std::size_t digits = last ? 4 - fill : 4;
        uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            int value = 0;
            if (k < digits) {
                // '=' has no value in the table, so one standing in a digit's place, as in "A=BC",
                // is refused here.
                value = decoding[static_cast<unsigned char>(text[i + k])];
                if (value < 0) return std::nullopt;
            }
            group = group << 6 | uint32_t(value);
        }
        out.push_back(char(group >> 16));
        // Two digits carry one byte, three carry two and four carry three.
        if (digits > 2) out.push_back(char((group >> 8) & 0xFF));
        if (digits > 3) out.push_back(char(group & 0xFF));
    }
    return out;
}

}  // namespace tolva
