// What the model costs for the player's commands: File > New, Tools > Check and File > Load.
// The window adds its own drawing on top; these figures are the floor under it.
#include "board.h"
#include "check.h"
#include "gamefile.h"
#include "puzzle.h"
#include "random.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace zelvano;

namespace {

// Replays the same draws for every puzzle, so each iteration does identical work.
class ScriptedRandom final : public RandomSource {
public:
    ScriptedRandom() {
        std::mt19937 engine(20240601);
        for (auto& value : script_)
            value = static_cast<int>(engine() >> 1);
    }
    void rewind() { next_ = 0; }
    void reseed() override {}
    int below(int bound) override { return script_[next_++ % script_.size()] % bound; }

private:
    std::array<int, 4096> script_{};
    std::size_t next_ = 0;
};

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
    ScriptedRandom random;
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
    BoardState state;
    state.hintCount = 45;
    ScriptedRandom random;
    newGame(state, random);
    for (auto& cell : state.board)
        cell |= GivenFlag;
    if (withRepeats)
        for (int index = 0; index < CellCount; index += 7)
            state.board[index] = static_cast<Byte>(GivenFlag | 5);
    return state.board;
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
