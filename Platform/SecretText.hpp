#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace tolva {

// A password on its way to the authentication service: one heap buffer, never copied, never
// grown, zeroed when it is wiped or destroyed. Move-only; a moved-from value is empty.
class SecretText {
  public:
    SecretText() = default;
    explicit SecretText(std::string_view text);
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    ~SecretText() { wipe(); }

    // The text, followed by a terminating NUL; an empty text when there is none.
    const char* c_str() const { return bytes_ ? bytes_.get() : ""; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Overwrites the buffer with zeros and leaves the text empty; the storage stays allocated
    // until destruction, so a caller holding `storage()` can check it.
    void wipe() noexcept;
    // The buffer and its length including the NUL (for checking that a wipe happened).
    const char* storage() const { return bytes_.get(); }
    std::size_t capacity() const { return capacity_; }

  private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace tolva
