// Boards written as text, for the model, window and benchmark tests alike: 81 characters, row by
// row, top row first.
//
//   '.'        an empty cell
//   '1' - '9'  a given
//   'A' - 'I'  an answer 1 - 9
//   'a' - 'i'  a hidden solution digit 1 - 9
//
// What only a hand-made file brings (both flags at once, spare bits, digits above 9) has no
// letter: a test that needs such a cell sets its byte itself.
#pragma once

#include "board.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace zelvano::test {

// The first grid of the solution bank, as it is stored, written as givens.
inline constexpr std::string_view BankGrid0 =
    "761934825354628197928157634219546378483279516576381942195762483832495761647813259";

// Throws on a grid of the wrong length or with a character outside the notation, so that a
// mistyped fixture fails the test that uses it.
inline Board boardFrom(std::string_view grid) {
    if (grid.size() != CellCount)
        throw std::invalid_argument("a grid needs 81 characters, got " +
                                    std::to_string(grid.size()));
    Board board{};
    for (int index = 0; index < CellCount; ++index) {
        const char c = grid[index];
        if (c >= '1' && c <= '9')
            board[index] = static_cast<Byte>(GivenFlag | (c - '0'));
        else if (c >= 'A' && c <= 'I')
            board[index] = static_cast<Byte>(AnswerFlag | (c - 'A' + 1));
        else if (c >= 'a' && c <= 'i')
            board[index] = static_cast<Byte>(c - 'a' + 1);
        else if (c != '.')
            throw std::invalid_argument(std::string("unexpected character '") + c + "' at index " +
                                        std::to_string(index));
    }
    return board;
}

namespace detail {
inline std::string withDigitsFrom(std::string_view grid, char one) {
    std::string cells(grid);
    for (char& c : cells)
        if (c >= '1' && c <= '9')
            c = static_cast<char>(one + (c - '1'));
    return cells;
}
} // namespace detail

// The same grid with every given turned into an answer, or into a hidden digit.
inline std::string asAnswers(std::string_view grid) { return detail::withDigitsFrom(grid, 'A'); }
inline std::string asHidden(std::string_view grid) { return detail::withDigitsFrom(grid, 'a'); }

// The digits of a board written as givens, flags dropped; '?' for a digit above 9.
inline std::string digitsOf(const Board& board) {
    std::string grid;
    for (const Byte cell : board) {
        const int digit = digitOf(cell);
        grid += digit == 0 ? '.' : digit <= 9 ? static_cast<char>('0' + digit) : '?';
    }
    return grid;
}

} // namespace zelvano::test
