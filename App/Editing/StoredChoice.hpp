#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace tolva {

// A choice among fixed cases that is stored by its case name. `Self` lists the names in case
// order as `static constexpr std::array<std::string_view, N> names`.
template <class Self, class Case, std::size_t N>
struct StoredChoice {
    Case value{};

    constexpr StoredChoice() = default;
    constexpr StoredChoice(Case c) : value(c) {}

    // The case's position in `allCases()`.
    constexpr std::size_t position() const { return static_cast<std::size_t>(value); }
    // The stored name, which is the case name; `id` is the same text.
    std::string_view rawValue() const { return Self::names[position()]; }
    std::string_view id() const { return rawValue(); }

    // The case whose name is exactly `text` (case-sensitive), none for any other text.
    static std::optional<Self> fromRawValue(std::string_view text) {
        for (std::size_t i = 0; i < N; ++i) {
            if (Self::names[i] == text) return Self(static_cast<Case>(i));
        }
        return std::nullopt;
    }

    static const std::array<Self, N>& allCases() {
        static const std::array<Self, N> cases = [] {
            std::array<Self, N> out{};
            for (std::size_t i = 0; i < N; ++i) out[i] = Self(static_cast<Case>(i));
            return out;
        }();
        return cases;
    }

    friend constexpr bool operator==(const StoredChoice&, const StoredChoice&) = default;
};

// Hashes a stored choice by its case.
struct StoredChoiceHash {
    template <class Self, class Case, std::size_t N>
    std::size_t operator()(const StoredChoice<Self, Case, N>& choice) const {
        return std::hash<std::size_t>()(choice.position());
    }
};

}  // namespace tolva
