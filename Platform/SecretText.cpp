/*
 * Holds secret text in a heap buffer that has one owner at a time and is handed over by moving.
 */
#include "Platform/SecretText.hpp"

#include <cstring>
#include <utility>

namespace tolva {

SecretText::SecretText(std::string_view text)
    : bytes_(std::make_unique<char[]>(text.size() + 1)),
      size_(text.size()),
      capacity_(text.size() + 1) {
    std::memcpy(bytes_.get(), text.data(), text.size());
    bytes_[text.size()] = '\0';
}

// The sizes are exchanged with 0 because only the pointer clears itself on a move.
SecretText::SecretText(SecretText&& other) noexcept
    : bytes_(std::move(other.bytes_)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
    if (this != &other) {
        // The old buffer must be zeroed before the next line frees it with its text still inside.
        wipe();
        bytes_ = std::move(other.bytes_);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void SecretText::wipe() noexcept {
    // explicit_bzero is not removed by the optimiser even though the buffer is not read again.
    if (bytes_) explicit_bzero(bytes_.get(), capacity_);
    size_ = 0;
}

}  // namespace tolva
