/*
 * Renders the clips on first request and keeps them by name for the rest of the process. Clip
 * calls Ensure when nothing is made yet; Ensure reads both recipe files, renders their clips in
 * parallel and sets m_Made last. From then on Ensure returns at once whatever folder it is given,
 * so switching folders needs Reset first.
 */
#include "game/content/AudioLibrary.h"

#include <exception>
#include <future>
#include <vector>

#include "engine/log/Log.h"
#include "game/content/AudioRecipeReader.h"
#include "game/content/ContentLoader.h"
#include "game/content/Synthesizer.h"

namespace game::content {

AudioLibrary& AudioLibrary::Instance() {
    static AudioLibrary library;
    return library;
}

engine::Result<void> AudioLibrary::Ensure(const std::string& folder) {
    if (m_Made) return {};
    const std::string root = folder.empty() ? ContentLoader::DefaultFolder() : folder;
    std::vector<ClipRecipe> recipes;
    try {
        for (const char* file : {"audio/music.json", "audio/effects.json"}) {
            std::vector<ClipRecipe> read = AudioRecipeReader::ReadFile(root, file);
            recipes.insert(recipes.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
        }
    } catch (const std::exception& error) {
        engine::Log::Error(std::string("The game's music could not be made: ") + error.what());
        return engine::Failure(error.what());
    }
    // The long tunes take most of the time; each is made on a thread of its own.
    std::vector<std::future<std::shared_ptr<const engine::AudioClip>>> made;
    made.reserve(recipes.size());
    // Each task refers to an element of recipes, so that vector must not change while they run.
    for (const ClipRecipe& recipe : recipes)
        made.push_back(std::async(std::launch::async, [&recipe] { return Synthesizer::Render(recipe); }));
    // A name used twice keeps the later clip, so effects.json wins over music.json.
    for (size_t i = 0; i < recipes.size(); ++i) m_Clips[recipes[i].name] = made[i].get();
    m_Made = true;
    return {};
}

std::shared_ptr<const engine::AudioClip> AudioLibrary::Clip(std::string_view name) {
    if (!m_Made && !Ensure()) return nullptr;
    auto found = m_Clips.find(name);
    return found == m_Clips.end() ? nullptr : found->second;
}

void AudioLibrary::Reset() {
    m_Clips.clear();
    m_Made = false;
}

}  // namespace game::content
