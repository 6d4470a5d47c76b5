#pragma once

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// UTF-16 text helpers over ICU. Every range that crosses components counts UTF-16 code units;
// conversions to and from UTF-8 happen here and nowhere else.
namespace tolva::unicode {

// UTF-8 to UTF-16; each invalid or cut sequence becomes U+FFFD.
std::u16string fromUTF8(std::string_view utf8);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string toUTF8(std::u16string_view utf16);
// Whether the bytes are well-formed UTF-8 (no surrogates, no overlong forms).
bool isValidUTF8(std::string_view bytes);
// The number of UTF-8 bytes that `text` takes.
std::size_t utf8Length(std::u16string_view text);

// The code point that starts at `index` (an unpaired surrogate is returned as is).
char32_t codePointAt(std::u16string_view text, std::size_t index);

// Character tests, judged on a character's first code point.
bool isLetter(char32_t c);      // Alphabetic
bool isNumber(char32_t c);      // has a numeric type
bool isWhitespace(char32_t c);  // White_Space, line breaks included
bool isUppercase(char32_t c);   // Uppercase
// White space other than line breaks: space, tab and the Unicode space separators (Zs).
bool isBlank(char32_t c);
// LF, VT, FF, CR, NEL, LINE SEPARATOR, PARAGRAPH SEPARATOR.
bool isLineBreak(char32_t c);

std::u16string lowercased(std::u16string_view text);
std::u16string nfc(std::u16string_view text);

// Trims white space other than line breaks from both ends.
std::u16string_view trimBlanks(std::u16string_view text);
// Trims white space and line breaks from both ends.
std::u16string_view trimWhitespace(std::u16string_view text);

// A new character (grapheme cluster) break iterator, cloned from one made once per process.
std::unique_ptr<icu::BreakIterator> makeCharacterBreakIterator();

// A read-only ICU string over the given text, without copying. The text must outlive it.
icu::UnicodeString alias(std::u16string_view text);

// Walks user-perceived characters (extended grapheme clusters; CR LF is one character).
// ASCII text is stepped without ICU; the break iterator is made only when needed.
// One instance per thread; cheap to create.
class Characters {
  public:
    explicit Characters(std::u16string_view text);
    ~Characters();
    Characters(const Characters&) = delete;
    Characters& operator=(const Characters&) = delete;

    std::u16string_view text() const { return text_; }
    // The boundary after the character that starts at `index` (index < size).
    std::size_t next(std::size_t index);
    // The boundary before `index` (0 < index <= size).
    std::size_t previous(std::size_t index);
    // The first code point of the character that starts at `index`.
    char32_t first(std::size_t index) const { return codePointAt(text_, index); }

  private:
    icu::BreakIterator& iterator();

    std::u16string_view text_;
    std::unique_ptr<icu::UnicodeString> aliased_;
    std::unique_ptr<icu::BreakIterator> iterator_;
};

}  // namespace tolva::unicode
