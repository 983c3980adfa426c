// What the model costs for the player's commands: File > New, Tools > Check and File > Load.
// The window adds its own drawing on top; these figures are the floor under it.
#include "board.h"
#include "check.h"
#include "gamefile.h"
#include "global.h"
#include "grids.h"
#include "puzzle.h"
#include "random.h"
#include "scriptedrandom.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace zelvano;
using test::ScriptedRandom;

namespace {

// The draws of one new game, the same for every iteration so that each does identical work:
// a bank entry, six shuffle offsets, then cells, far more of them than 74 givens ever take.
std::vector<int> newGameScript() {
    std::mt19937 engine(20240601);
    std::vector<int> draws{static_cast<int>(engine() % BankSize)};
    for (int offset = 0; offset < 6; ++offset)
        draws.push_back(static_cast<int>(engine() % 3));
    while (draws.size() < 4096)
        draws.push_back(static_cast<int>(engine() % CellCount));
    return draws;
}

void NewGameClock(benchmark::State& bench) {
    BoardState state;
    state.hintCount = static_cast<Byte>(bench.range(0));
    ClockRandom random;
    for (auto _ : bench) {
        newGame(state, random);
        benchmark::DoNotOptimize(state.board.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(NewGameClock)->Arg(29)->Arg(45)->Arg(74);

void NewGameScripted(benchmark::State& bench) {
    BoardState state;
    state.hintCount = static_cast<Byte>(bench.range(0));
    ScriptedRandom random(newGameScript());
    for (auto _ : bench) {
        random.rewind();
        newGame(state, random);
        benchmark::DoNotOptimize(state.board.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(NewGameScripted)->Arg(29)->Arg(45)->Arg(74);

// A full board: every cell a given. Arg 0 leaves the solution as it is, 1 breaks it so that
// the check has repeats to mark.
Board fullBoard(bool withRepeats) {
    Board board = test::boardFrom(test::BankGrid0);
    if (withRepeats)
        for (int index = 0; index < CellCount; index += 7)
            board[index] = static_cast<Byte>(GivenFlag | 5);
    return board;
}

void Check(benchmark::State& bench) {
    const Board board = fullBoard(bench.range(0) != 0);
    for (auto _ : bench) {
        const CheckResult result = findRepeats(board);
        const bool complete = isComplete(board);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(complete);
    }
}
BENCHMARK(Check)->ArgName("repeats")->Arg(0)->Arg(1);

void LoadGame(benchmark::State& bench) {
    std::string pattern = (fs::temp_directory_path() / "zelvano-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        bench.SkipWithError("cannot make a scratch folder");
        return;
    }
    const fs::path file = fs::path(pattern) / "game.sdo";
    {
        const Board board = fullBoard(false);
        Notes notes{};
        for (int i = 0; i < NoteCount; i += 3)
            notes[i] = static_cast<Byte>(1 + i % 9);
        const GameBytes bytes = encodeGame(board, notes);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    for (auto _ : bench) {
        SavedGame game = loadGame(file);
        benchmark::DoNotOptimize(game);
    }
    fs::remove_all(pattern);
}
BENCHMARK(LoadGame);

} // namespace

BENCHMARK_MAIN();
