#pragma once

#include <array>
#include <cstddef>
#include <utility>

// Tables indexed by an enum, a row for each of its values in the enum's
// order. A std::array given fewer rows than it holds fills the rest with
// zeros, null texts among them, without a word; a table made by tableOf
// does not compile unless it has exactly one row for each value.

// The values of an enum that ends with `count`, which is not one of them.
template <class Enum>
constexpr std::size_t countOf = static_cast<std::size_t>(Enum::count);

namespace enum_table {
template <class Row, std::size_t N, std::size_t... I>
constexpr std::array<Row, N> rows(const Row (&from)[N], std::index_sequence<I...> /*unused*/) {
    return {{from[I]...}};
}
}  // namespace enum_table

template <std::size_t Values, class Row, std::size_t Rows>
constexpr std::array<Row, Values> tableOf(const Row (&rows)[Rows]) {
    static_assert(Rows == Values, "a table has one row for each value of its enum");
    return enum_table::rows(rows, std::make_index_sequence<Rows>());
}

// Whether each row names the value it stands for, where a row does:
// `value` is the member that holds it (&Row::level).
template <class Row, std::size_t N, class Member>
constexpr bool inEnumOrder(const std::array<Row, N>& table, Member value) {
    for (std::size_t i = 0; i < N; ++i) {
        if (static_cast<std::size_t>(table[i].*value) != i) {
            return false;
        }
    }
    return true;
}
