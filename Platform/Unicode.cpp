/*
 * Converts text between UTF-8 and UTF-16, classifies code points, lowercases, normalizes and
 * trims, and steps over grapheme clusters, with ASCII shortcuts ahead of many of the ICU calls.
 * Both trimming functions share one template that takes the character test as a parameter.
 * Characters holds a view of the caller's text and builds its ICU iterator on first need over an
 * alias of the same memory, so that text must stay alive and unchanged while the object is in use.
 */
#include "Platform/Unicode.hpp"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tolva::unicode {

namespace {

// Whether the four units from `units` on are all ASCII, tested as one 64-bit word.
bool fourASCII(const char16_t* units) {
    std::uint64_t quad = 0;
    // Copied rather than read through a cast pointer, because the units are only sure to be
    // aligned to two bytes. The caller must have checked that four units remain.
    std::memcpy(&quad, units, sizeof quad);
    // The mask keeps bits 7 to 15 of each unit, so anything from 0x80 up leaves a bit set: 0x00E9
    // & 0xFF80 is 0x0080.
    return (quad & 0xFF80FF80FF80FF80u) == 0;
}

}  // namespace

std::u16string fromUTF8(std::string_view utf8) {
    std::u16string out;
    // Enough for any input: one to three bytes give one unit, and four bytes give two.
    out.reserve(utf8.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const int32_t length = static_cast<int32_t>(utf8.size());
    int32_t i = 0;
    while (i < length) {
        if (bytes[i] < 0x80) {
            out.push_back(static_cast<char16_t>(bytes[i++]));
            continue;
        }
        UChar32 c;
        // Moves i past the whole sequence, or past at least one byte of a malformed one, so the
        // loop always advances.
        U8_NEXT_OR_FFFD(bytes, i, length, c);
        if (c <= 0xFFFF) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            // Beyond U+FFFF a code point takes a surrogate pair: U+1F600 becomes D83D DE00.
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    }
    return out;
}

std::string toUTF8(std::u16string_view utf16) {
    // The output is sized once, exactly; runs of ASCII are copied four units at a time.
    const std::size_t length = utf16.size();
    const char16_t* const units = utf16.data();
    // put writes without a bounds check, so utf8Length must class every unit just as the loop
    // below does. A difference would write past the end or leave zero bytes at the tail.
    std::string out(utf8Length(utf16), '\0');
    char* const bytes = out.data();
    std::size_t w = 0;
    auto put = [&](char32_t byte) { bytes[w++] = static_cast<char>(byte); };
    std::size_t i = 0;
    while (i < length) {
        if (i + 4 <= length && fourASCII(units + i)) {
            for (std::size_t k = 0; k < 4; ++k) bytes[w + k] = static_cast<char>(units[i + k]);
            w += 4;
            i += 4;
            continue;
        }
        char32_t c = units[i++];
        if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            // U+00E9 becomes C3 A9: the upper bits go into the lead byte and the low six into the
            // continuation byte.
            put(0xC0 | (c >> 6));
            put(0x80 | (c & 0x3F));
        } else if (U16_IS_LEAD(c) && i < length && U16_IS_TRAIL(units[i])) {
            // The pair D83D DE00 gives U+1F600, written as F0 9F 98 80.
            c = U16_GET_SUPPLEMENTARY(c, units[i]);
            ++i;
            put(0xF0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            // A surrogate that gets this far has no partner. Its replacement U+FFFD takes three
            // bytes, as utf8Length counts for it.
            if (U16_IS_SURROGATE(c)) c = 0xFFFD;
            put(0xE0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool isValidUTF8(std::string_view bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const int32_t length = static_cast<int32_t>(bytes.size());
    int32_t i = 0;
    while (i < length) {
        // Eight ASCII bytes at a time: most text is all ASCII.
        if (length - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, data + i, sizeof word);
            // A non-ASCII byte has its top bit set, so one test covers all eight in any byte
            // order.
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        if (data[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(data, i, length, c);
        // U8_NEXT gives a negative value for a malformed or cut sequence.
        if (c < 0) return false;
    }
    return true;
}

std::size_t utf8Length(std::u16string_view text) {
    const std::size_t length = text.size();
    std::size_t bytes = 0;
    std::size_t i = 0;
    while (i < length) {
        if (i + 4 <= length && fourASCII(text.data() + i)) {
            bytes += 4;
            i += 4;
            continue;
        }
        const char16_t c = text[i++];
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (U16_IS_LEAD(c) && i < length && U16_IS_TRAIL(text[i])) {
            // Two units for four bytes, so the trail unit is stepped over as well.
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

// The index must be below the size, as it is not checked. An index at the trail half of a pair
// gives that half alone.
char32_t codePointAt(std::u16string_view text, std::size_t index) {
    const char16_t c = text[index];
    if (U16_IS_LEAD(c) && index + 1 < text.size() && U16_IS_TRAIL(text[index + 1])) {
        return U16_GET_SUPPLEMENTARY(c, text[index + 1]);
    }
    return c;
}

bool isLetter(char32_t c) {
    // Setting bit 0x20 folds capitals onto small letters. The neighbours stay out: '@' becomes
    // 0x60, just below 'a', and '[' becomes 0x7B, just above 'z'.
    if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool isNumber(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    // Wider than decimal digits: fractions such as U+00BD have a numeric type too.
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isWhitespace(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool isUppercase(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z';
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

bool isBlank(char32_t c) {
    if (c == ' ' || c == '\t') return true;
    if (c < 0x80) return false;
    // LINE SEPARATOR and PARAGRAPH SEPARATOR have categories of their own, so they are not blanks,
    // while the no-break space U+00A0 is.
    return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isLineBreak(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::u16string lowercased(std::u16string_view text) {
    bool ascii = true;
    for (char16_t c : text) {
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        std::u16string out(text);
        for (char16_t& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + 32);
        }
        return out;
    }
    icu::UnicodeString copy(text.data(), static_cast<int32_t>(text.size()));
    // The root locale keeps the result independent of the user's language; Turkish rules would
    // turn 'I' into a dotless i. The length may change, as U+0130 becomes two units, so offsets
    // into the input need not fit the result.
    copy.toLower(icu::Locale::getRoot());
    return std::u16string(copy.getBuffer(), static_cast<std::size_t>(copy.length()));
}

std::u16string nfc(std::u16string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance; it must not be deleted.
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) std::abort();
    icu::UnicodeString result = normalizer->normalize(alias(text), status);
    // A failed normalization hands the text back as it came.
    if (U_FAILURE(status)) return std::u16string(text);
    return std::u16string(result.getBuffer(), static_cast<std::size_t>(result.length()));
}

namespace {
// Cuts whole code points from both ends and returns a view into the same text, so nothing is
// copied and the caller's text must outlive the result. Text that passes the test throughout gives
// an empty view.
template <typename Test>
std::u16string_view trim(std::u16string_view text, Test test) {
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end) {
        const char32_t c = codePointAt(text, start);
        if (!test(c)) break;
        start += c > 0xFFFF ? 2 : 1;
    }
    while (end > start) {
        std::size_t before = end - 1;
        // Steps back over both halves of a pair, but never to a unit before start, which the first
        // loop has already cut.
        if (before > start && U16_IS_TRAIL(text[before]) && U16_IS_LEAD(text[before - 1])) --before;
        if (!test(codePointAt(text, before))) break;
        end = before;
    }
    return text.substr(start, end - start);
}
}  // namespace

std::u16string_view trimBlanks(std::u16string_view text) { return trim(text, isBlank); }

std::u16string_view trimWhitespace(std::u16string_view text) { return trim(text, isWhitespace); }

icu::UnicodeString alias(std::u16string_view text) {
    // The false says that the text need not end in a zero unit, which a view does not promise.
    return icu::UnicodeString(false, text.data(), static_cast<int32_t>(text.size()));
}

Characters::Characters(std::u16string_view text) : text_(text) {}

Characters::~Characters() = default;

std::unique_ptr<icu::BreakIterator> makeCharacterBreakIterator() {
    // Built once, on the first call. Callers get clones because an iterator carries its own text
    // and position.
    static const std::unique_ptr<icu::BreakIterator> prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !made) std::abort();
        return made;
    }();
    return std::unique_ptr<icu::BreakIterator>(prototype->clone());
}

icu::BreakIterator& Characters::iterator() {
    if (!iterator_) {
        iterator_ = makeCharacterBreakIterator();
        // The iterator refers to this string object instead of copying it, so it lives in a
        // member. Being declared before iterator_, it is also destroyed after it.
        aliased_ = std::make_unique<icu::UnicodeString>(alias(text_));
        iterator_->setText(*aliased_);
    }
    return *iterator_;
}

std::size_t Characters::next(std::size_t index) {
    const std::size_t size = text_.size();
    if (index + 1 >= size) return size;
    const char16_t c = text_[index];
    const char16_t after = text_[index + 1];
    // Between two ASCII units there is always a boundary, except inside CR LF. If either is not
    // ASCII, ICU must decide: 'e' followed by U+0301 is one character.
    if (c < 0x80 && after < 0x80) {
        return (c == u'\r' && after == u'\n') ? index + 2 : index + 1;
    }
    const int32_t boundary = iterator().following(static_cast<int32_t>(index));
    return boundary == icu::BreakIterator::DONE ? size : static_cast<std::size_t>(boundary);
}

std::size_t Characters::previous(std::size_t index) {
    if (index <= 1) return 0;
    const char16_t c = text_[index - 1];
    const char16_t before = text_[index - 2];
    // The same shortcut backwards: in "a\r\n", index 3 gives 1.
    if (c < 0x80 && before < 0x80) {
        return (before == u'\r' && c == u'\n') ? index - 2 : index - 1;
    }
    const int32_t boundary = iterator().preceding(static_cast<int32_t>(index));
    return boundary == icu::BreakIterator::DONE ? 0 : static_cast<std::size_t>(boundary);
}

}  // namespace tolva::unicode
