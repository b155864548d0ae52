#pragma once

namespace game {

class GameState;

// Changes the rules of a run: told when a run starts or continues, on every frame of it and
// when a finished run's wait is over. The plain modifier changes nothing.
class Modifier {
public:
    virtual ~Modifier() = default;

    virtual void OnRunStart(GameState& state);
    virtual void OnRunTick(GameState& state);
    // Whether the run's end goes on as usual (the second chance, then the results).
    virtual bool OnRunEnd(GameState& state);
};

}  // namespace game
