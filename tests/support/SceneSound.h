// Sound of one generated scene as heard by several cameras: the same events (clicks at random
// intervals, or speech-like bursts of noise) for all, each camera with noise of its own and its
// recording started at its own moment. Thread-safe: calls share no state.
#pragma once

#include <cstdint>
#include <vector>

namespace fixture {

struct SceneSpec {
    enum class Kind { Clicks, Bursts };
    Kind kind = Kind::Clicks;
    std::uint32_t seed = 1; // picks the events
    double length_s = 20.0; // events lie in [-margin_s, length_s + margin_s) of scene time
    double margin_s = 10.0;
    double noise_level = 0.02; // RMS of each camera's own noise
};

// What a camera whose recording started at scene time start_s heard for length_s: sample n is
// the scene at start_s + n / rate_hz. noise_seed picks the camera's own noise; events outside the
// scene's span are silent.
std::vector<float> sceneSound(const SceneSpec& scene, double start_s, double length_s, int rate_hz,
                              std::uint32_t noise_seed);

} // namespace fixture
